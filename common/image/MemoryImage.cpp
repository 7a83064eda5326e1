/*
 * Stores voxels as one contiguous block of bytes, rows within slices, and scans them for their
 * value range. An image gets its sizes, type and pointer from allocateMemoryImage or
 * wrapRawMemory, and row addresses are then computed from those fields. Whether the buffer is
 * empty separates borrowed from owned voxels, so the buffer and the pointer must change together.
 */
#include "MemoryImage.h"

#include "common/core/Errors.h"
#include "MemoryImageUtils.h"

#include <limits>

namespace {

// Registered under its own name so that images travel in queued signals.
const int memoryImagePtrMetaTypeId = qRegisterMetaType<MemoryImagePtr>("MemoryImagePtr");

constexpr double largestDouble = std::numeric_limits<double>::max();

// Ordered comparisons keep NaN voxels out of both bounds.
template <class T>
std::pair<double, double> scanMinMax(const void* start, std::uint64_t count) {
  const T* voxels = static_cast<const T*>(start);
  // The bounds start crossed, so a scan with no ordinary number, such as zero voxels or all NaN,
  // returns a minimum above its maximum.
  double minimum = largestDouble;
  double maximum = -largestDouble;
  for (std::uint64_t i = 0; i < count; ++i) {
    // 64-bit integers beyond 2^53 may be rounded here.
    const double v = static_cast<double>(voxels[i]);
    if (minimum > v) minimum = v;
    if (v > maximum) maximum = v;
  }
  return {minimum, maximum};
}

std::pair<double, double> minMaxOf(ImageDataType type, const void* start, std::uint64_t count) {
  return kvr::image::visitVoxelType(type, [&](auto voxel) {
    return scanMinMax<decltype(voxel)>(start, count);
  });
}

}  // namespace

std::uint64_t getMemorySize(const ImageDataType& type) {
  return kvr::image::visitVoxelType(type, [](auto voxel) -> std::uint64_t { return sizeof(voxel); });
}

MemoryImage::MemoryImage(const MemoryImage& other)
    : sizeX(other.sizeX),
      sizeY(other.sizeY),
      sizeZ(other.sizeZ),
      type(other.type),
      pixelSizeX(other.pixelSizeX),
      pixelSizeY(other.pixelSizeY),
      data(other.data),
      buffer(other.buffer) {
  // The copied vector has new storage, while the copied pointer still aims at the source's buffer
  // and would dangle once that is freed.
  if (!buffer.empty()) data = buffer.data();
}

MemoryImage& MemoryImage::operator=(const MemoryImage& other) {
  if (this != &other) {
    // Copying first means a failed allocation leaves this image unchanged.
    MemoryImage copy(other);
    *this = std::move(copy);
  }
  return *this;
}

std::uint64_t MemoryImage::getBytesPerVoxel() const { return getMemorySize(type); }

std::uint64_t MemoryImage::getByteSize() const {
  return kvr::image::checkedByteSize("MemoryImage.getByteSize", type, sizeX, sizeY, sizeZ);
}

const void* MemoryImage::getRawDataPtr(std::size_t z, std::size_t y) const {
  if (z >= sizeZ) KVR_THROW(std::runtime_error, "Invalid z size, out of image bounds");
  if (y >= sizeY) KVR_THROW(std::runtime_error, "Invalid y size, out of image bounds");
  const std::uint64_t rowBytes = getBytesPerVoxel() * sizeX;
  // Rows have no padding. For UInt16 with sizeX 4 and sizeY 3, row 2 of slice 1 starts at 8 * (2 +
  // 1 * 3) = 40 bytes.
  return static_cast<const std::uint8_t*>(data) + rowBytes * (y + z * sizeY);
}

void* MemoryImage::getRawDataPtr(std::size_t z, std::size_t y) {
  return const_cast<void*>(static_cast<const MemoryImage*>(this)->getRawDataPtr(z, y));
}

std::pair<double, double> MemoryImage::getMinMaxValues() const {
  // Throws when sizeZ or sizeY is 0, before any scan; sizeX 0 passes and yields the crossed
  // bounds.
  const void* start = getRawDataPtr(0, 0);
  return minMaxOf(type, start, sizeX * sizeY * sizeZ);
}

std::pair<double, double> MemoryImage::getMinMaxValues(std::size_t z) const {
  const void* start = getRawDataPtr(z, 0);
  return minMaxOf(type, start, sizeX * sizeY);
}

MemoryImagePtr allocateMemoryImage(const ImageDataType& type, std::size_t sizeX, std::size_t sizeY,
                                   std::size_t sizeZ) {
  const std::uint64_t bytes = kvr::image::checkedByteSize("allocateMemoryImage", type, sizeX, sizeY, sizeZ);
  auto image = std::make_shared<MemoryImage>();
  image->sizeX = sizeX;
  image->sizeY = sizeY;
  image->sizeZ = sizeZ;
  image->type = type;
  image->buffer.resize(bytes);
  image->data = bytes > 0 ? image->buffer.data() : nullptr;
  return image;
}

namespace kvr::image {

MemoryImagePtr wrapRawMemory(void* data, ImageDataType type, std::size_t sizeX, std::size_t sizeY,
                             std::size_t sizeZ) {
  // Called only for its checks; the byte count is discarded.
  checkedByteSize("wrapMemoryImage", type, sizeX, sizeY, sizeZ);
  auto image = std::make_shared<MemoryImage>();
  image->sizeX = sizeX;
  image->sizeY = sizeY;
  image->sizeZ = sizeZ;
  image->type = type;
  image->data = data;
  return image;
}

}  // namespace kvr::image
