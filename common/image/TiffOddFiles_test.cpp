// TIFF files made with libtiff directly, in layouts the writer never produces.
#include "ImageFileUtils.h"
#include "common/testsupport/TempDir.h"
#include "TiffClaims_test.h"
#include "TiffDetail.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct OddDirectory {
  std::uint32_t width = 4, height = 3;
  int bits = 8;
  int sampleFormat = 0;  // 0: tag absent
  int samplesPerPixel = 1;
  float xResolution = 0, yResolution = 0;  // 0: tags absent
  int unit = 0;                            // 0: tag absent
  int orientation = 0;                     // 0: tag absent
  int photometric = PHOTOMETRIC_MINISBLACK;
  bool tiled = false;
  std::uint32_t rowsPerStrip = 0;  // 0: one strip of the whole image
};

std::string pixelBytes(const OddDirectory& d, int seed) {
  const std::size_t rowBytes = (std::size_t{d.width} * d.samplesPerPixel * d.bits + 7) / 8;
  std::string bytes(rowBytes * d.height, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3 + seed);
  return bytes;
}

// Tiles of 16 x 16 pixels, the image's rows laid into them; the tiles reach
// beyond the image's edges, there with zeros.
void writeTiles(TIFF* tif, const OddDirectory& d, const std::string& bytes) {
  constexpr std::uint32_t kTile = 16;
  TIFFSetField(tif, TIFFTAG_TILEWIDTH, kTile);
  TIFFSetField(tif, TIFFTAG_TILELENGTH, kTile);
  const std::size_t voxel = std::size_t(d.samplesPerPixel) * d.bits / 8, row = voxel * d.width;
  std::string tile(static_cast<std::size_t>(TIFFTileSize(tif)), '\0');
  for (std::uint32_t y = 0; y < d.height; y += kTile) {
    for (std::uint32_t x = 0; x < d.width; x += kTile) {
      std::fill(tile.begin(), tile.end(), '\0');
      for (std::uint32_t r = 0; r < std::min(kTile, d.height - y); ++r)
        tile.replace(r * kTile * voxel, std::min(kTile, d.width - x) * voxel, bytes, (y + r) * row + x * voxel,
                     std::min(kTile, d.width - x) * voxel);
      TIFFWriteEncodedTile(tif, TIFFComputeTile(tif, x, y, 0, 0), tile.data(), static_cast<tmsize_t>(tile.size()));
    }
  }
}

void writeDirectory(TIFF* tif, const OddDirectory& d, const std::string& bytes) {
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, d.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, d.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, d.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, d.samplesPerPixel);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, d.photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  if (d.sampleFormat) TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, d.sampleFormat);
  if (d.xResolution > 0) TIFFSetField(tif, TIFFTAG_XRESOLUTION, double{d.xResolution});
  if (d.yResolution > 0) TIFFSetField(tif, TIFFTAG_YRESOLUTION, double{d.yResolution});
  if (d.unit) TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, d.unit);
  if (d.orientation) TIFFSetField(tif, TIFFTAG_ORIENTATION, d.orientation);
  std::string data = bytes;
  if (d.tiled) {
    writeTiles(tif, d, bytes);
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, d.rowsPerStrip ? d.rowsPerStrip : d.height);
    TIFFWriteEncodedStrip(tif, 0, data.data(), static_cast<tmsize_t>(data.size()));
  }
  TIFFWriteDirectory(tif);
}

// Returns the pixel bytes of all directories, in order.
std::string writeOddTiff(const std::string& path, const std::vector<OddDirectory>& directories) {
  kvr::image::TiffHandle tif(TIFFOpen(path.c_str(), "w"));
  std::string all;
  for (std::size_t i = 0; i < directories.size(); ++i) {
    const std::string bytes = pixelBytes(directories[i], static_cast<int>(i));
    writeDirectory(tif.get(), directories[i], bytes);
    all += bytes;
  }
  return all;
}

