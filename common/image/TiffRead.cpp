#include "common/core/Errors.h"
#include "ImageFileDetail.h"
#include "ImageFileUtils.h"
#include "common/core/Log.h"
#include "common/core/RegularFile.h"
#include "TiffDetail.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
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
    KVR_LOG(info) << "[TIFF] : No pixel resolution found";
  }
}

// Checks run in the order of the tags, so the first mismatch of a directory
// with directory 0 (`first`, null for directory 0 itself) is the one reported.
DirectoryInfo readDirectoryInfo(TIFF* tif, const DirectoryInfo* first) {
  DirectoryInfo info;
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  if (TIFFGetField(tif, TIFFTAG_ORIENTATION, &orientation) && orientation != ORIENTATION_TOPLEFT)
    fail("[TIFF] : Unsupported orientation");
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &info.width)) fail("[TIFF] : can't read TIFFTAG_IMAGEWIDTH");
  if (!TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &info.height)) fail("[TIFF] : can't read TIFFTAG_IMAGELENGTH");
  if (first && (info.width != first->width || info.height != first->height))
    fail("[TIFF] : unconstant image size across directories");
  std::uint16_t samplesPerPixel = 1;
  if (TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel) && samplesPerPixel != 1)
    fail("[TIFF] : unsupported samples per pixels");
  readCalibration(tif, info);
  if (first && (info.pixelSizeX != first->pixelSizeX || info.pixelSizeY != first->pixelSizeY))
    fail("[TIFF] : unconstant image calibration across directories");
  std::uint16_t bitsPerSample = 1;
  std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
  TIFFGetField(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
  info.type = tiffVoxelType(bitsPerSample, sampleFormat);
  if (first && info.type != first->type) fail("[TIFF] : unconstant image data type across directories");
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &info.compression);
  return info;
}

// What the reader knows of a compression: the most bytes its decoder can make
// of one stored byte, or why the reader does not take it. Every accepted
// codec is held to a bound, so that the stored bytes bound the image before
// it is allocated; without one, any header's claim could come true.
struct Codec {
  std::uint64_t largestRatio = 0;  // 0: refused, for `refusal`
  std::string refusal;
};

// LZMA: a repeat of the longest match (273 bytes) takes 14 binary decisions,
// each at least 0.022 bits with 11-bit probabilities moved by 1/32 (the most
// likely bit's probability stops at 2017/2048): at most about 7100 bytes a
// byte; a long run of zeros reaches 6830.
// JPEG: a Huffman-coded stream spends at least one bit on each 8 x 8 block of
// a component (its DC scan; a progressive scan's end-of-band run may cover the
// others): 64 samples a bit. Arithmetic coding could go further, and is
// refused as holding less than it claims; TIFF files hardly ever use it.
// libjpeg decodes a stream cut short as grey: the bound still asks the stored
// bytes to hold the whole image.
// Codecs whose output has no bound of their own (LERC stores a constant tile
// in a few bytes) are held to this one.
constexpr std::uint64_t kRatioOfCodecsWithoutBound = std::uint64_t{1} << 16;

Codec codecOf(std::uint16_t compression, ImageDataType type) {
  switch (compression) {
    case COMPRESSION_NONE: return {1, {}};
    case COMPRESSION_PACKBITS: return {64, {}};  // two bytes repeat one byte 128 times
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return {1032, {}};  // a 258-byte match in two bits
    case COMPRESSION_LZW: return {3641, {}};      // at most 4096 bytes for a code of at least 9 bits
    case COMPRESSION_ZSTD: return {32768, {}};    // a 4-byte block repeats one byte over 128 KiB
    case COMPRESSION_LZMA: return {8192, {}};
    case COMPRESSION_JPEG:
      if (type == ImageDataType::UInt8 || type == ImageDataType::Int8) return {512, {}};
      return {0, "JPEG, which holds 8-bit samples only"};
    case COMPRESSION_WEBP: return {0, "WebP, which holds colour images only"};
    default:
      if (!TIFFIsCODECConfigured(compression))
        return {0, "scheme " + std::to_string(compression) + ", which this reader cannot decode"};
      // LERC, PixarLog, SGILog and the like: a constant image may take a few
      // bytes at any size, but images of measured data stay far below this.
      return {kRatioOfCodecsWithoutBound, {}};
  }
}

std::string announced(const DirectoryInfo& info, tdir_t directory, std::uint64_t voxelBytes) {
  return "[TIFF] : directory " + std::to_string(directory) + " announces " + std::to_string(info.width) + " x " +
         std::to_string(info.height) + " pixels of " + std::to_string(voxelBytes) + " byte(s)";
}

