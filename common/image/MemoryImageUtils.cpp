/*
 * Computes image byte counts in 64 bits and turns a product that does not fit into an exception.
 */
#include "MemoryImageUtils.h"

#include "common/core/Errors.h"

#include <limits>
#include <sstream>
#include <stdexcept>

namespace kvr::image {

// Multiplies from left to right and sets product on success alone. The order matters with a zero:
// {0, 2^40, 2^40} gives 0, but {2^40, 2^40, 0} has already overflowed and gives false.
bool checkedProduct(std::initializer_list<std::uint64_t> factors, std::uint64_t& product) {
  std::uint64_t result = 1;
  for (std::uint64_t f : factors)
    if (__builtin_mul_overflow(result, f, &result)) return false;
  product = result;
  return true;
}

std::uint64_t checkedByteSize(const std::string& operation, ImageDataType type, std::uint64_t sizeX,
                              std::uint64_t sizeY, std::uint64_t sizeZ) {
  const std::uint64_t bytesPerVoxel = getMemorySize(type);
  std::uint64_t bytes = 0;
  if (!checkedProduct({sizeX, sizeY, sizeZ, bytesPerVoxel}, bytes)) {
    std::ostringstream message;
    // Keeps digit grouping of the global locale, as in 4,096, out of the sizes.
    message.imbue(std::locale::classic());
    message << operation << ": image size " << sizeX << " x " << sizeY << " x " << sizeZ << " of "
            << bytesPerVoxel << "-byte voxels overflows 64 bits";
    KVR_THROW(std::invalid_argument, message.str());
  }
  return bytes;
}

void throwUnsupportedType() { KVR_THROW(std::runtime_error, "Unsupported image data type"); }

}  // namespace kvr::image