struct OddCase {
  std::string name;
  std::vector<OddDirectory> directories;
  std::string error;  // empty: the file must read
  ImageDataType type = ImageDataType::UInt8;
  double pixelSize = -1.0;
};

std::ostream& operator<<(std::ostream& out, const OddCase& c) { return out << c.name; }

OddDirectory with(std::function<void(OddDirectory&)> change) {
  OddDirectory d;
  change(d);
  return d;
}

std::vector<OddCase> oddCases() {
  const OddDirectory plain;
  const auto calibrated = with([](OddDirectory& d) { d.xResolution = d.yResolution = 1000; d.unit = 3; });
  return {
      {"EightBitsWithoutFormatIsUInt8", {plain, plain}, "", ImageDataType::UInt8},
      {"SignedSixteenBits", {with([](OddDirectory& d) { d.bits = 16; d.sampleFormat = 2; })}, "",
       ImageDataType::Int16},
      {"MinIsWhiteKeepsRawValues", {with([](OddDirectory& d) { d.photometric = 0; })}, ""},
      {"InchUnit", {with([](OddDirectory& d) { d.xResolution = d.yResolution = 254; d.unit = 2; })}, "",
       ImageDataType::UInt8, 1e-4},
      {"CentimetreUnit", {calibrated, calibrated}, "", ImageDataType::UInt8, 1e-5},
      {"ResolutionWithoutUnit", {with([](OddDirectory& d) { d.xResolution = d.yResolution = 254; })}, ""},
      {"ResolutionWithUnitNone",
       {with([](OddDirectory& d) { d.xResolution = d.yResolution = 254; d.unit = 1; })}, ""},
      {"OneStripDeclaredHuge", {with([](OddDirectory& d) { d.rowsPerStrip = 4294967295u; })}, ""},
      {"TwelveBits", {with([](OddDirectory& d) { d.bits = 12; })}, "Unsupported image data type"},
      {"SixteenBitFloat", {with([](OddDirectory& d) { d.bits = 16; d.sampleFormat = 3; })},
       "Unsupported image data type"},
      {"Rgb", {with([](OddDirectory& d) { d.samplesPerPixel = 3; d.photometric = PHOTOMETRIC_RGB; })},
       "unsupported samples per pixels"},
      {"BottomLeftOrientation", {with([](OddDirectory& d) { d.orientation = 4; })},
       "Unsupported orientation"},
      // Tiles are read tile by tile, the parts beyond the image's edges left out.
      {"Tiled", {with([](OddDirectory& d) { d.tiled = true; })}, ""},
      {"TiledAcrossFourTiles",
       {with([](OddDirectory& d) { d.tiled = true, d.width = 20, d.height = 18, d.bits = 16; }),
        with([](OddDirectory& d) { d.tiled = true, d.width = 20, d.height = 18, d.bits = 16; })},
       "", ImageDataType::UInt16},
      {"SecondDirectoryLarger", {plain, with([](OddDirectory& d) { d.width = 5; })},
       "unconstant image size across directories"},
      {"CalibratedThenNot", {calibrated, plain}, "unconstant image calibration across directories"},
      {"UncalibratedThenCalibrated", {plain, calibrated},
       "unconstant image calibration across directories"},
      {"TypeChanges", {plain, with([](OddDirectory& d) { d.bits = 16; })},
       "unconstant image data type across directories"},
  };
}

class TiffOddFiles : public ::testing::TestWithParam<OddCase> {
protected:
  kvr::test::TempDir dir;
};

