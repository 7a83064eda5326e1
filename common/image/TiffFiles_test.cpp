/*
 * Writes small images through the TIFF writer, reads them back through the reader, and holds
 * voxels, sizes, log records and error texts to exact expectations. patternImage supplies voxels
 * for a given type, and readTags reopens a written file with libtiff itself, so that the stored
 * tags are checked independently of the project's reader. The file tests write into a temporary
 * folder of their own. Tests of logging set the level and a capturing sink before the call they
 * observe, as they judge only what was recorded during it. The last tests feed messages straight
 * to the logging functions or to libtiff's error handler, without a faulty file.
 */
#include "ImageFileUtils.h"
#include "ImageTestSupport_test.h"
#include "common/testsupport/FileSizeLimit.h"
#include "common/core/Errors.h"
#include "common/core/Log.h"
#include "common/testsupport/TempDir.h"
#include "TiffDetail.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <thread>

namespace {

using kvr::test::messageOf;

namespace fs = boost::filesystem;
using kvr::image::TiffHandle;

// Fills an image with a pattern that reaches the type's extremes.
template <class T>
void fillPattern(MemoryImage& image) {
  // The image must hold at least one voxel, as both the first and the last are written below.
  T* v = static_cast<T*>(image.data);
  const std::uint64_t n = image.sizeX * image.sizeY * image.sizeZ;
  // Narrow types wrap around: as UInt8, voxel 7 is 7 * 37 + 1 = 260, stored as 4.
  for (std::uint64_t i = 0; i < n; ++i) v[i] = static_cast<T>(i * 37 + 1);
  v[0] = std::numeric_limits<T>::lowest();
  // Written last, so in an image of one voxel the maximum replaces the lowest value.
  v[n - 1] = std::numeric_limits<T>::max();
}

// Turns the run-time type into the matching fillPattern instantiation. Float64 has no case of its
// own and is served by the default, so a type added to the enumeration would be filled as doubles
// until it gets a case.
MemoryImagePtr patternImage(ImageDataType type, std::size_t x, std::size_t y, std::size_t z) {
  MemoryImagePtr image = allocateMemoryImage(type, x, y, z);
  switch (type) {
    case ImageDataType::Int8: fillPattern<std::int8_t>(*image); break;
    case ImageDataType::Int16: fillPattern<std::int16_t>(*image); break;
    case ImageDataType::Int32: fillPattern<std::int32_t>(*image); break;
    case ImageDataType::Int64: fillPattern<std::int64_t>(*image); break;
    case ImageDataType::UInt8: fillPattern<std::uint8_t>(*image); break;
    case ImageDataType::UInt16: fillPattern<std::uint16_t>(*image); break;
    case ImageDataType::UInt32: fillPattern<std::uint32_t>(*image); break;
    case ImageDataType::UInt64: fillPattern<std::uint64_t>(*image); break;
    case ImageDataType::Float32: fillPattern<float>(*image); break;
    default: fillPattern<double>(*image); break;
  }
  return image;
}

// The defaults mark absent tags: TIFFGetField leaves its argument untouched when a directory lacks
// the tag, so a unit of 0 or an xResolution of -1 means that nothing was stored.
struct DirectoryTags {
  std::uint16_t sampleFormat = 0, bitsPerSample = 0, compression = 0, page = 0, pages = 0, unit = 0;
  std::uint32_t subfileType = 0;
  float xResolution = -1;
  bool hasSoftware = false;
  std::string software;
};

// Returns one entry per directory, in file order, and an empty list when the file cannot be
// opened. Callers therefore assert the size before they index the result.
std::vector<DirectoryTags> readTags(const std::string& path) {
  TiffHandle tif(TIFFOpen(path.c_str(), "r"));
  std::vector<DirectoryTags> result;
  if (!tif) return result;
  do {
    // Made anew for each directory, so that a tag missing here cannot show the value of the
    // directory before.
    DirectoryTags t;
    TIFFGetField(tif.get(), TIFFTAG_SAMPLEFORMAT, &t.sampleFormat);
    TIFFGetField(tif.get(), TIFFTAG_BITSPERSAMPLE, &t.bitsPerSample);
    TIFFGetField(tif.get(), TIFFTAG_COMPRESSION, &t.compression);
    TIFFGetField(tif.get(), TIFFTAG_PAGENUMBER, &t.page, &t.pages);
    TIFFGetField(tif.get(), TIFFTAG_SUBFILETYPE, &t.subfileType);
    TIFFGetField(tif.get(), TIFFTAG_RESOLUTIONUNIT, &t.unit);
    TIFFGetField(tif.get(), TIFFTAG_XRESOLUTION, &t.xResolution);
    char* software = nullptr;
    t.hasSoftware = TIFFGetField(tif.get(), TIFFTAG_SOFTWARE, &software) == 1;
    // The text belongs to libtiff and lasts only as long as the directory is current, so it is
    // copied before the next one is read.
    if (software) t.software = software;
    result.push_back(t);
  } while (TIFFReadDirectory(tif.get()));
  return result;
}

class TiffRoundTrip : public ::testing::TestWithParam<ImageDataType> {
protected:
  kvr::test::TempDir dir;
};

TEST_P(TiffRoundTrip, EveryTypeAndSliceComesBackWithItsTags) {
  const ImageDataType type = GetParam();
  // Three different sizes, so that swapped axes cannot pass unnoticed.
  const MemoryImagePtr image = patternImage(type, 5, 4, 3);
  const std::string path = dir.file("image.tif");
  writeToTiffFile(path, *image);

  const MemoryImagePtr back = readFromTiffFile(path, -1, -1);
  EXPECT_EQ(back->type, type);
  EXPECT_EQ(back->sizeX, 5u);
  EXPECT_EQ(back->sizeY, 4u);
  EXPECT_EQ(back->sizeZ, 3u);
  EXPECT_EQ(back->pixelSizeX, -1.0);
  EXPECT_EQ(back->pixelSizeY, -1.0);
  EXPECT_EQ(back->buffer, image->buffer);

  const auto tags = readTags(path);
  ASSERT_EQ(tags.size(), 3u);
  const bool isFloat = type == ImageDataType::Float32 || type == ImageDataType::Float64;
  // Relies on the numbering of ImageDataType: the signed integers must be the values up to 3.
  // Reordering the enumeration breaks this expectation, not the writer.
  const bool isSigned = static_cast<int>(type) <= 3;
  for (std::uint16_t z = 0; z < 3; ++z) {
    // TIFF's sample formats: 3 is IEEE floating point, 2 signed integer, 1 unsigned integer.
    EXPECT_EQ(tags[z].sampleFormat, isFloat ? 3 : isSigned ? 2 : 1);
    EXPECT_EQ(tags[z].bitsPerSample, 8 * getMemorySize(type));
    // libtiff's COMPRESSION_DEFLATE, the legacy identifier, as opposed to
    // COMPRESSION_ADOBE_DEFLATE.
    EXPECT_EQ(tags[z].compression, 32946);
    // The subfile type's bit for one page of a multi-page file.
    EXPECT_EQ(tags[z].subfileType, 2u);
    EXPECT_EQ(tags[z].page, z);
    EXPECT_EQ(tags[z].pages, 3);
    // Only the first directory carries the software tag; the later ones must lack it.
    EXPECT_EQ(tags[z].hasSoftware, z == 0);
    EXPECT_EQ(tags[z].unit, 0) << "no resolution tags on uncalibrated images";
  }
  EXPECT_EQ(tags[0].software, "Kelvara/Pelorix");
}

INSTANTIATE_TEST_SUITE_P(AllTypes, TiffRoundTrip,
                         ::testing::Values(ImageDataType::Int8, ImageDataType::Int16, ImageDataType::Int32,
                                           ImageDataType::Int64, ImageDataType::UInt8, ImageDataType::UInt16,
                                           ImageDataType::UInt32, ImageDataType::UInt64, ImageDataType::Float32,
                                           ImageDataType::Float64));

// Stored blocks still make a Deflate file, as every reader takes it.
TEST(TiffStoredDeflate, SameVoxelsAndCompressionTag) {
  kvr::test::TempDir dir;
  const MemoryImagePtr image = patternImage(ImageDataType::Float32, 64, 48, 2);
  const std::string stored = dir.file("stored.tif");
  writeToTiffFile(stored, *image, TiffDeflate::stored);
  const MemoryImagePtr back = readFromTiffFile(stored, -1, -1);
  EXPECT_EQ(back->buffer, image->buffer);
  const auto tags = readTags(stored);
  ASSERT_EQ(tags.size(), 2u);
  for (const DirectoryTags& t : tags) EXPECT_EQ(t.compression, 32946);
  // Stored, not compressed: the pattern that the default level shrinks keeps its size.
  const std::string standard = dir.file("standard.tif");
  writeToTiffFile(standard, *image);
  // 24576 bytes. Stored blocks copy the voxels and add their own headers, and the TIFF directories
  // come on top, so the stored file must be strictly larger than this.
  const std::uintmax_t voxelBytes = 64 * 48 * 2 * sizeof(float);
  EXPECT_GT(fs::file_size(stored), voxelBytes);
  EXPECT_LT(fs::file_size(standard), voxelBytes);
}

class TiffFiles : public ::testing::Test {
protected:
  kvr::test::TempDir dir;
};

TEST_F(TiffFiles, CalibratedFloatImageRecordsPixelsPerCentimetre) {
  float voxels[12];
  for (int i = 0; i < 12; ++i) voxels[i] = 0.25f * i - 1.0f;
  const MemoryImagePtr image = wrapMemoryImage(voxels, 4, 3, 1);
  // 1e-5 m is 0.001 cm, hence the 1000 pixels per centimetre expected below.
  image->pixelSizeX = image->pixelSizeY = 1e-5;
  const std::string path = dir.file("calibrated.tif");
  writeToTiffFile(path, *image);

  const auto tags = readTags(path);
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(tags[0].xResolution, 1000.0f);
  EXPECT_EQ(tags[0].unit, RESUNIT_CENTIMETER);
  EXPECT_EQ(tags[0].pages, 1);
  const MemoryImagePtr back = readFromTiffFile(path, 0, 0);
  EXPECT_EQ(back->type, ImageDataType::Float32);
  // The size returns as the reciprocal of a stored resolution, so rounding is allowed for: 1e-12
  // is one part in ten million of 1e-5.
  EXPECT_TRUE(std::abs(back->pixelSizeX - 1e-5) < 1e-12);
  EXPECT_TRUE(std::abs(back->pixelSizeY - 1e-5) < 1e-12);
  // Compares the bits of all 48 bytes, which is stricter than comparing floats.
  EXPECT_EQ(std::memcmp(back->data, voxels, sizeof voxels), 0);
}

TEST_F(TiffFiles, UncalibratedDirectoriesAreLoggedOneByOne) {
  const std::string path = dir.file("plain.tif");
  writeToTiffFile(path, *patternImage(ImageDataType::UInt8, 2, 2, 2));
  // The message counted below has debug severity, so the level must let it through.
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);
  kvr::log::CaptureSink capture;
  readFromTiffFile(path, -1, -1);
  int lines = 0;
  // Each matching record adds 1. Two slices make two directories, so a message given once per file
  // would count 1 and fail.
  for (const auto& r : capture.records())
    lines += r.message == "TIFF directory without pixel resolution: the pixel size is unknown" &&
             r.severity == kvr::log::Severity::debug;
  EXPECT_EQ(lines, 2);
}

