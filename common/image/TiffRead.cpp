#include "common/core/Errors.h"
#include "ImageFileDetail.h"
#include "ImageFileUtils.h"
#include "common/core/Log.h"
#include "common/core/RegularFile.h"
#include "TiffDetail.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

namespace fs = boost::filesystem;

namespace kvr::image {

namespace {

struct DirectoryInfo {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double pixelSizeX = -1.0;
  double pixelSizeY = -1.0;
  ImageDataType type = ImageDataType::Unsupported;
  std::uint16_t compression = COMPRESSION_NONE;
};

// A file's fault, not the program's: no stack is logged. readFromTiffFile
// names the file; the size probe's caller does.
[[noreturn]] void fail(const std::string& message) { KVR_THROW_SILENT(std::invalid_argument, message); }

// Resolution tags without a unit, or with unit 1 ("no absolute unit"), carry no
// physical size: the TIFF default of inches is deliberately not assumed.
void readCalibration(TIFF* tif, DirectoryInfo& info) {
  float xResolution = -1.0f;
  float yResolution = -1.0f;
  std::uint16_t unit = RESUNIT_NONE;
  TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xResolution);
  TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yResolution);
  TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (xResolution > 0 && yResolution > 0 && unit != RESUNIT_NONE) {
    const double metresPerUnit = unit == RESUNIT_INCH ? 0.0254 : 0.01;
    info.pixelSizeX = metresPerUnit / static_cast<double>(xResolution);
    info.pixelSizeY = metresPerUnit / static_cast<double>(yResolution);
  } else {
    KVR_LOG(debug) << "TIFF directory without pixel resolution: the pixel size is unknown";
  }
}

// Checks run in the order of the tags, so the first mismatch of a directory
// with directory 0 (`first`, null for directory 0 itself) is the one reported.
DirectoryInfo readDirectoryInfo(TIFF* tif, const DirectoryInfo* first) {
  DirectoryInfo info;
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  if (TIFFGetField(tif, TIFFTAG_ORIENTATION, &orientation) && orientation != ORIENTATION_TOPLEFT)
    fail("Unsupported orientation");
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &info.width)) fail("no image width");
  if (!TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &info.height)) fail("no image height");
  if (first && (info.width != first->width || info.height != first->height))
    fail("unconstant image size across directories");
  std::uint16_t samplesPerPixel = 1;
  if (TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel) && samplesPerPixel != 1)
    fail("unsupported samples per pixels");
  readCalibration(tif, info);
  if (first && (info.pixelSizeX != first->pixelSizeX || info.pixelSizeY != first->pixelSizeY))
    fail("unconstant image calibration across directories");
  std::uint16_t bitsPerSample = 1;
  std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
  TIFFGetField(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
  info.type = tiffVoxelType(bitsPerSample, sampleFormat);
  if (first && info.type != first->type) fail("unconstant image data type across directories");
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &info.compression);
  return info;
}

// What the reader knows of a compression: the most bytes its decoder can make
// of one stored byte, or why the reader does not take it. Every accepted
// codec is held to a bound, so that the stored bytes bound the image before
// it is allocated; without one, any header's claim could come true.
struct Codec {
  std::uint64_t largestRatio = 0;  // 0: refused, for `refusal`
  bool ownBound = true;            // false: the reader's bound, not the codec's
  std::string refusal = {};
};

// Deflate: its longest match, 258 bytes, takes at least two bits (one for
// the length code, one for the distance code): 1032 bytes a byte.
constexpr std::uint64_t kDeflateRatio = 1032;

// Codecs whose output has no bound of their own: LERC stores a constant image
// as a header of a few dozen bytes at any size (and may deflate its blocks on
// top), old-style JPEG and the log-luminance codecs are hardly ever met. They
// are held to Deflate's bound, which images of measured data stay far below:
// beyond it, a header's size is taken for the claim it most likely is. Where
// the caller knows the size, the image is its own and the bound is not asked.
constexpr std::uint64_t kRatioOfCodecsWithoutBound = kDeflateRatio;