TEST_P(TiffOddFiles, ReadOrRefuse) {
  const OddCase& c = GetParam();
  const std::string path = dir.file("odd.tif");
  const std::string bytes = writeOddTiff(path, c.directories);
  if (!c.error.empty()) {
    try {
      readFromTiffFile(path, -1, -1);
      FAIL() << "read although it should fail with " << c.error;
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), "Tiff image file " + path + ": " + c.error);
    }
    return;
  }
  const MemoryImagePtr image = readFromTiffFile(path, -1, -1);
  EXPECT_EQ(image->type, c.type);
  EXPECT_EQ(image->sizeX, c.directories[0].width);
  EXPECT_EQ(image->sizeY, c.directories[0].height);
  EXPECT_EQ(image->sizeZ, c.directories.size());
  EXPECT_EQ(std::string(static_cast<const char*>(image->data), image->buffer.size()), bytes);
  if (c.pixelSize < 0) {
    EXPECT_EQ(image->pixelSizeX, -1.0);
    EXPECT_EQ(image->pixelSizeY, -1.0);
  } else {
    EXPECT_TRUE(std::abs(image->pixelSizeX / c.pixelSize - 1) < 1e-6) << image->pixelSizeX;
    EXPECT_TRUE(std::abs(image->pixelSizeY / c.pixelSize - 1) < 1e-6) << image->pixelSizeY;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, TiffOddFiles, ::testing::ValuesIn(oddCases()),
                         [](const auto& info) { return info.param.name; });

// ---- Headers that claim more than their file holds ----

// A classic little-endian TIFF made byte by byte: the header, `data`, then one
// directory per entry, each of one strip starting at the data (so that
// directories may share it) with the given byte count; 8-bit unsigned
// samples unless a directory says otherwise.
struct ClaimedDirectory {
  std::uint32_t width, height;
  std::uint16_t compression;
  std::uint32_t stripBytes;
  std::uint32_t stripOffset = 8;
  std::uint16_t bits = 8;
  std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
};

std::string handMadeTiff(const std::vector<ClaimedDirectory>& directories, const std::string& data) {
  std::string file("II*\0", 4);
  const auto put = [&file](std::uint64_t value, int bytes) {
    for (int b = 0; b < bytes; ++b) file += static_cast<char>((value >> (8 * b)) & 0xff);
  };
  // The sample format is stated only where a directory has one of its own.
  const bool formats = std::any_of(directories.begin(), directories.end(),
                                   [](const ClaimedDirectory& d) { return d.sampleFormat != SAMPLEFORMAT_UINT; });
  const std::uint32_t kEntries = formats ? 9 : 8, kDirectoryBytes = 2 + kEntries * 12 + 4;
  const std::uint32_t firstDirectory = 8 + static_cast<std::uint32_t>(data.size());
  put(firstDirectory, 4);
  file += data;
  for (std::size_t i = 0; i < directories.size(); ++i) {
    const ClaimedDirectory& d = directories[i];
    const auto entry = [&put](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
      put(tag, 2);
      put(type, 2);
      put(1, 4);
      put(value, 4);
    };
    put(kEntries, 2);
    entry(256, 4, d.width);  // LONG values
    entry(257, 4, d.height);
    entry(258, 3, d.bits);  // SHORT values
    entry(259, 3, d.compression);
    entry(262, 3, PHOTOMETRIC_MINISBLACK);
    entry(273, 4, d.stripOffset);
    entry(278, 4, d.height);
    entry(279, 4, d.stripBytes);
    if (formats) entry(339, 3, d.sampleFormat);
    const bool last = i + 1 == directories.size();
    put(last ? 0 : firstDirectory + (i + 1) * kDirectoryBytes, 4);
  }
  return file;
}

struct ClaimCase {
  const char* name;
  std::vector<ClaimedDirectory> directories;
  std::size_t dataBytes;
  const char* error;  // empty: the header passes (its data need not decode)
};

