// Headers that claim more than the reader should allocate: checked in a child
// process, whose peak memory tells whether the claim was allocated.
#include "ImageFileUtils.h"
#include "ImageTestSupport_test.h"
#include "TiffDetail.h"
#include "common/testsupport/TempDir.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = boost::filesystem;

namespace {

// A figure of /proc/self/status in bytes ("VmRSS", "VmHWM", "VmData").
std::uint64_t statusBytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key + ":", 0) == 0) return std::stoull(line.substr(key.size() + 1)) * 1024;
  return 0;
}

struct ChildRead {
  std::string message;           // the reader's exception, or "read"
  std::uint64_t peakGrowth = 0;  // bytes of peak resident memory beyond the child's start
};

// Runs `read` in a child process, with the data limit (ulimit -d) at what the
// child holds plus `dataRoom` when that is not 0, and reports its message and
// how far its resident memory peaked above what it started with.
ChildRead readInChild(const std::function<std::string()>& read, std::uint64_t dataRoom = 0) {
  int channel[2];
  if (::pipe(channel) != 0) return {"no pipe"};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    if (dataRoom > 0) {
      const rlim_t limit = statusBytes("VmData") + dataRoom;
      const rlimit data{limit, limit};
      ::setrlimit(RLIMIT_DATA, &data);
    }
    const std::uint64_t start = statusBytes("VmRSS");
    std::string message;
    try {
      message = read();
    } catch (const std::exception& e) {
      message = e.what();
    }
    const std::uint64_t peak = statusBytes("VmHWM");
    const std::string report = std::to_string(peak > start ? peak - start : 0) + "\n" + message;
    const bool sent = ::write(channel[1], report.data(), report.size()) == ssize_t(report.size());
    std::_Exit(sent ? 0 : 1);
  }
  ::close(channel[1]);
  std::string report;
  char chunk[4096];
  for (ssize_t n; (n = ::read(channel[0], chunk, sizeof chunk)) > 0;) report.append(chunk, std::size_t(n));
  ::close(channel[0]);
  ::waitpid(child, nullptr, 0);
  const std::size_t newline = report.find('\n');
  if (newline == std::string::npos) return {"the child ended without a word: " + report};
  return {report.substr(newline + 1), std::stoull(report.substr(0, newline))};
}

std::string noise(std::size_t bytes) {
  std::string text(bytes, '\0');
  std::uint32_t state = 2463534242u;
  for (char& c : text) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    c = static_cast<char>(state);
  }
  return text;
}

// Tags of one strip of float32 pixels.
void setFloatStrip(TIFF* tif, std::uint32_t width, std::uint32_t height, std::uint16_t compression) {
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 32);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
}

// A TIFF file made by libtiff with one strip of `stored` bytes under a header
// of the given size and compression: what the codec would have to make of them.
void writeClaim(const std::string& path, std::uint32_t width, std::uint32_t height, std::uint16_t compression,
                const std::string& stored) {
  kvr::image::TiffHandle tif(TIFFOpen(path.c_str(), "w"));
  setFloatStrip(tif.get(), width, height, compression);
  TIFFWriteRawStrip(tif.get(), 0, const_cast<char*>(stored.data()), static_cast<tmsize_t>(stored.size()));
}

// The values as LERC encodes them; false when libtiff could not.
bool writeLerc(const std::string& path, std::uint32_t width, std::uint32_t height, std::vector<float> values) {
  kvr::image::TiffHandle tif(TIFFOpen(path.c_str(), "w"));
  setFloatStrip(tif.get(), width, height, COMPRESSION_LERC);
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
  writeClaim(path, c.width, c.height, c.compression, noise(c.storedBytes));
  ASSERT_LT(fs::file_size(path), c.storedBytes + 1000);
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