// LZMA: a repeat of the longest match (273 bytes) takes 14 binary decisions,
// each at least 0.022 bits with 11-bit probabilities moved by 1/32 (the most
// likely bit's probability stops at 2017/2048): at most about 7100 bytes a
// byte; a long run of zeros reaches 6830.
// ZSTD: an RLE block, 3 bytes of header and 1 of value, repeats its byte over
// the largest block, 128 KiB.
// PixarLog: Deflate of 16-bit samples, each decoded into at most 4 bytes
// (float): at most Deflate's ratio times half the voxel's bytes.
// JPEG: a Huffman-coded stream spends at least one bit on each 8 x 8 block of
// a component (its DC scan; a progressive scan's end-of-band run may cover the
// others): 64 samples a bit. Arithmetic coding could go further, and is
// refused as holding less than it claims; TIFF files hardly ever use it.
// libjpeg decodes a stream cut short as grey: the bound still asks the stored
// bytes to hold the whole image.
Codec codecOf(std::uint16_t compression, ImageDataType type) {
  switch (compression) {
    case COMPRESSION_NONE: return {1, true, {}};
    case COMPRESSION_PACKBITS: return {64, true, {}};  // two bytes repeat one byte 128 times
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return {kDeflateRatio, true, {}};
    case COMPRESSION_PIXARLOG: return {(kDeflateRatio * std::max<std::uint64_t>(getMemorySize(type), 1) + 1) / 2};
    case COMPRESSION_LZW: return {3641, true, {}};  // at most 4096 bytes for a code of at least 9 bits
    case COMPRESSION_ZSTD: return {32768, true, {}};
    case COMPRESSION_LZMA: return {8192, true, {}};
    case COMPRESSION_JPEG:
      if (type == ImageDataType::UInt8 || type == ImageDataType::Int8) return {512, true, {}};
      return {0, true, "JPEG, which holds 8-bit samples only"};
    case COMPRESSION_WEBP: return {0, true, "WebP, which holds colour images only"};
    default:
      if (!TIFFIsCODECConfigured(compression))
        return {0, true, "scheme " + std::to_string(compression) + ", which this reader cannot decode"};
      return {kRatioOfCodecsWithoutBound, false, {}};
  }
}

std::string announced(const DirectoryInfo& info, tdir_t directory, std::uint64_t voxelBytes) {
  return "directory " + std::to_string(directory) + " announces " + std::to_string(info.width) + " x " +
         std::to_string(info.height) + " pixels of " + std::to_string(voxelBytes) + " byte(s)";
}

std::string codecName(std::uint16_t compression) {
  const TIFFCodec* codec = TIFFFindCODEC(compression);
  return codec && codec->name ? codec->name : "scheme " + std::to_string(compression);
}

// The bytes its stored pieces hold in the file, counted up to `enough`.
std::uint64_t storedBytes(TIFF* tif, std::uint64_t fileSize, std::uint64_t enough) {
  const std::uint32_t pieces = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  std::uint64_t stored = 0;
  for (std::uint32_t k = 0; k < pieces && stored < enough; ++k) {
    const std::uint64_t offset = TIFFGetStrileOffset(tif, k);
    if (offset < fileSize) stored += std::min<std::uint64_t>(TIFFGetStrileByteCount(tif, k), fileSize - offset);
  }
  return stored;
}

// The bytes of the file that the current directory's data needs at the least.
// A header that announces more pixels than its strips can hold (a 150-byte
// file of 60000 x 60000 pixels) is refused here, before the image is
// allocated and zero-filled; so is a compression this reader does not
// decode, or not for this directory's samples. `ownSize`:
// the caller expects this very size, which a codec without a bound of its
// own may then hold in any number of bytes.
std::uint64_t leastStoredBytes(TIFF* tif, const DirectoryInfo& info, tdir_t directory, std::uint64_t fileSize,
                               bool ownSize) {
  const std::uint64_t voxelBytes = getMemorySize(info.type);
  if (voxelBytes == 0) return 0;  // refused before allocation by its type
  const Codec codec = codecOf(info.compression, info.type);
  if (codec.largestRatio == 0)
    fail(announced(info, directory, voxelBytes) + " compressed by " + codec.refusal +
         "; save it uncompressed or with Deflate, LZW, LZMA or ZSTD");
  const std::uint64_t sliceBytes = std::uint64_t{info.width} * info.height * voxelBytes;
  const std::uint64_t ratio = !codec.ownBound && ownSize ? sliceBytes : codec.largestRatio;
  const std::uint64_t least = (sliceBytes + ratio - 1) / std::max<std::uint64_t>(ratio, 1);
  const std::uint64_t stored = storedBytes(tif, fileSize, least);
  if (stored >= least) return least;
  if (codec.ownBound)
    fail(announced(info, directory, voxelBytes) + ", more than its " + std::to_string(stored) +
         " stored bytes can hold");
  fail(announced(info, directory, voxelBytes) + " in " + std::to_string(stored) + " stored bytes of " +
       codecName(info.compression) + ", more than this reader takes from them (at most " +
       std::to_string(codec.largestRatio) + " bytes a stored byte)");
}

