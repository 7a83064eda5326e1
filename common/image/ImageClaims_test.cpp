// Headers that claim more than the reader should allocate: checked in a child
// process, whose peak memory tells whether the claim was allocated.
#include "ImageFileUtils.h"
#include "ImageTestSupport_test.h"
#include "TiffClaims_test.h"
#include "TiffDetail.h"
#include "common/testsupport/LimitedChild.h"
#include "common/testsupport/TempDir.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>


#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = boost::filesystem;

namespace {

struct ChildRead {
  std::string message;           // the reader's exception, or "read"
  std::uint64_t peakGrowth = 0;  // bytes of peak resident memory beyond the child's start
};

// Runs `read` in a child process, with the data limit (ulimit -d) at what the
// child holds plus `dataRoom` when that is not 0, and reports its message and
// how far its resident memory peaked above what it started with.
ChildRead readInChild(const std::function<std::string()>& read, std::uint64_t dataRoom = 0) {
  const kvr::test::ChildEnd end = kvr::test::runWorkInChild(read, {0, dataRoom});
  if (!end.inTime || end.exitCode != 0) return {"the child ended without a word: " + end.said};
  return {end.said, end.peakGrowth};
}

using kvr::test::ClaimLayout;
using kvr::test::noise;
using kvr::test::writeClaim;

// The values as LERC encodes them; false when libtiff could not.
bool writeLerc(const std::string& path, std::uint32_t width, std::uint32_t height, std::vector<float> values) {
  kvr::image::TiffHandle tif(TIFFOpen(path.c_str(), "w"));
  kvr::test::setFloatPieces(tif.get(), width, height, COMPRESSION_LERC);
  const tmsize_t bytes = static_cast<tmsize_t>(values.size() * sizeof(float));
  return TIFFWriteEncodedStrip(tif.get(), 0, values.data(), bytes) == bytes;
}

// Far above what reading the header of a small file takes, far below the claims.
constexpr std::uint64_t kFewMegabytes = 24u << 20;

// ---- TIFF claims beyond what the codec makes of the stored bytes ----

struct CodecClaim {
  const char* name;
  std::uint16_t compression;
  std::size_t storedBytes;
  std::uint32_t width, height;  // of float32 pixels
  const char* refusal;          // the end of the message
  ClaimLayout layout = {};
};

const CodecClaim kCodecClaims[] = {
    // 1.6 GB from 30 KB: PixarLog is Deflate of 16-bit samples (at most 2064 bytes of float a byte).
    {"PixarLog", COMPRESSION_PIXARLOG, 30000, 20000, 20000, ", more than its 30000 stored bytes can hold"},
    // 14 GB from 230 KB.
    {"PixarLogHuge", COMPRESSION_PIXARLOG, 230000, 60000, 60000, ", more than its 230000 stored bytes can hold"},
    // Within 65536 bytes a byte, beyond PixarLog's real bound.
    {"PixarLogBeyondDeflateOfFloats", COMPRESSION_PIXARLOG, 30000, 4000, 4000,
     ", more than its 30000 stored bytes can hold"},
    // LERC has no bound of its own: it is held to Deflate's.
    {"Lerc", COMPRESSION_LERC, 30000, 20000, 20000,
     " in 30000 stored bytes of LERC, more than this reader takes from them (at most 1032 bytes a stored byte)"},
    {"Lzma", COMPRESSION_LZMA, 30000, 20000, 20000, ", more than its 30000 stored bytes can hold"},
    {"Deflate", COMPRESSION_ADOBE_DEFLATE, 30000, 20000, 20000, ", more than its 30000 stored bytes can hold"},
    // Within the codec's bound (100 MB from 100 KB), but the stream does not
    // decode: found row by row, before the image is allocated.
    {"DeflateThatDoesNotDecode", COMPRESSION_ADOBE_DEFLATE, 100000, 5000, 5000,
     ", but its stored bytes decode to 0 rows only"},
    {"LzmaThatDoesNotDecode", COMPRESSION_LZMA, 100000, 10000, 10000, ", but its stored bytes decode to 0 rows only"},
    // Tiles are held to the same bounds, counted over whole tiles: 16 tiles
    // of 4096 x 4096 float32 claim 1.07 GB, beyond what ZSTD makes of 30 KB.
    {"ZstdTiles", COMPRESSION_ZSTD, 30000, 15360, 15360, ", more than its 30000 stored bytes can hold", {true, 4096}},
    // Within ZSTD's bound (256 MB from 30 KB): decoded tile by tile into one
    // tile's buffer before the image is allocated.
    {"ZstdTilesThatDoNotDecode", COMPRESSION_ZSTD, 30000, 8192, 8192,
     ", but its stored bytes decode to 0 tiles of 64 only", {true, 1024}},
    {"DeflateTilesThatDoNotDecode", COMPRESSION_ADOBE_DEFLATE, 100000, 4096, 4096,
     ", but its stored bytes decode to 0 tiles of 16 only", {true, 1024}},
    // LERC decodes a piece only whole: its strips too are decoded one by one
    // before the image is allocated, and one larger than the reader decodes
    // at a time (1.6 GB from 1.6 MB) is refused unread.
    {"LercStripsThatDoNotDecode", COMPRESSION_LERC, 100000, 4000, 4000,
     ", but its stored bytes decode to 0 strips of 16 only", {false, 256}},
    {"LercOneStripOfAClaim", COMPRESSION_LERC, 1600000, 20000, 20000,
     " in strips of 1600000000 bytes, and this reader decodes at most 67108864 bytes at a time to learn whether "
     "they hold what they claim"},
};

std::ostream& operator<<(std::ostream& out, const CodecClaim& c) { return out << c.name; }

class TiffCodecClaims : public ::testing::TestWithParam<CodecClaim> {
protected:
  kvr::test::TempDir dir;
};

TEST_P(TiffCodecClaims, AreRefusedWithoutAllocatingThem) {
  const CodecClaim& c = GetParam();
  if (!TIFFIsCODECConfigured(c.compression)) GTEST_SKIP() << "libtiff is built without " << c.name;
  const std::string path = dir.file("claim.tif");
  writeClaim(path, c.width, c.height, c.compression, noise(c.storedBytes), c.layout);
  ASSERT_LT(fs::file_size(path), c.storedBytes + 2000);
  const ChildRead r = readInChild([&] {
    readFromTiffFile(path, -1, -1);
    return std::string("read");
  });
  const bool decoded = std::string(c.refusal).find("decode") != std::string::npos;
  const std::string expected = "Tiff image file " + path + ": directory 0 announces " +
                               std::to_string(c.width) + " x " + std::to_string(c.height) + " pixels" +
                               (decoded ? "" : " of 4 byte(s)") + c.refusal;
  EXPECT_EQ(r.message.substr(0, expected.size()), expected) << r.message;
  EXPECT_LT(r.peakGrowth, kFewMegabytes);
}

INSTANTIATE_TEST_SUITE_P(Files, TiffCodecClaims, ::testing::ValuesIn(kCodecClaims),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Claims within the codec's bound, beyond the memory left ----

// A sparse file holds any size on no room of the disk: the EDF and raw
// readers meet the same claims as the TIFF reader.
void writeSparse(const std::string& path, const std::string& head, std::uint64_t bytes) {
  kvr::test::writeFile(path, head);
  fs::resize_file(path, bytes);
}

std::string edfHeader(int width, int height) {
  std::string header = "{\nDim_1 = " + std::to_string(width) + " ;\nDim_2 = " + std::to_string(height) + " ;\n";
  header.resize(1022, ' ');
  return header + "}\n";
}

struct MemoryClaim {
  const char* name;
  std::function<std::string(const kvr::test::TempDir&)> write;  // returns the file's path
  std::function<void(const std::string&)> read;
  const char* says;  // what the message starts with, the path after it
};

// 29 MB from 30 KB of Deflate, 64 MB of sparse EDF and raw files.
const MemoryClaim kMemoryClaims[] = {
    {"Tiff",
     [](const kvr::test::TempDir& d) {
       writeClaim(d.file("a.tif"), 2700, 2700, COMPRESSION_ADOBE_DEFLATE, noise(30000));
       return d.file("a.tif");
     },
     [](const std::string& path) { readFromTiffFile(path, -1, -1); }, "Tiff image file "},
    {"Edf",
     [](const kvr::test::TempDir& d) {
       writeSparse(d.file("a.edf"), edfHeader(4000, 4000), 1024 + 64000000);
       return d.file("a.edf");
     },
     [](const std::string& path) { readFromEdfFile(path); }, "EDF image file "},
    {"EdfRecord",
     [](const kvr::test::TempDir& d) {
       writeSparse(d.file("a.edf"), edfHeader(4000, 4000), 1024 + 64000000);
       return d.file("a.edf");
     },
     [](const std::string& path) {
       // The record tells of its files on the standard error stream.
       std::ostringstream told;
       std::streambuf* const before = std::cerr.rdbuf(told.rdbuf());
       EdfImage record(path);
       std::cerr.rdbuf(before);
       const std::size_t at = told.str().rfind("EDF file ");
       throw std::runtime_error(at == std::string::npos ? told.str() : told.str().substr(at));
     },
     "EDF file "},
    {"Raw",
     [](const kvr::test::TempDir& d) {
       writeSparse(d.file("v_4000x4000x1.raw"), "", 64000000);
       return d.file("v_4000x4000x1.raw");
     },
     [](const std::string& path) { readFromRawFile(path, ImageDataType::Float32, 4000, 4000, 1, 0, 1); },
     "Raw image file "},
};

std::ostream& operator<<(std::ostream& out, const MemoryClaim& c) { return out << c.name; }

class MemoryClaims : public ::testing::TestWithParam<MemoryClaim> {
protected:
  kvr::test::TempDir dir;
};

TEST_P(MemoryClaims, AreRefusedBeyondTheMemoryLeft) {
  const std::string path = GetParam().write(dir);
  const ChildRead r = readInChild(
      [&] {
        GetParam().read(path);
        return std::string("read");
      },
      16u << 20);
  const std::string start = GetParam().says + path + ": its pixels need ";
  EXPECT_EQ(r.message.rfind(start, 0), 0u) << r.message;
  EXPECT_NE(r.message.find(" of memory, the data limit of the process (ulimit -d) leaves the program "),
            std::string::npos)
      << r.message;
  EXPECT_LT(r.peakGrowth, kFewMegabytes);
  // With room enough, the same claims are read.
  EXPECT_EQ(readInChild([&] {
              GetParam().read(path);
              return std::string("read");
            }).message.find("its pixels need"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Readers, MemoryClaims, ::testing::ValuesIn(kMemoryClaims),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Sizes the caller knows ----

struct SizeCase {
  const char* name;
  ExpectedImageSize expected;
  const char* error;  // empty: the image reads
};

const SizeCase kSizes[] = {
    {"Any", {}, ""},
    {"TheSame", {6, 4, true, ""}, ""},
    {"Another", {5, 4, true, "the size of the first projection, proj_0000.tif"},
     "it holds 6 x 4 pixels, not the 5 x 4 expected (the size of the first projection, proj_0000.tif)"},
    {"AnotherWithoutNote", {6, 5, true, ""}, "it holds 6 x 4 pixels, not the 6 x 5 expected"},
    {"WithinTheLargest", {6, 5, false, ""}, ""},
    {"BeyondTheLargest", {8, 3, false, "a note"}, "it holds 6 x 4 pixels, more than the 8 x 3 it may hold (a note)"},
};

std::ostream& operator<<(std::ostream& out, const SizeCase& c) { return out << c.name; }

class ExpectedSizes : public ::testing::TestWithParam<SizeCase> {
protected:
  kvr::test::TempDir dir;
};

TEST_P(ExpectedSizes, AreHeldByTheTiffAndEdfReaders) {
  const SizeCase& c = GetParam();
  EdfImage edf;
  edf.width = 6;
  edf.height = 4;
  edf.data.assign(24, 1.5f);
  edf.write(dir.file("a.edf"));
  writeToTiffFile(dir.file("a.tif"), *allocateMemoryImage(ImageDataType::Float32, 6, 4, 1));
  const std::pair<std::string, std::function<void()>> readers[] = {
      {"EDF image file " + dir.file("a.edf"), [&] { readFromEdfFile(dir.file("a.edf"), c.expected); }},
      {"Tiff image file " + dir.file("a.tif"), [&] { readFromTiffFile(dir.file("a.tif"), c.expected); }},
  };
  for (const auto& [file, read] : readers)
    EXPECT_EQ(kvr::test::messageOf(read), *c.error ? file + ": " + c.error : "<no exception>");
}

INSTANTIATE_TEST_SUITE_P(Table, ExpectedSizes, ::testing::ValuesIn(kSizes),
                         [](const auto& info) { return std::string(info.param.name); });

// The size is the first thing said of a file of another size, before what its
// stored bytes can hold.
TEST(ExpectedSize, IsRefusedBeforeTheClaimIsWeighed) {
  kvr::test::TempDir dir;
  const std::string path = dir.file("claim.tif");
  writeClaim(path, 20000, 20000, COMPRESSION_ADOBE_DEFLATE, noise(30000));
  EXPECT_EQ(kvr::test::messageOf([&] { readFromTiffFile(path, {512, 512, true, ""}); }),
            "Tiff image file " + path + ": it holds 20000 x 20000 pixels, not the 512 x 512 expected");
}

// A codec without a bound of its own still reads an image of measured data:
// noise held in LERC's lossless float coding.
TEST(CodecsWithoutBound, ReadAFloatImageOfNoise) {
  if (!TIFFIsCODECConfigured(COMPRESSION_LERC)) GTEST_SKIP() << "libtiff is built without LERC";
  kvr::test::TempDir dir;
  const std::string path = dir.file("noise.tif");
  const std::uint32_t width = 256, height = 128;
  std::vector<float> values(std::size_t{width} * height);
  std::uint32_t state = 12345;
  for (float& v : values) {
    state = state * 1664525u + 1013904223u;
    v = float(state >> 8) / 65536.0f;
  }
  ASSERT_TRUE(writeLerc(path, width, height, values));
  const MemoryImagePtr image = readFromTiffFile(path, -1, -1);
  ASSERT_EQ(image->buffer.size(), values.size() * sizeof(float));
  EXPECT_EQ(std::memcmp(image->data, values.data(), image->buffer.size()), 0);
}

// A constant image in LERC takes a few bytes at any size: beyond the bound
// the reader holds LERC to, unless the caller expects that very size.
TEST(CodecsWithoutBound, HoldTheirOwnImageWhereTheCallerKnowsItsSize) {
  if (!TIFFIsCODECConfigured(COMPRESSION_LERC)) GTEST_SKIP() << "libtiff is built without LERC";
  kvr::test::TempDir dir;
  const std::string path = dir.file("flat.tif");
  const std::uint32_t width = 2048, height = 1024;
  const std::vector<float> values(std::size_t{width} * height, 0.75f);
  ASSERT_TRUE(writeLerc(path, width, height, values));
  ASSERT_LT(fs::file_size(path) * 1032, values.size() * sizeof(float)) << "the image is not beyond the bound";
  EXPECT_NE(kvr::test::messageOf([&] { readFromTiffFile(path, -1, -1); }).find("stored bytes of LERC"),
            std::string::npos);
  const MemoryImagePtr image = readFromTiffFile(path, {width, height, true, ""});
  ASSERT_EQ(image->buffer.size(), values.size() * sizeof(float));
  EXPECT_EQ(std::memcmp(image->data, values.data(), image->buffer.size()), 0);
}

}  // namespace

namespace {

// A smooth image in tiles that reach beyond its edges compresses far below
// what it claims: its tiles are decoded before it is allocated, then read
// into it, each pixel where it belongs.
TEST(TiledImages, HoldingWhatTheyClaimReadBack) {
  kvr::test::TempDir dir;
  const std::string path = dir.file("tiled.tif");
  const std::uint32_t width = 1500, height = 1000, side = 512;
  std::vector<float> values(std::size_t{width} * height);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) values[std::size_t{y} * width + x] = float(x / 100 + 10 * (y / 100));
  {
    kvr::image::TiffHandle tif(TIFFOpen(path.c_str(), "w"));
    kvr::test::setFloatPieces(tif.get(), width, height, COMPRESSION_ADOBE_DEFLATE, {true, side});
    std::vector<float> tile(std::size_t{side} * side);
    for (std::uint32_t y = 0; y < height; y += side)
      for (std::uint32_t x = 0; x < width; x += side) {
        for (std::uint32_t r = 0; r < side; ++r)
          for (std::uint32_t c = 0; c < side; ++c)
            tile[std::size_t{r} * side + c] = y + r < height && x + c < width ? values[(y + r) * width + x + c] : 0.f;
        TIFFWriteEncodedTile(tif.get(), TIFFComputeTile(tif.get(), x, y, 0, 0), tile.data(),
                             tmsize_t(tile.size() * sizeof(float)));
      }
  }
  ASSERT_LT(fs::file_size(path) * kvr::image::kFewTimes, values.size() * sizeof(float)) << "not compressed enough";
  const MemoryImagePtr image = readFromTiffFile(path, -1, -1);
  ASSERT_EQ(image->buffer.size(), values.size() * sizeof(float));
  EXPECT_EQ(std::memcmp(image->data, values.data(), image->buffer.size()), 0);
}

}  // namespace
