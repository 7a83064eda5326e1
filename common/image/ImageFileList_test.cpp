/*
 * These tests drive the image size probe, the ordered image list and the path sort key against
 * real files in a temporary directory. The first fixture writes a file per case and checks the
 * size or the exact refusal text, along with whether that text reaches the log. The second
 * prepares a three-entry list whose indices the tests rely on, then compares what a read gives
 * with what the header alone gives. The last tests need no files, since sorting looks only at the
 * digits of the paths.
 */
#include "ImageFileUtils.h"
#include "ImageTestSupport_test.h"
#include "common/core/Log.h"
#include "common/testsupport/TempDir.h"
#include "common/testsupport/Watchdog.h"

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

namespace fs = boost::filesystem;
using kvr::test::messageOf;

class ImageSize : public ::testing::Test {
protected:
  // Writes two slices, so the probe meets a file with more than one directory and must still
  // report the size of a single slice.
  std::string tiff(const std::string& name, std::size_t x, std::size_t y) {
    writeToTiffFile(dir.file(name), *allocateMemoryImage(ImageDataType::UInt8, x, y, 2));
    return dir.file(name);
  }
  // Writes the text unchanged and without padding to 1024 bytes. The failure cases also use it to
  // plant arbitrary content under other extensions.
  std::string edf(const std::string& name, const std::string& header) {
    kvr::test::writeFile(dir.file(name), header);
    return dir.file(name);
  }
  kvr::test::TempDir dir;
};

TEST_F(ImageSize, ExtensionsInAnyCase) {
  for (const std::string name : {"a.tif", "b.TIF", "c.Tiff"}) {
    int width = 0, height = 0;
    getImageSize(tiff(name, 7, 5), width, height);
    EXPECT_EQ(width, 7) << name;
    EXPECT_EQ(height, 5) << name;
  }
  int width = 0, height = 0;
  // The header alone is enough: no pixel data follow it.
  getImageSize(edf("d.EDF", "{\nDim_1 = 2048 ;\nDim_2 = 1536 ;\n}"), width, height);
  EXPECT_EQ(width, 2048);
  EXPECT_EQ(height, 1536);
}

TEST_F(ImageSize, FailuresAndWhichAreLogged) {
  int w = 0, h = 0;
  struct Case {
    std::string path, message;
    // True when the refusal must also appear in the log, false when it must not.
    bool logged;
  };
  // The TIFF magic number is the first two bytes read as a little-endian integer: "no" is 0x6e
  // 0x6f, which gives 0x6f6e, or 28526, in the expected message.
  const std::string png = edf("image.png", "x"), notTiff = edf("bad.tif", "not a tiff");
  // The two EDF faults differ: a missing Dim_2 is refused without a log line, while a Dim_2 that
  // is present but not a number is refused and logged.
  const std::string noKey = edf("nokey.edf", "Dim_1 = 3 ;"), badValue = edf("bad.edf", "Dim_1 = 3 ;Dim_2 = x ;");
  // At an image's name, what a listing must never open: it would wait for a
  // writer for ever, or read without end.
  const std::string pipe = dir.file("pipe.tif"), zeros = dir.file("zeros.edf");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // The link's own name ends in .edf, so the EDF branch is chosen by extension, and the file type
  // has to be taken from the link's target to be reported as a device.
  fs::create_symlink("/dev/zero", zeros);
  const kvr::test::Watchdog watchdog("measuring images that are a pipe and a device");
  const std::string kPutAFile = "; put the image file there, or give the name of one";
  const std::vector<Case> cases = {
      {png, "Unsupported file type: " + png, true},
      {dir.file("none.tif"), "Tiff image file " + dir.file("none.tif") + " does not exist", false},
      {notTiff, "Failed to open tiff image file for reading " + notTiff +
                    " (Not a TIFF or MDI file, bad magic number 28526 (0x6f6e))", false},
      {dir.file("none.edf"), "EDF image file " + dir.file("none.edf") + " does not exist", false},
      {noKey, "Failed to read edf image size from file " + noKey, false},
      {badValue,
       "Failed to read edf image size from file " + badValue + ": its Dim_2 = x is no whole number from 0 to 2147483647",
       true},
      {pipe, "Tiff image file " + pipe + " is a named pipe (FIFO), not a regular file" + kPutAFile, false},
      {zeros, "EDF image file " + zeros + " is a device, not a regular file" + kPutAFile, false},
  };
  for (const Case& c : cases) {
    // A fresh sink for each case keeps a line logged by an earlier case from satisfying this one.
    kvr::log::CaptureSink capture;
    EXPECT_EQ(messageOf([&] { getImageSize(c.path, w, h); }), c.message);
    // Comparing for equality also checks silence: a case marked false fails if its message is
    // logged.
    EXPECT_EQ(capture.contains(c.message), c.logged) << c.message;
  }
}