const ClaimCase kClaims[] = {
    // 3.6 GB of pixels from a Deflate strip of 40 bytes: at most 1032 times as many.
    {"HugeDeflateImage", {{60000, 60000, COMPRESSION_ADOBE_DEFLATE, 40}}, 40,
     "directory 0 announces 60000 x 60000 pixels of 1 byte(s), more than its 40 stored bytes can hold"},
    // The strip's stated 9999 bytes end with the file, 152 bytes after its start.
    {"UncompressedStripShorterThanItsRows", {{100, 100, COMPRESSION_NONE, 9999}}, 50,
     "directory 0 announces 100 x 100 pixels of 1 byte(s), more than its 152 stored bytes can hold"},
    {"StripBeyondTheEnd", {{10, 10, COMPRESSION_NONE, 100, 5000}}, 100,
     "directory 0 announces 10 x 10 pixels of 1 byte(s), more than its 0 stored bytes can hold"},
    {"PackBitsAtItsLargestRatio", {{64, 100, COMPRESSION_PACKBITS, 100}}, 100, ""},
    {"LzwBeyondItsLargestRatio", {{4000, 4000, COMPRESSION_LZW, 4000}}, 4000,
     "directory 0 announces 4000 x 4000 pixels of 1 byte(s), more than its 4000 stored bytes can hold"},
    // Found by fuzzing: 210 bytes that claim 65535 x 10498 float32 pixels
    // (2.7 GB) in a compression libtiff does not know; refused by the header
    // check, before the image is allocated.
    {"UnknownCompressionOfAHugeFloatImage", {{65535, 10498, 12345, 10, 8, 32, SAMPLEFORMAT_IEEEFP}}, 88,
     "directory 0 announces 65535 x 10498 pixels of 4 byte(s) compressed by scheme 12345, which this "
     "reader cannot decode; save it uncompressed or with Deflate, LZW, LZMA or ZSTD"},
    {"JpegStripsTheFileDoesNotHold", {{1000, 1000, COMPRESSION_JPEG, 100, 5000}}, 100,
     "directory 0 announces 1000 x 1000 pixels of 1 byte(s), more than its 0 stored bytes can hold"},
    // 198 bytes that claim 20000 x 20000 float32 pixels (1.6 GB), one row per
    // codec of libtiff's: each is refused before the image is allocated.
    {"HugeJpegFloatImage", {{20000, 20000, COMPRESSION_JPEG, 10, 8, 32, SAMPLEFORMAT_IEEEFP}}, 76,
     "directory 0 announces 20000 x 20000 pixels of 4 byte(s) compressed by JPEG, which holds 8-bit "
     "samples only; save it uncompressed or with Deflate, LZW, LZMA or ZSTD"},
    {"HugeLzmaFloatImage", {{20000, 20000, COMPRESSION_LZMA, 10, 8, 32, SAMPLEFORMAT_IEEEFP}}, 76,
     "directory 0 announces 20000 x 20000 pixels of 4 byte(s), more than its 10 stored bytes can hold"},
    {"HugeLercFloatImage", {{20000, 20000, COMPRESSION_LERC, 10, 8, 32, SAMPLEFORMAT_IEEEFP}}, 76,
     "directory 0 announces 20000 x 20000 pixels of 4 byte(s) in 10 stored bytes of LERC, more than this "
     "reader takes from them (at most 1032 bytes a stored byte)"},
    {"HugeWebpFloatImage", {{20000, 20000, COMPRESSION_WEBP, 10, 8, 32, SAMPLEFORMAT_IEEEFP}}, 76,
     "directory 0 announces 20000 x 20000 pixels of 4 byte(s) compressed by WebP, which holds colour "
     "images only; save it uncompressed or with Deflate, LZW, LZMA or ZSTD"},
    {"HugeJpegByteImage", {{20000, 20000, COMPRESSION_JPEG, 100}}, 100,
     "directory 0 announces 20000 x 20000 pixels of 1 byte(s), more than its 100 stored bytes can hold"},
    {"HugeZstdFloatImage", {{20000, 20000, COMPRESSION_ZSTD, 10, 8, 32, SAMPLEFORMAT_IEEEFP}}, 76,
     "directory 0 announces 20000 x 20000 pixels of 4 byte(s), more than its 10 stored bytes can hold"},
    {"HugeDeflateFloatImage", {{20000, 20000, COMPRESSION_ADOBE_DEFLATE, 10, 8, 32, SAMPLEFORMAT_IEEEFP}}, 76,
     "directory 0 announces 20000 x 20000 pixels of 4 byte(s), more than its 10 stored bytes can hold"},
    // PixarLog is Deflate of 16-bit samples: 1032 bytes of 16-bit pixels a stored byte.
    {"PixarLogAtItsLargestRatio", {{1032, 100, COMPRESSION_PIXARLOG, 200, 8, 16}}, 200, ""},
    {"PixarLogBeyondItsLargestRatio", {{1033, 100, COMPRESSION_PIXARLOG, 200, 8, 16}}, 200,
     "directory 0 announces 1033 x 100 pixels of 2 byte(s), more than its 200 stored bytes can hold"},
    // Codecs without a bound of their own are held to Deflate's.
    {"LercAtTheCommonBound", {{1032, 25, COMPRESSION_LERC, 100, 8, 32, SAMPLEFORMAT_IEEEFP}}, 100, ""},
    {"LercBeyondTheCommonBound", {{1033, 25, COMPRESSION_LERC, 100, 8, 32, SAMPLEFORMAT_IEEEFP}}, 100,
     "directory 0 announces 1033 x 25 pixels of 4 byte(s) in 100 stored bytes of LERC, more than this "
     "reader takes from them (at most 1032 bytes a stored byte)"},
    // At the largest ratio of each codec, the header passes (the made-up data need not decode).
    {"LzmaAtItsLargestRatio", {{8192, 100, COMPRESSION_LZMA, 100}}, 100, ""},
    {"JpegAtItsLargestRatio", {{512, 100, COMPRESSION_JPEG, 100}}, 100, ""},
    // Twenty directories that each claim the same 1000 bytes as 1000 x 1000 pixels.
    {"DirectoriesSharingOneStrip", std::vector<ClaimedDirectory>(20, {1000, 1000, COMPRESSION_ADOBE_DEFLATE, 1000}),
     1000, "20 directories of 1000 x 1000 pixels need at least 19380 bytes, more than the file's 3048"},
};