TEST(TiffBigDecision, SwitchesAboveTwoGibibytesOfVoxels) {
  EXPECT_FALSE(kvr::image::needsBigTiff(0));
  EXPECT_FALSE(kvr::image::needsBigTiff(2147483647u));
  // 2^31 bytes exactly already switches; one byte less, tested above, does not.
  EXPECT_TRUE(kvr::image::needsBigTiff(2147483648u));
}

TEST_F(TiffFiles, BigTiffFlavourReadsBack) {
  const MemoryImagePtr image = patternImage(ImageDataType::Float64, 7, 3, 2);
  image->pixelSizeX = 2e-6;
  image->pixelSizeY = 4e-6;
  const std::string path = dir.file("big.tif");
  // Forces the BigTIFF flavour on 336 bytes of voxels, which writeToTiffFile would store as
  // classic TIFF, as the end of this test shows.
  kvr::image::writeTiff(path, *image, true);
  const std::string bytes = kvr::test::readFile(path);
  ASSERT_GE(bytes.size(), 4u);
  // The version is a 16-bit number at offset 2. Its low byte comes first only in a little-endian
  // file, so this check expects that byte order.
  EXPECT_EQ(bytes[2], 43) << "BigTIFF version number";
  const MemoryImagePtr back = readFromTiffFile(path, -1, -1);
  EXPECT_EQ(back->buffer, image->buffer);
  EXPECT_TRUE(std::abs(back->pixelSizeY / 4e-6 - 1) < 1e-6);

  // Writes over the BigTIFF file at the same path, so the writer must also replace an existing
  // file.
  writeToTiffFile(path, *image);
  EXPECT_EQ(kvr::test::readFile(path)[2], 42) << "small images stay classic TIFF";
}

