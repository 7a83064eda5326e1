#include "interface/shell/AutosaveNames.h"

#include <cctype>
#include <vector>

namespace {

// The numeric fields of the date part, each as its digits without leading
// zeros, so that a field of any length compares exactly and never overflows.
std::vector<std::string> dateFields(const std::string& name) {
  const std::size_t save = name.find("save_");
  const std::size_t begin = save == std::string::npos ? 0 : save + 5;
  std::size_t end = name.rfind('.');
  if (end == std::string::npos || end < begin) end = name.size();

  std::vector<std::string> fields(1);
  for (std::size_t i = begin; i < end; ++i) {
    const char c = name[i];
    if (!std::isdigit(static_cast<unsigned char>(c)))
      fields.emplace_back();
    else if (c != '0' || !fields.back().empty())
      fields.back() += c;
  }
  return fields;
}

// -1, 0 or 1 as the decimal numbers written by a and b (no leading zeros; empty is 0).
int compareNumbers(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int order = a.compare(b);
  return (order > 0) - (order < 0);
}

}  // namespace

bool compareAutosaveFileNames(const std::string& first, const std::string& second) {
  const std::vector<std::string> a = dateFields(first), b = dateFields(second);
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (const int order = compareNumbers(a[i], b[i])) return order < 0;
  return false;
}
