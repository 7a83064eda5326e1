#include "common/core/WriterMark.h"

#include <cstdio>
#include <random>

namespace kvr {

const std::string& temporaryNameMark() {
  static const std::string mark = [] {
    std::random_device device;
    char text[17];
    std::snprintf(text, sizeof text, "%08x%08x", unsigned(device()), unsigned(device()));
    return std::string(text);
  }();
  return mark;
}

}  // namespace kvr
