// A header's word on the size of its image is only a claim: a few bytes may
// name gigabytes. What the caller knows of the size, and the memory the
// process has left, are asked before the claim is allocated.
#include "ImageFileDetail.h"

#include "common/core/MemoryRoom.h"
#include "MemoryImageUtils.h"

#include <limits>

namespace kvr::image {

namespace {

std::string sides(std::uint64_t width, std::uint64_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

std::string sizeMismatch(std::uint64_t width, std::uint64_t height, const ExpectedImageSize& expected) {
  if (expected.width == 0 && expected.height == 0) return {};
  const bool fits = expected.exact ? width == expected.width && height == expected.height
                                   : width <= expected.width && height <= expected.height;
  if (fits) return {};
  const std::string note = expected.note.empty() ? std::string() : " (" + expected.note + ")";
  return "it holds " + sides(width, height) + " pixels, " + (expected.exact ? "not the " : "more than the ") +
         sides(expected.width, expected.height) + (expected.exact ? " expected" : " it may hold") + note;
}

std::string memoryShortfall(std::uint64_t bytes) {
  const std::string shortfall = roomShortfall(double(bytes));
  return shortfall.empty() ? shortfall : "its pixels need " + shortfall;
}

std::uint64_t imageBytes(ImageDataType type, std::uint64_t sizeX, std::uint64_t sizeY, std::uint64_t sizeZ) {
  std::uint64_t bytes = 0;
  return checkedProduct({sizeX, sizeY, sizeZ, getMemorySize(type)}, bytes) ? bytes
                                                                         : std::numeric_limits<std::uint64_t>::max();
}

}  // namespace kvr::image
