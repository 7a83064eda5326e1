/*
 * Draws the mark on first use and keeps it; the check below must accept exactly the form written
 * here.
 */
#include "common/core/WriterMark.h"

#include <cstdio>
#include <random>

namespace kvr {

const std::string& temporaryNameMark() {
  static const std::string mark = [] {
    std::random_device device;
    char text[17];
    // Zero padding keeps the length at 16: a draw of 0x2a gives "0000002a".
    std::snprintf(text, sizeof text, "%08x%08x", unsigned(device()), unsigned(device()));
    return std::string(text);
  }();
  return mark;
}

bool isWriterMark(std::string_view text) {
  return text.size() == 16 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace kvr
