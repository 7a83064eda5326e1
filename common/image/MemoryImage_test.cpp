/*
 * Checks how an in-memory image is allocated, wrapped around a caller's voxels, copied, addressed
 * by slice and row, and scanned for its minimum and maximum. One parameterized suite runs over the
 * voxel types with their sizes and one typed suite over the matching C++ types, while the plain
 * tests cover shapes, bounds, overflow and copies. Expected errors are compared by exact text
 * where the order of the checks matters, since the z and y failures differ in their message.
 */
#include "ImageTestSupport_test.h"
#include "common/core/Log.h"
#include "MemoryImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

using kvr::test::messageOf;

// The scan's result when it meets no number is the pair (kMax, -kMax), a minimum above its
// maximum, which callers can tell from a real range.
constexpr double kMax = std::numeric_limits<double>::max();
const char* const kUnsupported = "Unsupported image data type";
const char* const kBadZ = "Invalid z size, out of image bounds";
const char* const kBadY = "Invalid y size, out of image bounds";

struct TypeSize {
  ImageDataType type;
  std::uint64_t bytes;
};

class MemorySizeTable : public ::testing::TestWithParam<TypeSize> {};

// The shape 3 x 2 x 2 has 12 voxels, so the buffer must hold 12 bytes for Int8 and 96 for Float64.
// The pixel sizes stay at -1, the value of an image without calibration.
TEST_P(MemorySizeTable, AllocatesZeroBufferOfTypeSize) {
  const TypeSize c = GetParam();
  EXPECT_EQ(getMemorySize(c.type), c.bytes);
  const MemoryImagePtr image = allocateMemoryImage(c.type, 3, 2, 2);
  EXPECT_EQ(image->getBytesPerVoxel(), c.bytes);
  EXPECT_EQ(image->getByteSize(), 12 * c.bytes);
  ASSERT_EQ(image->buffer.size(), 12 * c.bytes);
  EXPECT_EQ(image->data, image->buffer.data());
  for (std::uint8_t b : image->buffer) ASSERT_EQ(b, 0);
  EXPECT_EQ(image->pixelSizeX, -1.0);
  EXPECT_EQ(image->pixelSizeY, -1.0);
}

INSTANTIATE_TEST_SUITE_P(AllTypes, MemorySizeTable,
                         ::testing::Values(TypeSize{ImageDataType::Int8, 1}, TypeSize{ImageDataType::Int16, 2},
                                           TypeSize{ImageDataType::Int32, 4}, TypeSize{ImageDataType::Int64, 8},
                                           TypeSize{ImageDataType::UInt8, 1}, TypeSize{ImageDataType::UInt16, 2},
                                           TypeSize{ImageDataType::UInt32, 4}, TypeSize{ImageDataType::UInt64, 8},
                                           TypeSize{ImageDataType::Float32, 4},
                                           TypeSize{ImageDataType::Float64, 8}));

TEST(MemoryImage, TypesWithoutVoxelsFailWithTheirMessageAndLogIt) {
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);  // where the stacks go
  kvr::log::CaptureSink capture;
  EXPECT_EQ(messageOf([] { getMemorySize(ImageDataType::Unsupported); }), kUnsupported);
  EXPECT_EQ(messageOf([] { getMemorySize(static_cast<ImageDataType>(-1)); }), kUnsupported);
  EXPECT_THROW(allocateMemoryImage(ImageDataType::Unsupported, 1, 1, 1), std::runtime_error);
  // The capture was set up before the failures above, so it holds what they logged at debug level.
  EXPECT_TRUE(capture.contains("Associated stack : "));
}

// Each size here is refused by arithmetic alone, so the test needs no memory to run.
TEST(MemoryImage, ByteCountOverflowIsRefusedBeforeAllocation) {
  // 2^32 squared is 2^64, one more than 64 bits can hold, so two such factors overflow even with
  // one-byte voxels.
  const std::size_t huge = std::size_t{1} << 32;
  EXPECT_THROW(allocateMemoryImage(ImageDataType::Float64, huge, huge, 1), std::invalid_argument);
  EXPECT_THROW(allocateMemoryImage(ImageDataType::UInt8, huge, huge, huge), std::invalid_argument);
  float voxel = 0;
  // One float stands behind a claimed 2^65 voxels: the wrapper has to refuse the shape without
  // reading through the pointer.
  EXPECT_THROW(wrapMemoryImage(&voxel, huge, huge, 2), std::invalid_argument);
  // A count that fits but cannot be allocated is left to the allocator.
  EXPECT_EQ(allocateMemoryImage(ImageDataType::UInt8, 0, huge, huge)->buffer.size(), 0u);
}

