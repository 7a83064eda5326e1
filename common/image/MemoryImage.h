#pragma once
// The plain voxel container shared by every image reader, writer and engine.
// An image owns its voxels in `buffer`, or wraps memory of the caller (empty
// `buffer`, `data` borrowed): wrapping lets the renderer save a detector image
// without copying it.

#include <QMetaType>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// Stored as a 32-bit code; signed integers first, then unsigned, then floats.
enum class ImageDataType : std::int32_t {
  Int8 = 0,
  Int16 = 1,
  Int32 = 2,
  Int64 = 3,
  UInt8 = 4,
  UInt16 = 5,
  UInt32 = 6,
  UInt64 = 7,
  Float32 = 8,
  Float64 = 9,
  // A TIFF sample layout with no voxel type: fails wherever a size is needed.
  Unsupported = 10
};

// Bytes per voxel of a type; throws std::runtime_error "Unsupported image data
// type" for any code outside 0 to 9.
std::uint64_t getMemorySize(const ImageDataType& type);

class MemoryImage {
public:
  std::uint64_t sizeX = 0;
  std::uint64_t sizeY = 0;
  std::uint64_t sizeZ = 0;
  // Every factory sets the type; a default image has none.
  ImageDataType type = ImageDataType::Unsupported;
  // Metres; -1.0 when uncalibrated. Calibrated means pixelSizeX > 0.
  double pixelSizeX = -1.0;
  double pixelSizeY = -1.0;
  void* data = nullptr;
  std::vector<std::uint8_t> buffer;

  MemoryImage() = default;
  // Copies of an owning image point at their own buffer; copies of a wrapping
  // image share the caller's memory.
  MemoryImage(const MemoryImage& other);
  MemoryImage& operator=(const MemoryImage& other);
  // Moving a vector keeps its storage, so `data` stays valid.
  MemoryImage(MemoryImage&&) = default;
  MemoryImage& operator=(MemoryImage&&) = default;

  std::uint64_t getBytesPerVoxel() const;
  std::uint64_t getByteSize() const;

  // First voxel of row y of slice z; checks z, then y.
  void* getRawDataPtr(std::size_t z, std::size_t y);
  const void* getRawDataPtr(std::size_t z, std::size_t y) const;

  // Typed view of the same address; T must match `type`.
  template <class T>
  T* rowPtr(std::size_t z, std::size_t y = 0) {
    return static_cast<T*>(getRawDataPtr(z, y));
  }
  template <class T>
  const T* rowPtr(std::size_t z, std::size_t y = 0) const {
    return static_cast<const T*>(getRawDataPtr(z, y));
  }

  // (minimum, maximum) as doubles; NaN voxels are ignored.
  std::pair<double, double> getMinMaxValues() const;
  std::pair<double, double> getMinMaxValues(std::size_t z) const;

  bool isCalibrated() const { return pixelSizeX > 0; }
};

using MemoryImagePtr = std::shared_ptr<MemoryImage>;
Q_DECLARE_METATYPE(MemoryImagePtr)

// A new owning image of zero voxels. Sizes whose byte count overflows 64 bits
// are refused with std::invalid_argument.
MemoryImagePtr allocateMemoryImage(const ImageDataType& type, std::size_t sizeX, std::size_t sizeY,
                                   std::size_t sizeZ);

namespace kvr::image {

template <class T>
struct VoxelTypeOf;
template <> struct VoxelTypeOf<std::int8_t> { static constexpr ImageDataType value = ImageDataType::Int8; };
template <> struct VoxelTypeOf<std::int16_t> { static constexpr ImageDataType value = ImageDataType::Int16; };
template <> struct VoxelTypeOf<std::int32_t> { static constexpr ImageDataType value = ImageDataType::Int32; };
template <> struct VoxelTypeOf<std::int64_t> { static constexpr ImageDataType value = ImageDataType::Int64; };
template <> struct VoxelTypeOf<std::uint8_t> { static constexpr ImageDataType value = ImageDataType::UInt8; };
template <> struct VoxelTypeOf<std::uint16_t> { static constexpr ImageDataType value = ImageDataType::UInt16; };
template <> struct VoxelTypeOf<std::uint32_t> { static constexpr ImageDataType value = ImageDataType::UInt32; };
template <> struct VoxelTypeOf<std::uint64_t> { static constexpr ImageDataType value = ImageDataType::UInt64; };
template <> struct VoxelTypeOf<float> { static constexpr ImageDataType value = ImageDataType::Float32; };
template <> struct VoxelTypeOf<double> { static constexpr ImageDataType value = ImageDataType::Float64; };

MemoryImagePtr wrapRawMemory(void* data, ImageDataType type, std::size_t sizeX, std::size_t sizeY,
                             std::size_t sizeZ);

}  // namespace kvr::image

// An image over the caller's voxels, without a copy. The caller keeps the
// memory alive and unchanged in size while any holder uses the image.
template <class T>
MemoryImagePtr wrapMemoryImage(T* data, std::size_t sizeX, std::size_t sizeY, std::size_t sizeZ) {
  return kvr::image::wrapRawMemory(data, kvr::image::VoxelTypeOf<T>::value, sizeX, sizeY, sizeZ);
}