// The bytes of the file that the current directory's data needs at the least.
// A header that announces more pixels than its strips can hold (a 150-byte
// file of 60000 x 60000 pixels) is refused here, before the image is
// allocated and zero-filled; so is a compression whose decoder has no bound
// of its ratio, or that cannot decode this directory's samples.
std::uint64_t leastStoredBytes(TIFF* tif, const DirectoryInfo& info, tdir_t directory, std::uint64_t fileSize) {
  const std::uint64_t voxelBytes = getMemorySize(info.type);
  if (voxelBytes == 0) return 0;  // refused before allocation by its type
  const Codec codec = codecOf(info.compression, info.type);
  if (codec.largestRatio == 0)
    fail(announced(info, directory, voxelBytes) + " compressed by " + codec.refusal +
         "; save it uncompressed or with Deflate, LZW, LZMA or ZSTD");
  const std::uint32_t pieces = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  const std::uint64_t sliceBytes = std::uint64_t{info.width} * info.height * voxelBytes;
  const std::uint64_t least = (sliceBytes + codec.largestRatio - 1) / codec.largestRatio;
  std::uint64_t stored = 0;
  for (std::uint32_t k = 0; k < pieces && stored < least; ++k) {
    const std::uint64_t offset = TIFFGetStrileOffset(tif, k);
    if (offset < fileSize) stored += std::min<std::uint64_t>(TIFFGetStrileByteCount(tif, k), fileSize - offset);
  }
  if (stored < least)
    fail(announced(info, directory, voxelBytes) + ", more than its " + std::to_string(stored) +
         " stored bytes can hold");
  return least;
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
                std::uint64_t& sizeY, std::uint64_t& sizeZ, double& pixelSizeX, double& pixelSizeY) {
  // The directory index is 32-bit here, so 65535 is a real count, not the old
  // failure value; only a file whose directory chain cannot be walked fails.
  const tdir_t count = TIFFNumberOfDirectories(tif);
  if (count == 0) fail("[TIFF] : Failed to get number of directories");
  DirectoryInfo first;
  const std::uint64_t fileSize = fileSizeOf(tif);
  std::uint64_t leastBytes = 0;
  for (tdir_t i = 0; i < count; ++i) {
    if (count != 1 && !TIFFSetDirectory(tif, i)) fail("[TIFF] : Failed to read directory " + std::to_string(i));
    const DirectoryInfo info = readDirectoryInfo(tif, i == 0 ? nullptr : &first);
    if (i == 0) first = info;
    leastBytes += leastStoredBytes(tif, info, i, fileSize);
    directories.push_back(i);
  }
  if (directories.empty()) fail("[TIFF] : No valid directory found");
  // Directories that share one strip would each claim the whole of it.
  if (leastBytes > fileSize)
    fail("[TIFF] : " + std::to_string(count) + " directories of " + std::to_string(first.width) + " x " +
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
      fail("[TIFF] : Failed to set current directory " + std::to_string(directories[k]));
    std::uint32_t rowsPerStrip = 0;
    if (!TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) || rowsPerStrip == 0)
      rowsPerStrip = static_cast<std::uint32_t>(image.sizeY);
    const std::uint64_t stripVoxels = image.sizeX * std::min<std::uint64_t>(rowsPerStrip, image.sizeY);
    std::uint64_t remaining = image.sizeX * image.sizeY;
    for (tstrip_t strip = 0; remaining > 0; ++strip) {
      const std::uint64_t n = std::min(stripVoxels, remaining);
      const auto bytes = static_cast<tmsize_t>(n * bytesPerVoxel);
      if (TIFFReadEncodedStrip(tif, strip, p, bytes) != bytes) fail("[TIFF] : Failed to read image data");
      p += bytes;
      remaining -= n;
    }
  }
}

}  // namespace kvr::image

MemoryImagePtr readFromTiffFile(const fs::path& path, int, int) {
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
    const std::string reason = takeTiffErrorText();
    fail("Failed to open tiff image file for reading: " + path.string() + (reason.empty() ? "" : " (" + reason + ")"));
  }
  // Every fault of the content names the file: the caller may be reading
  // one of many (a beam map, a series, a viewer's folder).
  try {
    std::vector<tdir_t> directories;
    ImageDataType type = ImageDataType::Unsupported;
    std::uint64_t sizeX = 0, sizeY = 0, sizeZ = 0;
    double pixelSizeX = -1.0, pixelSizeY = -1.0;
    readHeader(tif.get(), directories, type, sizeX, sizeY, sizeZ, pixelSizeX, pixelSizeY);
    if (type == ImageDataType::Unsupported) fail("Unsupported image data type");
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