// With one row to a strip, two slices of five rows take ten strips, and each must land at its own
// row of its own slice.
TEST_F(TiffFiles, ManyStripsPerSlice) {
  // 3000 float columns make a 12000-byte row: libtiff's default strips hold one row.
  const MemoryImagePtr image = patternImage(ImageDataType::Float32, 3000, 5, 2);
  const std::string path = dir.file("wide.tif");
  writeToTiffFile(path, *image);
  EXPECT_EQ(readFromTiffFile(path, -1, -1)->buffer, image->buffer);
}

TEST_F(TiffFiles, ConcurrentWritersOnDifferentFiles) {
  std::vector<std::thread> threads;
  // Integers rather than a vector of bool: its packed bits share memory, and threads writing
  // neighbouring ones would race. Here each thread writes only its own element, without a lock.
  std::vector<int> ok(6, 0);
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      const MemoryImagePtr image = patternImage(ImageDataType::Float32, 64, 32, 1);
      const std::string path = dir.file("thread" + std::to_string(t) + ".tif");
      for (int i = 0; i < 5; ++i) writeToTiffFile(path, *image);
      ok[t] = readFromTiffFile(path, -1, -1)->buffer == image->buffer;
    });
  // Joining comes before the results are read, and makes the threads' writes to them visible here.
  for (auto& th : threads) th.join();
  EXPECT_EQ(ok, std::vector<int>(6, 1));
}