TEST_F(ImageSize, TiffHeaderIsValidated) {
  writeToTiffFile(dir.file("mixed.tif"), *allocateMemoryImage(ImageDataType::UInt8, 3, 3, 1));
  int w = 0, h = 0;
  getImageSize(dir.file("mixed.tif"), w, h);
  EXPECT_EQ(w, 3);
}

// Entries are p.tif at index 0, p.edf at 1 and p.TIF at 2. The fixture writes no file under the
// third name, because that entry is to be turned down for its extension.
class ImageList : public ::testing::Test {
protected:
  void SetUp() override {
    std::uint16_t voxels[6] = {1, 2, 3, 4, 5, 6};
    writeToTiffFile(dir.file("p.tif"), *wrapMemoryImage(voxels, 3, 2, 1));
    EdfImage record;
    record.width = 2;
    record.height = 1;
    // The record needs width times height values, here 2 x 1.
    record.data = {4, 8};
    record.write(dir.file("p.edf"));
    for (const char* name : {"p.tif", "p.edf", "p.TIF"}) list.addPath(dir.path() / name);
  }
  kvr::test::TempDir dir;
  ImageFileList list;
};

TEST_F(ImageList, ReadsByExactLowerCaseExtension) {
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list.readImage(0)->type, ImageDataType::UInt16);
  EXPECT_EQ(list.readImage(1)->getMinMaxValues(), std::make_pair(4.0, 8.0));
  kvr::log::CaptureSink capture;
  // The list matches extensions by exact case, unlike getImageSize, which accepts b.TIF above. The
  // result is an empty pointer and a log line, not an exception.
  EXPECT_EQ(list.readImage(2), nullptr);
  EXPECT_TRUE(capture.contains("Unsupported image file extension for file path \"" + dir.file("p.TIF") + "\""));
}

TEST_F(ImageList, IndexOutOfRangeLogsAndGivesNothing) {
  kvr::log::CaptureSink capture;
  EXPECT_TRUE(list.getPath(3).empty());
  EXPECT_TRUE(capture.contains("Trying to get an image with index 3 while the number of images is 3"));
  // Without this, the index message left by getPath would satisfy the same check for readImage.
  capture.clear();
  EXPECT_EQ(list.readImage(3), nullptr);
  EXPECT_TRUE(capture.contains("Trying to get an image with index 3 while the number of images is 3"));
  // An index out of range leaves readImage with an empty path, so the extension complaint follows
  // the index complaint and quotes an empty name.
  EXPECT_TRUE(capture.contains("Unsupported image file extension for file path \"\""));
}

// Headerless float32 slices are read with the list's size and calibration:
// without a size they are not read, a file of another size is refused.
TEST_F(ImageList, RawSlicesTakeTheListsSizeAndCalibration) {
  // The negative value matters: EdfImage::write would store it as 0, whereas a raw slice must give
  // it back unchanged.
  const std::vector<float> pixels = {1.5f, -2.0f, 3.25f, 4.0f, 5.0f, 6.5f};
  kvr::test::writeFile(dir.file("m.raw"), std::string(reinterpret_cast<const char*>(pixels.data()),
                                                       pixels.size() * sizeof(float)));
  ImageFileList raws;
  raws.addPath(dir.file("m.raw"));
  {
    kvr::log::CaptureSink capture;
    EXPECT_EQ(raws.readImage(0), nullptr);
  }
  // Width, height, then pixel size in x and y. Both pairs are unequal, so an exchange of axes
  // would show.
  raws.raw = {3, 2, 1e-4, 2e-4};
  const MemoryImagePtr image = raws.readImage(0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->type, ImageDataType::Float32);
  EXPECT_EQ(std::make_tuple(image->sizeX, image->sizeY, image->sizeZ), std::make_tuple(3u, 2u, 1u));
  // Six values from row 0 run on into row 1, as the width is 3, so this also relies on rows lying
  // next to each other in memory.
  EXPECT_EQ(std::vector<float>(image->rowPtr<float>(0), image->rowPtr<float>(0) + 6), pixels);
  EXPECT_DOUBLE_EQ(image->pixelSizeX, 1e-4);
  EXPECT_DOUBLE_EQ(image->pixelSizeY, 2e-4);
  // The size now asks for 4 x 2 x 4 = 32 bytes, but the file holds 24.
  raws.raw.width = 4;
  EXPECT_THROW(raws.readImage(0), std::invalid_argument);
}

