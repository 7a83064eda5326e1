/*
 * Checks raw volume files end to end on a temporary folder: writing, reading whole or by slices,
 * slabs at an offset, creation, and the errors of each. The fixture writes one volume whose voxels
 * equal their position in the file, so the range of a slice tells which slice was read. A second,
 * parameterized suite puts something else at the file's name first and checks what each of the two
 * ways of writing does to it.
 */
#include "ImageFileUtils.h"
#include "ImageTestSupport_test.h"
#include "common/testsupport/AtAName.h"
#include "common/testsupport/TempDir.h"
#include "common/testsupport/Watchdog.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <numeric>

#include <unistd.h>

namespace {

namespace fs = boost::filesystem;
using kvr::test::messageOf;

class RawFiles : public ::testing::Test {
protected:
  // A float32 volume of 4 x 3 x 5 voxels holding 0, 1, 2, ... in file order.
  std::string writeVolume() {
    std::vector<float> voxels(60);
    std::iota(voxels.begin(), voxels.end(), 0.0f);
    writeToRawFile(dir.file("vol"), *wrapMemoryImage(voxels.data(), 4, 3, 5), 0);
    return dir.file("vol_4x3x5.raw");
  }
  MemoryImagePtr readVolume(std::uint64_t first, std::int32_t count) {
    return readFromRawFile(volume, ImageDataType::Float32, 4, 3, 5, first, count);
  }
  // Declared before volume, whose initializer writes into this folder; members are initialized in
  // the order of their declaration.
  kvr::test::TempDir dir;
  std::string volume = writeVolume();
};

TEST_F(RawFiles, NameCarriesTheSizes) {
  EXPECT_EQ(kvr::image::rawFileName("rec", 512, 512, 300), "rec_512x512x300.raw");
  // 4 x 3 x 5 = 60 floats of 4 bytes are 240 bytes, with no header.
  EXPECT_EQ(fs::file_size(volume), 240u);
}

TEST_F(RawFiles, ReadsOneSliceOrTheRestOfTheVolume) {
  const MemoryImagePtr slice = readVolume(2, 1);
  EXPECT_EQ(slice->sizeZ, 1u);
  EXPECT_EQ(slice->pixelSizeX, -1.0);
  // A slice has 4 x 3 = 12 voxels, so slice 2 holds 24 to 35.
  EXPECT_EQ(slice->getMinMaxValues(), std::make_pair(24.0, 35.0));
  const MemoryImagePtr all = readVolume(0, -1);
  EXPECT_EQ(all->sizeZ, 5u);
  EXPECT_EQ(all->getMinMaxValues(), std::make_pair(0.0, 59.0));
  // A count of -1 from slice 3 leaves slices 3 and 4, voxels 36 to 59.
  const MemoryImagePtr tail = readVolume(3, -1);
  EXPECT_EQ(tail->sizeZ, 2u);
  EXPECT_EQ(tail->getMinMaxValues(), std::make_pair(36.0, 59.0));
}

TEST_F(RawFiles, ReaderErrors) {
  // A start right at the end is an empty run, which gets past the slice check and fails at the
  // bounds of the image made for it. The two cases after it fail in the slice check itself, with
  // the reading error.
  EXPECT_EQ(messageOf([&] { readVolume(5, -1); }), "Invalid z size, out of image bounds");
  const std::string readError = "Error while reading data from raw image file " + volume;
  EXPECT_EQ(messageOf([&] { readVolume(4, 2); }), readError);
  EXPECT_EQ(messageOf([&] { readVolume(7, -1); }), readError);
  EXPECT_THROW(readVolume(0, -2), std::invalid_argument);
  // Float64 doubles the expected length from 240 to 480 bytes, and the mismatch is reported before
  // any voxel is read.
  EXPECT_EQ(messageOf([&] { readFromRawFile(volume, ImageDataType::Float64, 4, 3, 5, 0, 1); }),
            "Incorrect file size: " + volume + ". Size is 240 but should be 480");
  EXPECT_EQ(messageOf([&] { readFromRawFile(volume, ImageDataType::Unsupported, 4, 3, 5, 0, 1); }),
            "Unsupported image data type");
  const std::string missing = dir.file("none_1x1x1.raw");
  EXPECT_EQ(messageOf([&] { readFromRawFile(missing, ImageDataType::UInt8, 1, 1, 1, 0, 1); }),
            "Raw image file " + missing + " does not exist");
  // The product is 2^93, which must be refused as an overflow instead of being compared, wrapped,
  // with the file's size.
  EXPECT_THROW(readFromRawFile(volume, ImageDataType::UInt8, 1u << 31, 1u << 31, 1u << 31, 0, 1),
               std::invalid_argument);
}

// Slabs are written last one first, to show that the order does not matter and that a later write
// keeps what already stands in the file.
TEST_F(RawFiles, SlabsWrittenAtAnOffsetKeepEarlierSlabs) {
  std::vector<float> first(16, 1.0f), second(16, 2.0f);
  writeToRawFile(dir.file("slab"), *wrapMemoryImage(second.data(), 4, 4, 1), 2);
  const std::string name = dir.file("slab_4x4x1.raw");
  std::string bytes = kvr::test::readFile(name);
  // The slab of 64 bytes starts at 2 x 64 = 128 and ends at 192; the 128 bytes before it were not
  // written and read as zeros.
  ASSERT_EQ(bytes.size(), 192u);
  EXPECT_EQ(bytes.substr(0, 128), std::string(128, '\0'));

  writeToRawFile(dir.file("slab"), *wrapMemoryImage(first.data(), 4, 4, 1), 1);
  // The name says one slice but three are read: the reader goes by the sizes it is given and the
  // file's length, not by the name.
  const MemoryImagePtr slabs = readFromRawFile(name, ImageDataType::Float32, 4, 4, 3, 0, -1);
  EXPECT_EQ(slabs->getMinMaxValues(0), std::make_pair(0.0, 0.0));
  EXPECT_EQ(slabs->getMinMaxValues(1), std::make_pair(1.0, 1.0));
  EXPECT_EQ(slabs->getMinMaxValues(2), std::make_pair(2.0, 2.0));
}

TEST_F(RawFiles, CreatedFileIsZeroFilledToTheVolumeSize) {
  createRawFile(dir.file("v"), 4, 2, 3, 5);
  EXPECT_EQ(kvr::test::readFile(dir.file("v_2x3x5.raw")), std::string(120, '\0'));
  // A width of 0 makes a volume of no bytes, which is still created as a file.
  createRawFile(dir.file("e"), 4, 0, 3, 5);
  EXPECT_EQ(fs::file_size(dir.file("e_0x3x5.raw")), 0u);
  EXPECT_THROW(createRawFile(dir.file("n"), 4, -2, 3, 5), std::invalid_argument);
  // 8 x 2^40 x 2^40 is 2^83 bytes, refused before a file is made.
  EXPECT_THROW(createRawFile(dir.file("o"), 8, 1LL << 40, 1LL << 40, 1), std::invalid_argument);
}

TEST_F(RawFiles, UnwritableFolderIsReported) {
  // A regular file stands where the paths below need a folder, so nothing can be created under it,
  // whoever runs the test.
  kvr::test::writeFile(dir.file("plain"), "x");
  float voxel = 0;
  EXPECT_THROW(writeToRawFile(dir.file("plain/rec"), *wrapMemoryImage(&voxel, 1, 1, 1), 0), std::runtime_error);
  // Offset 3 takes the in-place path, which opens the file by itself and has to report the failure
  // just as the whole replacement does.
  EXPECT_THROW(writeToRawFile(dir.file("plain/rec"), *wrapMemoryImage(&voxel, 1, 1, 1), 3), std::runtime_error);
  EXPECT_THROW(createRawFile(dir.file("plain/v"), 4, 1, 1, 1), std::runtime_error);

  // Permissions do not stop the superuser, so the read-only case needs another user.
  if (geteuid() == 0) return;
  fs::create_directory(dir.path() / "locked");
  // The folder can be listed and entered but not written to, so a new file cannot be made in it.
  fs::permissions(dir.path() / "locked", fs::owner_read | fs::owner_exe);
  EXPECT_THROW(createRawFile(dir.file("locked/v"), 4, 1, 1, 1), std::runtime_error);
  EXPECT_THROW(writeToRawFile(dir.file("locked/rec"), *wrapMemoryImage(&voxel, 1, 1, 1), 0), std::runtime_error);
}

// A slab goes into the volume in place, never through a link at its name nor
// into what is no regular file; a volume written whole replaces a link with
// itself, never writing where it leads, and refuses a pipe, a socket or a
// folder. Either way the link's target stays as it was.
class RawFileAtAName : public ::testing::TestWithParam<kvr::test::AtAName> {};

TEST_P(RawFileAtAName, IsWrittenOnlyAsARegularFileOfItsOwn) {
  kvr::test::TempDir project, outside;
  std::vector<float> slab(16, 2.0f);
  const MemoryImagePtr image = wrapMemoryImage(slab.data(), 4, 4, 1);
  const fs::path name = project.path() / "rec_4x4x1.raw";
  GetParam().plant(name, outside.path());
  // Records what stands at the name before the writes, to be compared after each refusal.
  const kvr::test::WhatStands before(name);
  // Opening a pipe can block while nobody has its other end open, so a write that hangs has to be
  // noticed.
  const kvr::test::Watchdog watchdog(std::string("a raw volume written at ") + GetParam().name);
  // Offset 1 goes in place and must be refused for everything planted, with the name and the
  // expected reason in the message.
  const std::string said = messageOf([&] { writeToRawFile(project.file("rec"), *image, 1); });
  EXPECT_NE(said.find(name.string() + " " + GetParam().said), std::string::npos) << said;
  EXPECT_TRUE(before.unchanged());

  if (GetParam().link) {
    writeToRawFile(project.file("rec"), *image, 0);
    // symlink_status looks at the name itself; plain status would follow a link and could not tell
    // whether it had been replaced.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
    // The new file holds just the slab, 16 floats or 64 bytes, since offset 0 writes the volume
    // whole.
    EXPECT_EQ(fs::file_size(name), 64u);
    EXPECT_TRUE(before.whereTheLinkLedUnchanged());
  } else {
    EXPECT_THROW(writeToRawFile(project.file("rec"), *image, 0), std::runtime_error);
    EXPECT_TRUE(before.unchanged());
  }
}

// Names each case after what is planted, so a failure tells which kind it was.
INSTANTIATE_TEST_SUITE_P(RawFiles, RawFileAtAName, ::testing::ValuesIn(kvr::test::thingsAtAName()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