std::ostream& operator<<(std::ostream& out, const ClaimCase& c) { return out << c.name; }

class TiffClaims : public ::testing::TestWithParam<ClaimCase> {
protected:
  kvr::test::TempDir dir;
};

TEST_P(TiffClaims, AreCheckedAgainstTheFileBeforeAllocating) {
  const std::string path = dir.file("claim.tif");
  kvr::test::writeFile(path, handMadeTiff(GetParam().directories, std::string(GetParam().dataBytes, '\x11')));
  std::string error;
  try {
    readFromTiffFile(path, -1, -1);
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (*GetParam().error)
    EXPECT_EQ(error, "Tiff image file " + path + ": " + GetParam().error);
  else  // the header passed: what fails, if anything, is the made-up data
    EXPECT_TRUE(error.find("stored bytes can hold") == std::string::npos &&
                error.find("takes from them") == std::string::npos)
        << error;
}

INSTANTIATE_TEST_SUITE_P(Headers, TiffClaims, ::testing::ValuesIn(kClaims),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Real files at each codec's best ----

// An image of zeros is what each codec holds in the fewest bytes: a file of it
// must still read, however the bound of its ratio is worked out.
class TiffCodecs : public ::testing::TestWithParam<int> {
protected:
  kvr::test::TempDir dir;
};

TEST_P(TiffCodecs, ReadAnImageOfZerosAtTheirBestRatio) {
  const std::string path = dir.file("zeros.tif");
  const std::uint32_t width = 2048, height = 4096;
  const std::string zeros(std::size_t{width} * height, '\0');
  {
    kvr::image::TiffHandle tif(TIFFOpen(path.c_str(), "w"));
    TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, GetParam());
    if (GetParam() == COMPRESSION_LZMA) TIFFSetField(tif.get(), TIFFTAG_LZMAPRESET, 9);
    if (GetParam() == COMPRESSION_ZSTD) TIFFSetField(tif.get(), TIFFTAG_ZSTD_LEVEL, 22);
    TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, height);
    ASSERT_EQ(TIFFWriteEncodedStrip(tif.get(), 0, const_cast<char*>(zeros.data()), static_cast<tmsize_t>(zeros.size())),
              static_cast<tmsize_t>(zeros.size()));
  }
  const MemoryImagePtr image = readFromTiffFile(path, -1, -1);
  ASSERT_EQ(image->buffer.size(), zeros.size());
  EXPECT_EQ(std::string(static_cast<const char*>(image->data), image->buffer.size()), zeros);
}