std::uint64_t fileSizeOf(TIFF* tif) { return TIFFGetSizeProc(tif)(TIFFClientdata(tif)); }

}  // namespace

ImageDataType tiffVoxelType(int bitsPerSample, int sampleFormat) {
  const int sizeIndex = bitsPerSample == 8 ? 0 : bitsPerSample == 16 ? 1 : bitsPerSample == 32 ? 2
                        : bitsPerSample == 64 ? 3 : -1;
  if (sizeIndex < 0) return ImageDataType::Unsupported;
  switch (sampleFormat) {
    case SAMPLEFORMAT_UINT: return static_cast<ImageDataType>(4 + sizeIndex);
    case SAMPLEFORMAT_INT: return static_cast<ImageDataType>(sizeIndex);
    case SAMPLEFORMAT_IEEEFP:
      return sizeIndex == 2 ? ImageDataType::Float32
             : sizeIndex == 3 ? ImageDataType::Float64 : ImageDataType::Unsupported;
    default: return ImageDataType::Unsupported;
  }
}

void readHeader(TIFF* tif, std::vector<tdir_t>& directories, ImageDataType& type, std::uint64_t& sizeX,
                std::uint64_t& sizeY, std::uint64_t& sizeZ, double& pixelSizeX, double& pixelSizeY,
                const ExpectedImageSize& expected) {
  // The directory index is 32-bit here, so 65535 is a real count, not the old
  // failure value; only a file whose directory chain cannot be walked fails.
  const tdir_t count = TIFFNumberOfDirectories(tif);
  if (count == 0) fail("Failed to get number of directories");
  DirectoryInfo first;
  const std::uint64_t fileSize = fileSizeOf(tif);
  std::uint64_t leastBytes = 0;
  for (tdir_t i = 0; i < count; ++i) {
    if (count != 1 && !TIFFSetDirectory(tif, i)) fail("Failed to read directory " + std::to_string(i));
    const DirectoryInfo info = readDirectoryInfo(tif, i == 0 ? nullptr : &first);
    if (i == 0) {
      first = info;
      // A size other than the one expected is the first thing to say of the file.
      if (const std::string wrong = sizeMismatch(info.width, info.height, expected); !wrong.empty()) fail(wrong);
    }
    leastBytes += leastStoredBytes(tif, info, i, fileSize, expected.exact && expected.width > 0);
    directories.push_back(i);
  }
  if (directories.empty()) fail("No valid directory found");
  // Directories that share one strip would each claim the whole of it.
  if (leastBytes > fileSize)
    fail(std::to_string(count) + " directories of " + std::to_string(first.width) + " x " +
         std::to_string(first.height) + " pixels need at least " + std::to_string(leastBytes) +
         " bytes, more than the file's " + std::to_string(fileSize));
  type = first.type;
  sizeX = first.width;
  sizeY = first.height;
  sizeZ = directories.size();
  pixelSizeX = first.pixelSizeX;
  pixelSizeY = first.pixelSizeY;
}

void readImage(TIFF* tif, MemoryImage& image, const std::vector<tdir_t>& directories) {
  const std::uint64_t bytesPerVoxel = image.getBytesPerVoxel();
  for (std::size_t k = 0; k < directories.size(); ++k) {
    auto* p = static_cast<std::uint8_t*>(image.getRawDataPtr(k, 0));
    if (!TIFFSetDirectory(tif, directories[k]))
      fail("Failed to set current directory " + std::to_string(directories[k]));
    std::uint32_t rowsPerStrip = 0;
    if (!TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) || rowsPerStrip == 0)
      rowsPerStrip = static_cast<std::uint32_t>(image.sizeY);
    const std::uint64_t stripVoxels = image.sizeX * std::min<std::uint64_t>(rowsPerStrip, image.sizeY);
    std::uint64_t remaining = image.sizeX * image.sizeY;
    for (tstrip_t strip = 0; remaining > 0; ++strip) {
      const std::uint64_t n = std::min(stripVoxels, remaining);
      const auto bytes = static_cast<tmsize_t>(n * bytesPerVoxel);
      if (TIFFReadEncodedStrip(tif, strip, p, bytes) != bytes)
        fail("Failed to read image data" + takeTiffErrorNote());
      p += bytes;
      remaining -= n;
    }
  }
}