// The header tells what readImage gives of an image's size and calibration,
// in every format the list reads, and refuses what readImage refuses for its
// size, naming the file, before a pixel is read.
TEST_F(ImageList, TheHeaderTellsWhatTheReadGivesAndRefusesAsItDoes) {
  const std::vector<float> pixels(6, 0.5f);
  kvr::test::writeFile(dir.file("m.raw"), std::string(reinterpret_cast<const char*>(pixels.data()),
                                                       pixels.size() * sizeof(float)));
  // Works on a copy of the fixture's list; the raw slice becomes index 3.
  ImageFileList all = list;
  all.addPath(dir.path() / "m.raw");
  all.raw = {3, 2, 1e-4, 2e-4};
  // Index 2 is left out because p.TIF is not read; it is checked separately below.
  for (const std::size_t i : {0u, 1u, 3u}) {
    SCOPED_TRACE(all.getPath(i).string());
    const std::optional<ImageHeader> header = all.header(i);
    const MemoryImagePtr image = all.readImage(i);
    ASSERT_TRUE(header && image);
    EXPECT_EQ(std::make_pair(header->sizeX, header->sizeY), std::make_pair(image->sizeX, image->sizeY));
    EXPECT_DOUBLE_EQ(header->pixelSizeX, image->pixelSizeX);
    EXPECT_DOUBLE_EQ(header->pixelSizeY, image->pixelSizeY);
  }
  {
    kvr::log::CaptureSink capture;
    EXPECT_FALSE(all.header(2)) << "an extension readImage does not read";
  }
  all.expected = {5, 5, true, "the size of the series"};
  // The expected size governs only TIFF and EDF entries, so the raw slice needs its own mismatch
  // to be refused in the same loop.
  all.raw.width = 4;
  for (const std::size_t i : {0u, 1u, 3u}) {
    const std::string path = all.getPath(i).string();
    EXPECT_NE(messageOf([&] { all.header(i); }).find(path), std::string::npos) << path;
    EXPECT_THROW(all.readImage(i), std::invalid_argument) << path;
  }
  // What stands at an image's name and is no file is refused for what it is,
  // never waited on nor read without end.
  ImageFileList specials;
  const std::string pipe = dir.file("pipe.tif"), zeros = dir.file("zeros.edf");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", zeros);
  for (const std::string& path : {pipe, zeros}) specials.addPath(path);
  const kvr::test::Watchdog watchdog("the headers of a pipe and a device");
  EXPECT_NE(messageOf([&] { specials.header(0); }).find(pipe + " is a named pipe (FIFO), not a regular file"),
            std::string::npos);
  EXPECT_NE(messageOf([&] { specials.header(1); }).find(zeros + " is a device, not a regular file"), std::string::npos);
}

// Sorts through ImageFileList, so the tests cover the list's own sort and not just the comparison.
std::vector<std::string> sorted(std::vector<std::string> names) {
  ImageFileList list;
  for (const auto& n : names) list.addPath(n);
  list.sort();
  std::vector<std::string> result;
  for (std::size_t i = 0; i < list.size(); ++i) result.push_back(list.getPath(i).string());
  return result;
}

TEST(ImagePathOrder, NumbersOfTheWholePath) {
  EXPECT_EQ(sorted({"proj_10.tif", "proj_9.tif", "proj_100.tif"}),
            std::vector<std::string>({"proj_9.tif", "proj_10.tif", "proj_100.tif"}));
  // The keys are 15 and 9, because the 1 of folder x1 is joined to the 5. By file name alone,
  // proj_5 would come first.
  EXPECT_EQ(sorted({"c/x1/proj_5.tif", "c/x/proj_9.tif"}),
            std::vector<std::string>({"c/x/proj_9.tif", "c/x1/proj_5.tif"}));
  EXPECT_EQ(kvr::image::imagePathSortKey("scan2/proj_0010.tif"), 20010);
  EXPECT_EQ(kvr::image::imagePathSortKey("proj_0002.tif"), 2);
  EXPECT_EQ(kvr::image::imagePathSortKey("none.tif"), 0);
  // Both paths have the key 12, so neither is less than the other. As the sort is not stable,
  // their relative order in a list is not fixed.
  EXPECT_FALSE(compareImagePaths("a_1_2.tif", "a_12.tif"));
  EXPECT_FALSE(compareImagePaths("a_12.tif", "a_1_2.tif"));
}

TEST(ImagePathOrder, KeysWrapAtThirtyTwoBits) {
  // 4294967297 is 2^32 + 1, which leaves 1.
  EXPECT_EQ(kvr::image::imagePathSortKey("p_4294967297.tif"), 1);
  // 2^31 becomes the lowest signed value. It is written as a subtraction because 2147483648 itself
  // does not fit an int.
  EXPECT_EQ(kvr::image::imagePathSortKey("p_2147483648.tif"), -2147483647 - 1);
  // A wrapped key can be negative and then sorts ahead of 0.
  EXPECT_TRUE(compareImagePaths("p_2147483648.tif", "p_0.tif"));
  EXPECT_TRUE(compareImagePaths("p_4294967297.tif", "p_2.tif"));
}

}  // namespace