TEST_F(TiffFiles, WriterErrors) {
  const MemoryImagePtr image = patternImage(ImageDataType::UInt8, 2, 2, 1);
  const std::string noFolder = dir.file("missing/x.tif");
  EXPECT_EQ(messageOf([&] { writeToTiffFile(noFolder, *image); }),
            "cannot write " + noFolder + ": its folder " + dir.file("missing") +
                " does not exist; create it, or choose another path");
  // messageOf compares the text only, so the call is repeated to check the exception's type.
  EXPECT_THROW(writeToTiffFile(noFolder, *image), std::runtime_error);

  MemoryImage unsupported = *image;
  unsupported.type = ImageDataType::Unsupported;
  const std::string never = dir.file("never.tif");
  EXPECT_EQ(messageOf([&] { writeToTiffFile(never, unsupported); }), "Unsupported image data type");
  // The type must be refused before the file is created.
  EXPECT_FALSE(fs::exists(never));

  const MemoryImagePtr noRows = allocateMemoryImage(ImageDataType::UInt8, 2, 0, 1);
  EXPECT_EQ(messageOf([&] { writeToTiffFile(dir.file("rows.tif"), *noRows); }),
            "Invalid y size, out of image bounds");

  std::uint8_t voxel = 0;
  // A TIFF width is a 32-bit number, at most 2^32 - 1, so this is the first width that cannot be
  // stored. Only one voxel stands behind the claim: the writer must refuse before it reads any.
  const MemoryImagePtr tooWide = wrapMemoryImage(&voxel, std::size_t{1} << 32, 1, 1);
  EXPECT_THROW(writeToTiffFile(dir.file("wide.tif"), *tooWide), std::invalid_argument);
}

TEST_F(TiffFiles, ReaderRefusesMissingFoldersAndForeignFiles) {
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);  // where the stacks go
  kvr::log::CaptureSink capture;
  const std::string missing = dir.file("missing.tif");
  EXPECT_EQ(messageOf([&] { readFromTiffFile(missing, -1, -1); }), "Tiff image file " + missing + " does not exist");
  // A fault of the file, not of the program: the caller reports it, and the
  // log shows no stack of the program's functions.
  EXPECT_FALSE(capture.contains("Associated stack : "));
  EXPECT_EQ(messageOf([&] { readFromTiffFile(dir.path(), -1, -1); }),
            "Tiff image file " + dir.path().string() +
                " is a folder, not a file; put the image file there, or give the name of one");
  const std::string text = dir.file("text.tif");
  kvr::test::writeFile(text, "not a tiff file at all");
  // libtiff's reason comes with the file's name, without libtiff's function.
  const std::string foreign = messageOf([&] { readFromTiffFile(text, -1, -1); });
  // Searching backwards from position 0 can match only at the start, so this is a prefix test; the
  // rest of libtiff's wording is left open.
  EXPECT_EQ(foreign.rfind("Failed to open tiff image file for reading: " + text + " (Not a TIFF", 0), 0u) << foreign;
  EXPECT_EQ(foreign.find("TIFFClientOpen"), std::string::npos) << foreign;
  EXPECT_THROW(readFromTiffFile(text, -1, -1), std::invalid_argument);
}