TEST(MemoryImage, DefaultImageIsEmptyAndUncalibrated) {
  const MemoryImage image;
  EXPECT_EQ(image.sizeX + image.sizeY + image.sizeZ, 0u);
  EXPECT_EQ(image.pixelSizeX, -1.0);
  EXPECT_EQ(image.pixelSizeY, -1.0);
  EXPECT_EQ(image.data, nullptr);
  EXPECT_TRUE(image.buffer.empty());
  EXPECT_FALSE(image.isCalibrated());
}

// 3 x 2 x 1 voxels of 2 bytes make 12 bytes. With a width of 0 there is no buffer to point into,
// and data must be null.
TEST(MemoryImage, AllocatedUInt16Of3x2x1) {
  const MemoryImagePtr image = allocateMemoryImage(ImageDataType::UInt16, 3, 2, 1);
  EXPECT_EQ(image->type, ImageDataType::UInt16);
  EXPECT_EQ(image->buffer.size(), 12u);
  EXPECT_EQ(image->getByteSize(), 12u);
  EXPECT_EQ(image->data, image->buffer.data());
  EXPECT_EQ(allocateMemoryImage(ImageDataType::UInt16, 0, 2, 1)->data, nullptr);
}

// Has no body for the general case, so a voxel type added to the list below without its own code
// does not build. The codes are written as numbers, not enumerator names, so that reordering the
// enum makes the typed test fail.
template <class T> constexpr int expectedCode();
template <> constexpr int expectedCode<std::int8_t>() { return 0; }
template <> constexpr int expectedCode<std::int16_t>() { return 1; }
template <> constexpr int expectedCode<std::int32_t>() { return 2; }
template <> constexpr int expectedCode<std::int64_t>() { return 3; }
template <> constexpr int expectedCode<std::uint8_t>() { return 4; }
template <> constexpr int expectedCode<std::uint16_t>() { return 5; }
template <> constexpr int expectedCode<std::uint32_t>() { return 6; }
template <> constexpr int expectedCode<std::uint64_t>() { return 7; }
template <> constexpr int expectedCode<float>() { return 8; }
template <> constexpr int expectedCode<double>() { return 9; }

template <class T>
class WrapTyped : public ::testing::Test {};
using VoxelTypes = ::testing::Types<std::int8_t, std::int16_t, std::int32_t, std::int64_t, std::uint8_t,
                                    std::uint16_t, std::uint32_t, std::uint64_t, float, double>;
TYPED_TEST_SUITE(WrapTyped, VoxelTypes);

// Wrapping must deduce the type from the pointer and leave the memory with the caller: data is the
// array itself and the image's own buffer stays empty.
TYPED_TEST(WrapTyped, WrapsWithoutCopyAndNamesTheType) {
  TypeParam voxels[12] = {};
  // One voxel differs from the zeros, which makes the expected range 0 to 7 for signed, unsigned
  // and floating types alike.
  voxels[5] = TypeParam(7);
  MemoryImagePtr image = wrapMemoryImage(voxels, 4, 3, 1);
  EXPECT_EQ(image->data, static_cast<void*>(voxels));
  EXPECT_TRUE(image->buffer.empty());
  EXPECT_EQ(static_cast<int>(image->type), expectedCode<TypeParam>());
  EXPECT_EQ(image->getBytesPerVoxel(), sizeof(TypeParam));
  EXPECT_EQ(image->pixelSizeX, -1.0);
  EXPECT_EQ(image->getMinMaxValues(), std::make_pair(0.0, 7.0));
  // The array is read again after the image is gone, to show that its end leaves the caller's
  // voxels untouched.
  image.reset();
  EXPECT_EQ(voxels[5], TypeParam(7));
}

TEST(MemoryImage, RowAddressAndBoundsChecksInOrder) {
  const MemoryImagePtr image = allocateMemoryImage(ImageDataType::UInt16, 10, 5, 3);
  auto* base = static_cast<std::uint8_t*>(image->data);
  // The arguments are slice, then row. A row is 10 x 2 = 20 bytes and a slice 5 x 20 = 100, so
  // slice 1, row 2 starts at 100 + 40 = 140.
  EXPECT_EQ(image->getRawDataPtr(1, 2), base + 140);
  EXPECT_EQ(image->rowPtr<std::uint16_t>(1, 2), reinterpret_cast<std::uint16_t*>(base + 140));
  EXPECT_EQ(messageOf([&] { image->getRawDataPtr(3, 0); }), kBadZ);
  // Both indexes are out of range here, and the z message shows that the slice is checked first.
  EXPECT_EQ(messageOf([&] { image->getRawDataPtr(3, 5); }), kBadZ);
  EXPECT_EQ(messageOf([&] { image->getRawDataPtr(0, 5); }), kBadY);
  EXPECT_THROW(image->getRawDataPtr(0, 5), std::runtime_error);
}