INSTANTIATE_TEST_SUITE_P(Zeros, TiffCodecs,
                         ::testing::Values(COMPRESSION_NONE, COMPRESSION_PACKBITS, COMPRESSION_LZW,
                                           COMPRESSION_ADOBE_DEFLATE, COMPRESSION_ZSTD, COMPRESSION_LZMA,
                                           COMPRESSION_JPEG),
                         [](const auto& info) { return std::string(TIFFFindCODEC(info.param)->name); });

// ---- Directories whose entries claim more values than the memory allows ----

// What libtiff's writer makes of a directory of 16 x 16 tiles, `tilesASide`
// squared of them, each of one stored byte, in a file of the flavour of
// `mode`: "w" classic little-endian, "wb" big-endian, "w8" BigTIFF.
void writeTileDirectory(const std::string& path, const char* mode, std::uint32_t tilesASide) {
  kvr::test::writeClaim(path, 16 * tilesASide, 16 * tilesASide, COMPRESSION_NONE, "x", {true, 16}, mode);
}

struct DirectoryClaim {
  const char* name;
  const char* mode;
  std::uint32_t tilesASide;
  bool refused;  // under 8 MiB: 16 bytes a tile, offsets and byte counts
};

std::ostream& operator<<(std::ostream& out, const DirectoryClaim& c) { return out << c.name; }

class TiffDirectoryClaims : public ::testing::TestWithParam<DirectoryClaim> {
protected:
  kvr::test::TempDir dir;
};

// Only the entries' counts are read: a claim beyond the bound is refused
// whatever the file's byte order or flavour, naming the directory and the
// array, before libtiff reads (and allocates) any of it.
TEST_P(TiffDirectoryClaims, AreWeighedBeforeLibtiffReadsThem) {
  const std::string path = dir.file("tiles.tif");
  writeTileDirectory(path, GetParam().mode, GetParam().tilesASide);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string fault = kvr::image::directoryClaimFault(fd, std::uint64_t(8) << 20);
  ::close(fd);
  if (!GetParam().refused) {
    EXPECT_EQ(fault, "");
    return;
  }
  const std::uint64_t tiles = std::uint64_t(GetParam().tilesASide) * GetParam().tilesASide;
  EXPECT_EQ(fault.rfind("its directory 0 claims ", 0), 0u) << fault;
  EXPECT_NE(fault.find("(its tile offsets hold " + std::to_string(tiles) + " values), more than the 8388608 bytes"),
            std::string::npos)
      << fault;
}

INSTANTIATE_TEST_SUITE_P(Layouts, TiffDirectoryClaims,
                         ::testing::Values(DirectoryClaim{"ClassicWithin", "w", 500, false},
                                           DirectoryClaim{"ClassicBeyond", "w", 800, true},
                                           DirectoryClaim{"BigEndianBeyond", "wb", 800, true},
                                           DirectoryClaim{"BigTiffWithin", "w8", 500, false},
                                           DirectoryClaim{"BigTiffBeyond", "w8", 800, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A chain of directories that comes back to itself ends the walk.
TEST(TiffDirectoryClaimsWalk, EndsAtADirectoryChainThatLoops) {
  kvr::test::TempDir dir;
  std::string bytes("II*\0\x08\0\0\0", 8);
  bytes += std::string("\x01\0", 2);                                  // one entry
  bytes += std::string("\x00\x01\x04\0\x01\0\0\0\x10\0\0\0", 12);  // width 16
  bytes += std::string("\x08\0\0\0", 4);                            // next: itself
  kvr::test::writeFile(dir.file("loop.tif"), bytes);
  const int fd = ::open(dir.file("loop.tif").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(kvr::image::directoryClaimFault(fd, 1024), "");
  ::close(fd);
}

}  // namespace