// A claim within its codec's bound may still be false: a stream that stops
// decoding after a few rows. A directory whose pixels claim more than this
// many times its stored bytes has its rows decoded into one row's buffer
// before the image is allocated, so that a small file costs no more than a
// few times its size. Tiled files are refused by the data pass; codecs
// without a bound of their own decode a strip at once, into a buffer of its
// whole size: they are held to their bound alone.
constexpr std::uint64_t kFewTimes = 4;

namespace {

void checkRowsDecode(TIFF* tif, const std::vector<tdir_t>& directories, ImageDataType type) {
  const std::uint64_t fileSize = fileSizeOf(tif);
  for (const tdir_t directory : directories) {
    if (!TIFFSetDirectory(tif, directory)) fail("Failed to read directory " + std::to_string(directory));
    std::uint32_t width = 0, height = 0;
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    const std::uint64_t rowBytes = TIFFScanlineSize64(tif);
    if (TIFFIsTiled(tif) || !codecOf(compression, type).ownBound ||
        rowBytes * height <= kFewTimes * storedBytes(tif, fileSize, std::numeric_limits<std::uint64_t>::max()))
      continue;
    std::vector<std::uint8_t> row(rowBytes);
    for (std::uint32_t y = 0; y < height; ++y)
      if (TIFFReadScanline(tif, row.data(), y, 0) != 1)
        fail("directory " + std::to_string(directory) + " announces " + std::to_string(width) + " x " +
             std::to_string(height) + " pixels, but its stored bytes decode to " + std::to_string(y) +
             " rows only" + takeTiffErrorNote());
  }
}

}  // namespace

}  // namespace kvr::image

MemoryImagePtr readFromTiffFile(const fs::path& path, int, int) { return readFromTiffFile(path, {}); }

MemoryImagePtr readFromTiffFile(const fs::path& path, const ExpectedImageSize& expected) {
  using namespace kvr::image;
  const std::string special = kvr::notARegularFile(path);  // a link that leads nowhere included
  if (!special.empty()) fail(notAnImageFile("Tiff image file", path, special));
  boost::system::error_code ec;
  const fs::file_type kind = fs::status(path, ec).type();
  if (kind == fs::file_not_found || kind == fs::status_error)
    fail("Tiff image file " + path.string() + " does not exist");
  takeTiffErrorText();
  const TiffHandle tif = openTiff(path, "r");
  if (!tif) {
    // libtiff's reason: "Not a TIFF or MDI file, ...", "Cannot read TIFF header".
    fail("Failed to open tiff image file for reading: " + path.string() + takeTiffErrorNote());
  }
  // Every fault of the content names the file: the caller may be reading
  // one of many (a beam map, a series, a viewer's folder).
  try {
    std::vector<tdir_t> directories;
    ImageDataType type = ImageDataType::Unsupported;
    std::uint64_t sizeX = 0, sizeY = 0, sizeZ = 0;
    double pixelSizeX = -1.0, pixelSizeY = -1.0;
    readHeader(tif.get(), directories, type, sizeX, sizeY, sizeZ, pixelSizeX, pixelSizeY, expected);
    if (type == ImageDataType::Unsupported) fail("Unsupported image data type");
    if (const std::string shortfall = memoryShortfall(imageBytes(type, sizeX, sizeY, sizeZ)); !shortfall.empty())
      fail(shortfall);
    // The caller's own image costs what it expects, whatever it holds.
    if (!(expected.exact && expected.width > 0)) checkRowsDecode(tif.get(), directories, type);
    MemoryImagePtr image = allocateMemoryImage(type, sizeX, sizeY, sizeZ);
    if (pixelSizeX > 0) {
      image->pixelSizeX = pixelSizeX;
      image->pixelSizeY = pixelSizeY;
    }
    readImage(tif.get(), *image, directories);
    return image;
  } catch (const std::bad_alloc&) {
    fail("Tiff image file " + path.string() + ": its image does not fit in the memory left to the program");
  } catch (const std::exception& e) {
    fail("Tiff image file " + path.string() + ": " + e.what());
  }
}