TEST(MemoryImage, OwningCopyHasItsOwnBufferWrappingCopySharesMemory) {
  const MemoryImagePtr owning = allocateMemoryImage(ImageDataType::Int32, 2, 2, 1);
  // A plain memberwise copy would leave data pointing into the first image's buffer; the copy has
  // to point into its own.
  MemoryImage copy = *owning;
  EXPECT_EQ(copy.data, copy.buffer.data());
  EXPECT_NE(copy.data, owning->data);
  copy.rowPtr<std::int32_t>(0)[0] = 5;
  EXPECT_EQ(owning->rowPtr<std::int32_t>(0)[0], 0);
  MemoryImage assigned;
  assigned = copy;
  EXPECT_EQ(assigned.data, assigned.buffer.data());
  EXPECT_EQ(assigned.rowPtr<std::int32_t>(0)[0], 5);

  float voxels[4] = {};
  // The wrapper is a temporary that ends with this statement, yet the copy stays usable because
  // the voxels belong to the array.
  MemoryImage wrapped = *wrapMemoryImage(voxels, 2, 2, 1);
  EXPECT_EQ(wrapped.data, static_cast<void*>(voxels));
}

TEST(MemoryImage, MinMaxIgnoresNaNAndKeepsUnsignedRange) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The NaN comes first on purpose: a scan that started from the first voxel would compare
  // everything with NaN and find no range.
  float mixed[4] = {nan, 2.0f, -3.0f, nan};
  EXPECT_EQ(wrapMemoryImage(mixed, 4, 1, 1)->getMinMaxValues(), std::make_pair(-3.0, 2.0));
  float nans[2] = {nan, nan};
  EXPECT_EQ(wrapMemoryImage(nans, 2, 1, 1)->getMinMaxValues(), std::make_pair(kMax, -kMax));
  // The largest value, 2^64 - 1, rounds to 2^64 as a double. Passing through a signed type would
  // turn it into -1 and make it the minimum.
  std::uint64_t big[2] = {std::numeric_limits<std::uint64_t>::max(), 1};
  EXPECT_EQ(wrapMemoryImage(big, 2, 1, 1)->getMinMaxValues(), std::make_pair(1.0, 1.8446744073709552e19));
  std::int8_t bytes[3] = {-128, 0, 127};
  EXPECT_EQ(wrapMemoryImage(bytes, 3, 1, 1)->getMinMaxValues(), std::make_pair(-128.0, 127.0));
}

TEST(MemoryImage, MinMaxOfOneSliceAndOfEmptyShapes) {
  std::int16_t voxels[6] = {1, 2, -5, 9, 4, 3};
  // Slice 0 holds 1, 2, -5 and slice 1 holds 9, 4, 3, so the -5 must not show in the range of
  // slice 1.
  const MemoryImagePtr image = wrapMemoryImage(voxels, 3, 1, 2);
  EXPECT_EQ(image->getMinMaxValues(1), std::make_pair(3.0, 9.0));
  EXPECT_EQ(image->getMinMaxValues(), std::make_pair(-5.0, 9.0));
  EXPECT_EQ(messageOf([&] { image->getMinMaxValues(2); }), kBadZ);
  // An empty shape fails by the first bound it breaks: no slices gives the z message, no rows the
  // y message. A width of 0 breaks neither, and the scan ends with its starting pair.
  EXPECT_EQ(messageOf([] { allocateMemoryImage(ImageDataType::Float32, 2, 2, 0)->getMinMaxValues(); }), kBadZ);
  EXPECT_EQ(messageOf([] { allocateMemoryImage(ImageDataType::Float32, 2, 0, 1)->getMinMaxValues(); }), kBadY);
  EXPECT_EQ(allocateMemoryImage(ImageDataType::Float32, 0, 2, 1)->getMinMaxValues(), std::make_pair(kMax, -kMax));
}

TEST(MemoryImage, PointerIsAQtMetaType) {
  // Qt answers UnknownType for a name that was not registered, so this fails if the registration
  // is lost.
  EXPECT_NE(QMetaType::type("MemoryImagePtr"), static_cast<int>(QMetaType::UnknownType));
}

}  // namespace
