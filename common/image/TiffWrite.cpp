#include "common/core/Errors.h"
#include "AtomicFile.h"
#include "ImageFileUtils.h"
#include "MadeFrom.h"
#include "common/core/Log.h"
#include "common/core/UserLocale.h"
#include "MemoryImageUtils.h"
#include "TiffDetail.h"

#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace fs = boost::filesystem;

const char* const TIFF_SOFTWARE_NAME = "Kelvara/Pelorix";

namespace kvr::image {

namespace {

// A write refused for want of room says so, as its own kind of error: the
// caller stops instead of failing the same way on every later image. A full
// disk is no fault of the program: no stack is logged, the caller reports it.
void throwIfNoRoom(const fs::path& path) {
  const int reported = takeTiffErrorCode();
  const int code = kvr::isNoRoomCode(reported) ? reported : errno;
  if (kvr::isNoRoomCode(code))
    KVR_THROW_SILENT(kvr::NoRoomError,
                     "writeToTiffFile: cannot write " + kvr::excerpt(path.string()) + ": " + std::strerror(code));
}

[[noreturn]] void failWrite(const std::string& what, const fs::path& path) {
  throwIfNoRoom(path);
  KVR_THROW(std::invalid_argument, what + " tiff image file " + kvr::excerpt(path.string()) + takeTiffErrorNote());
}

template <class... Values>
void setTag(TIFF* tif, ttag_t tag, const char* name, const fs::path& path, Values... values) {
  if (!TIFFSetField(tif, tag, values...)) failWrite(std::string("Failed to write ") + name + " to", path);
}

std::uint16_t sampleFormatOf(ImageDataType type) {
  if (type == ImageDataType::Float32 || type == ImageDataType::Float64) return SAMPLEFORMAT_IEEEFP;
  return static_cast<int>(type) <= static_cast<int>(ImageDataType::Int64) ? SAMPLEFORMAT_INT : SAMPLEFORMAT_UINT;
}

// Returns the rows per strip chosen by libtiff for this directory.
std::uint32_t setDirectoryTags(TIFF* tif, const MemoryImage& image, std::size_t z, const fs::path& path,
                               TiffDeflate deflate) {
  setTag(tif, TIFFTAG_SUBFILETYPE, "TIFFTAG_SUBFILETYPE", path, std::uint32_t{FILETYPE_PAGE});
  setTag(tif, TIFFTAG_IMAGEWIDTH, "TIFFTAG_IMAGEWIDTH", path, static_cast<std::uint32_t>(image.sizeX));
  setTag(tif, TIFFTAG_IMAGELENGTH, "TIFFTAG_IMAGELENGTH", path, static_cast<std::uint32_t>(image.sizeY));
  setTag(tif, TIFFTAG_SAMPLEFORMAT, "TIFFTAG_SAMPLEFORMAT", path, int{sampleFormatOf(image.type)});
  setTag(tif, TIFFTAG_BITSPERSAMPLE, "TIFFTAG_BITSPERSAMPLE", path, static_cast<int>(8 * image.getBytesPerVoxel()));
  setTag(tif, TIFFTAG_SAMPLESPERPIXEL, "TIFFTAG_SAMPLESPERPIXEL", path, 1);
  const std::uint32_t rowsPerStrip = TIFFDefaultStripSize(tif, 0);
  setTag(tif, TIFFTAG_ROWSPERSTRIP, "TIFFTAG_ROWSPERSTRIP", path, rowsPerStrip);
  setTag(tif, TIFFTAG_PHOTOMETRIC, "PHOTOMETRIC_MINISBLACK", path, int{PHOTOMETRIC_MINISBLACK});
  setTag(tif, TIFFTAG_ORIENTATION, "TIFFTAG_ORIENTATION", path, int{ORIENTATION_TOPLEFT});
  // The page fields are 16-bit: beyond 65535 slices they wrap, the directories do not.
  setTag(tif, TIFFTAG_PAGENUMBER, "TIFFTAG_PAGENUMBER", path, int{static_cast<std::uint16_t>(z)},
         int{static_cast<std::uint16_t>(image.sizeZ)});
  setTag(tif, TIFFTAG_COMPRESSION, "TIFFTAG_COMPRESSION", path, int{COMPRESSION_DEFLATE});
  if (deflate == TiffDeflate::stored) setTag(tif, TIFFTAG_ZIPQUALITY, "TIFFTAG_ZIPQUALITY", path, 0);
  return rowsPerStrip;
}

void setResolutionTags(TIFF* tif, const MemoryImage& image, const fs::path& path) {
  const float xPerCm = static_cast<float>(1.0 / (image.pixelSizeX * 100.0));
  const float yPerCm = static_cast<float>(1.0 / (image.pixelSizeY * 100.0));
  const bool written = TIFFSetField(tif, TIFFTAG_XRESOLUTION, double{xPerCm}) &&
                       TIFFSetField(tif, TIFFTAG_YRESOLUTION, double{yPerCm}) &&
                       TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, int{RESUNIT_CENTIMETER});
  if (!written) KVR_LOG(warning) << "Failed to write image resolution to tiff image file " << kvr::quotedPath(path);
}

void writeSlice(TIFF* tif, const MemoryImage& image, std::size_t z, const fs::path& path, TiffDeflate deflate) {
  // libtiff only alters the source of a strip when it byte-swaps, and new files
  // use the host's byte order, so the caller's voxels are encoded in place.
  auto* p = static_cast<std::uint8_t*>(const_cast<void*>(image.getRawDataPtr(z, 0)));
  const std::uint32_t rowsPerStrip = std::max<std::uint32_t>(setDirectoryTags(tif, image, z, path, deflate), 1);
  if (image.isCalibrated()) setResolutionTags(tif, image, path);
  const std::uint64_t bytesPerVoxel = image.getBytesPerVoxel();
  const std::uint64_t stripVoxels = image.sizeX * rowsPerStrip;
  std::uint64_t remaining = image.sizeX * image.sizeY;
  for (tstrip_t strip = 0; remaining > 0; ++strip) {
    const std::uint64_t n = std::min(stripVoxels, remaining);
    const auto bytes = static_cast<tmsize_t>(n * bytesPerVoxel);
    if (TIFFWriteEncodedStrip(tif, strip, p, bytes) != bytes) failWrite("Failed to write image data to", path);
    p += bytes;
    remaining -= n;
  }
  if (!TIFFWriteDirectory(tif)) failWrite("Failed to write directory to", path);
}

void checkTiffLimits(const MemoryImage& image, const fs::path& path) {
  constexpr std::uint64_t limit = std::numeric_limits<std::uint32_t>::max();
  if (image.sizeX > limit || image.sizeY > limit)
    KVR_THROW(std::invalid_argument,
              "writeToTiffFile: image of " + std::to_string(image.sizeX) + " x " + std::to_string(image.sizeY) +
                  " pixels exceeds the 32-bit size of a TIFF directory: " + kvr::excerpt(path.string()));
}

}  // namespace