// libtiff's own messages go to the log with the file's name, never to
// standard error, and at debug severity only: a foreign file's complaint is
// said by the reader's message. The legacy-codec note of every written file
// goes nowhere, even at the console program's level (every severity): a line
// per image would bury the rest.
TEST_F(TiffFiles, LibtiffMessagesGoToTheLogNotToStandardError) {
  const kvr::log::Severity before = kvr::log::level();
  kvr::log::setLevel(kvr::log::Severity::trace);
  kvr::log::CaptureSink capture;
  const std::string written = dir.file("written.tif"), text = dir.file("text.tif");
  kvr::test::writeFile(text, "not a tiff file at all");
  ::testing::internal::CaptureStderr();
  writeToTiffFile(written, *patternImage(ImageDataType::Float32, 3, 2, 1));
  EXPECT_THROW(readFromTiffFile(text, -1, -1), std::invalid_argument);
  const std::string standardError = ::testing::internal::GetCapturedStderr();
  kvr::log::setLevel(before);

  EXPECT_EQ(standardError, "");
  bool foreign = false;
  for (const auto& r : capture.records()) {
    // Records that do not come from libtiff are of no concern here.
    if (r.message.rfind("[TIFF] ", 0) != 0) continue;
    if (r.message.find(text) != std::string::npos) {
      foreign = true;
      EXPECT_EQ(r.severity, kvr::log::Severity::debug) << r.message;
    } else {
      // The written file must cause no libtiff message at all, which is how the legacy-codec note
      // is shown to be dropped.
      ADD_FAILURE() << "unexpected libtiff message: " << r.message;
    }
  }
  // Without this, a log that received nothing from libtiff would pass the loop above.
  EXPECT_TRUE(foreign);
}

TEST(TiffMessages, WarningsAndErrorsAreForDebugging) {
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);
  kvr::log::CaptureSink capture;
  kvr::image::logTiffWarning("Incorrect value for tag", "a.tif");
  kvr::image::logTiffError("Cannot read", nullptr);
  const auto records = capture.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].severity, kvr::log::Severity::debug);
  EXPECT_EQ(records[0].message, "[TIFF] Incorrect value for tag (a.tif)");
  EXPECT_EQ(records[1].severity, kvr::log::Severity::debug);
  // With a null file name the parentheses are left out too.
  EXPECT_EQ(records[1].message, "[TIFF] Cannot read");
}

// A full disk draws a complaint of libtiff's per strip: none reaches the log
// at the default level, where the writer's one message says what failed.
TEST_F(TiffFiles, AFullDiskLogsNoLibraryTextAtTheDefaultLevel) {
  const kvr::log::ScopedLevel info(kvr::log::Severity::info);
  kvr::log::CaptureSink capture;
  const std::string path = dir.file("full.tif");
  {
    kvr::test::FileSizeLimit disk(4096);
    // The voxels take 3000 * 20 * 4 = 240000 bytes, and stored blocks cannot shrink them, so the
    // 4096-byte limit is sure to be met.
    EXPECT_THROW(writeToTiffFile(path, *patternImage(ImageDataType::Float32, 3000, 20, 1), TiffDeflate::stored),
                 kvr::NoRoomError);
  }
  for (const auto& r : capture.records()) EXPECT_EQ(r.message.find("[TIFF]"), std::string::npos) << r.message;
}

// libtiff's first complaint ends the message of ours, cut to about 100
// characters: a cause, never a page of text.
TEST(TiffMessages, TheFirstLibraryTextIsQuotedBriefly) {
  kvr::test::TempDir dir;
  writeToTiffFile(dir.file("any.tif"), *allocateMemoryImage(ImageDataType::UInt8, 1, 1, 1));  // handlers in place
  // Drops any text left on this thread; otherwise the older text would count as the first error.
  kvr::image::takeTiffErrorText();
  const std::string longText(500, 'x');
  TIFFError("TIFFSomething", "%s", ("first " + longText).c_str());
  // Must not replace the text above: the first error is the one kept until it is taken.
  TIFFError("TIFFSomething", "%s", "second");
  const std::string note = kvr::image::takeTiffErrorNote();
  EXPECT_EQ(note.rfind(" (first xxx", 0), 0u) << note;
  EXPECT_LE(note.size(), 106u) << note;  // " (", 100 characters, "...)"
  EXPECT_EQ(note.find("TIFFSomething"), std::string::npos) << note;
  // Taking the note emptied it, and the second error was not kept in reserve.
  EXPECT_EQ(kvr::image::takeTiffErrorNote(), "");
  // A text that names a function of a library stays out of messages.
  for (const char* named : {"lerc_getBlobInfo() failed", "TIFFFetchNormalTag failed", "inflate() failed"}) {
    TIFFError("TIFFSomething", "%s", named);
    // Each take also clears the text, so every pass judges its own message alone.
    EXPECT_EQ(kvr::image::takeTiffErrorNote(), "") << named;
  }
}

}  // namespace
