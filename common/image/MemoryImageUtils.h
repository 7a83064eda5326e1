#pragma once
// Helpers for code that computes with voxel counts and voxel types: sizes read
// from file headers or given by callers are multiplied here with overflow
// checks, so an impossible size is refused before any buffer is made.

#include "MemoryImage.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace kvr::image {

// Product of the factors, or false when it does not fit 64 bits.
bool checkedProduct(std::initializer_list<std::uint64_t> factors, std::uint64_t& product);

// Bytes of sizeX x sizeY x sizeZ voxels of `type`. Throws std::invalid_argument
// "<operation>: image size X x Y x Z of B-byte voxels overflows 64 bits" (logged)
// when the byte count cannot be represented, and the "Unsupported image data
// type" error for a type without size.
std::uint64_t checkedByteSize(const std::string& operation, ImageDataType type, std::uint64_t sizeX,
                              std::uint64_t sizeY, std::uint64_t sizeZ);

// Calls f(T{}) with T the voxel type of `type`; throws std::runtime_error
// "Unsupported image data type" for a type without voxels.
template <class F>
decltype(auto) visitVoxelType(ImageDataType type, F&& f);

[[noreturn]] void throwUnsupportedType();

template <class F>
decltype(auto) visitVoxelType(ImageDataType type, F&& f) {
  switch (type) {
    case ImageDataType::Int8: return f(std::int8_t{});
    case ImageDataType::Int16: return f(std::int16_t{});
    case ImageDataType::Int32: return f(std::int32_t{});
    case ImageDataType::Int64: return f(std::int64_t{});
    case ImageDataType::UInt8: return f(std::uint8_t{});
    case ImageDataType::UInt16: return f(std::uint16_t{});
    case ImageDataType::UInt32: return f(std::uint32_t{});
    case ImageDataType::UInt64: return f(std::uint64_t{});
    case ImageDataType::Float32: return f(float{});
    case ImageDataType::Float64: return f(double{});
    default: throwUnsupportedType();
  }
}

}  // namespace kvr::image