bool needsBigTiff(std::uint64_t voxelBytes) { return voxelBytes > 2147483647u; }

// The file is built under a temporary name, through the descriptor that made
// it, and renamed into place once flushed and closed; messages name the file
// the caller asked for.
void writeTiff(const fs::path& path, const MemoryImage& image, bool bigTiff, TiffDeflate deflate,
               const std::string& description, const std::function<void(const FileIdentity&)>& beforeCommit) {
  checkTiffLimits(image, path);
  AtomicFile file(path, LinkAtTarget::replace);
  const int fd = file.descriptor("writeToTiffFile");
  takeTiffErrorCode();
  takeTiffErrorText();
  errno = 0;
  {
    const TiffHandle tif = openTiffOn(fd, path, bigTiff ? "w8" : "w");
    if (!tif) {
      // The system's reason (a folder gone, no permission) before anything else sets errno.
      const int code = errno;
      throwIfNoRoom(path);
      KVR_THROW(std::invalid_argument, "Failed to open tiff image file for writing: " + kvr::excerpt(path.string()) +
                                           (code != 0 ? std::string(": ") + std::strerror(code) : std::string()));
    }
    if (!TIFFSetField(tif.get(), TIFFTAG_SOFTWARE, TIFF_SOFTWARE_NAME))
      KVR_LOG(warning) << "Failed to write TIFFTAG_SOFTWARE to tiff image file " << kvr::quotedPath(path);
    // Set before the first directory is written: the mark is that directory's.
    if (!description.empty()) setTag(tif.get(), TIFFTAG_IMAGEDESCRIPTION, "TIFFTAG_IMAGEDESCRIPTION", path,
                                     description.c_str());
    for (std::size_t z = 0; z < image.sizeZ; ++z) writeSlice(tif.get(), image, z, path, deflate);
    if (!TIFFFlush(tif.get())) failWrite("Failed to flush data to", path);
  }
  if (beforeCommit) beforeCommit(FileIdentity::comingTo(path, fd));
  file.commit("writeToTiffFile");
}

}  // namespace kvr::image

void writeToTiffFile(const fs::path& path, const MemoryImage& image, TiffDeflate deflate,
                     const std::string& description,
                     const std::function<void(const kvr::FileIdentity&)>& beforeCommit) {
  using namespace kvr::image;
  // Path conversions follow the user's locale.
  kvr::installUserLocale();
  const std::uint64_t bytes = checkedByteSize("writeToTiffFile", image.type, image.sizeX, image.sizeY, image.sizeZ);
  writeTiff(path, image, needsBigTiff(bytes), deflate, description, beforeCommit);
}
