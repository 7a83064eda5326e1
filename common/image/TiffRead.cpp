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

std::string announced(const DirectoryInfo& info, tdir_t directory, std::uint64_t voxelBytes) {
  return "directory " + std::to_string(directory) + " announces " + std::to_string(info.width) + " x " +
         std::to_string(info.height) + " pixels of " + std::to_string(voxelBytes) + " byte(s)";
}

std::string codecName(std::uint16_t compression) {
  const TIFFCodec* codec = TIFFFindCODEC(compression);
  return codec && codec->name ? codec->name : "scheme " + std::to_string(compression);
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
  const TiffCodec codec = tiffCodec(info.compression, info.type);
  if (codec.largestRatio == 0)
    fail(announced(info, directory, voxelBytes) + " compressed by " + codec.refusal +
         "; save it uncompressed or with Deflate, LZW, LZMA or ZSTD");
  const std::uint64_t decoded = claimedBytes(tif, info.width, info.height, info.type);
  const std::uint64_t ratio = !codec.ownBound && ownSize ? decoded : codec.largestRatio;
  const std::uint64_t divisor = std::max<std::uint64_t>(ratio, 1);
  const std::uint64_t least = decoded / divisor + (decoded % divisor != 0);
  const std::uint64_t stored = storedBytes(tif, fileSize, least);
  if (stored >= least) return least;
  if (codec.ownBound)
    fail(announced(info, directory, voxelBytes) + ", more than its " + std::to_string(stored) +
         " stored bytes can hold");
  fail(announced(info, directory, voxelBytes) + " in " + std::to_string(stored) + " stored bytes of " +
       codecName(info.compression) + ", more than this reader takes from them (at most " +
       std::to_string(codec.largestRatio) + " bytes a stored byte)");
}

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
  const std::uint64_t fileSize = tiffFileSize(tif);
  std::uint64_t leastBytes = 0;
  for (tdir_t i = 0; i < count; ++i) {
    if (count != 1 && !TIFFSetDirectory(tif, i))
      fail("Failed to read directory " + std::to_string(i) + takeTiffErrorNote());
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

}  // namespace kvr::image

MemoryImagePtr readFromTiffFile(const fs::path& path, int, int) { return readFromTiffFile(path, {}); }

MemoryImagePtr readFromTiffFile(const fs::path& path, const ExpectedImageSize& expected) {
  using namespace kvr::image;
  const std::string special = kvr::notARegularFile(path);  // a link that leads nowhere included
  if (!special.empty()) fail(notAnImageFile("Tiff image file", path, special));
  boost::system::error_code ec;
  const fs::file_type kind = fs::status(path, ec).type();
  if (kind == fs::file_not_found || kind == fs::status_error)
    fail("Tiff image file " + kvr::excerpt(path.string()) + " does not exist");
  takeTiffErrorText();
  const TiffHandle tif = openTiff(path, "rm");
  if (!tif) {
    // libtiff's reason: "Not a TIFF or MDI file, ...", "Cannot read TIFF header".
    fail("Failed to open tiff image file for reading: " + kvr::excerpt(path.string()) + takeTiffErrorNote());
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
    // A tiled image is read through one tile's buffer besides itself.
    const std::uint64_t bytes = imageBytes(type, sizeX, sizeY, sizeZ);
    if (const std::string shortfall = memoryShortfall(bytes + decodedPieceBytes(tif.get())); !shortfall.empty())
      fail(shortfall);
    // The caller's own image costs what it expects, whatever it holds.
    if (!(expected.exact && expected.width > 0)) checkPiecesDecode(tif.get(), directories, type);
    MemoryImagePtr image = allocateMemoryImage(type, sizeX, sizeY, sizeZ);
    if (pixelSizeX > 0) {
      image->pixelSizeX = pixelSizeX;
      image->pixelSizeY = pixelSizeY;
    }
    readImage(tif.get(), *image, directories);
    return image;
  } catch (const std::bad_alloc&) {
    fail("Tiff image file " + kvr::excerpt(path.string()) +
         ": its image does not fit in the memory left to the program");
  } catch (const std::exception& e) {
    fail("Tiff image file " + kvr::excerpt(path.string()) + ": " + e.what());
  }
}
