/*
 * Finds the size of image files from their headers and keeps a list of paths whose images are read
 * on demand. The extension picks the reader: getImageSize serves single paths, while ImageFileList
 * fetches the path through getPath and also takes raw files, whose dimensions come from its raw
 * member. The TIFF and EDF size functions refuse missing and non-regular paths before they open
 * anything. They report failures by exception, whereas a bad index or an unsupported extension in
 * the list is logged and gives an empty result.
 */
#include "common/core/Errors.h"
#include "ImageFileDetail.h"
#include "ImageFileUtils.h"
#include "common/core/Log.h"
#include "common/core/RegularFile.h"
#include "TiffDetail.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace {

// The header of a TIFF file that is there and regular, held to `expected`;
// a fault of the header named after the file when `named`.
ImageHeader headerOfTiff(const fs::path& path, const ExpectedImageSize& expected, bool named) {
  using namespace kvr::image;
  // Called for its effect, the result is dropped: error text left from earlier work must not end
  // up in the note about this file.
  takeTiffErrorText();
  // In libtiff's mode string r opens for reading and m turns memory mapping off.
  const TiffHandle tif = openTiff(path, "rm");
  if (!tif)
    KVR_THROW_SILENT(std::invalid_argument,
                     "Failed to open tiff image file for reading " + kvr::excerpt(path.string()) + takeTiffErrorNote());
  // readHeader fills directories, type and sizeZ as well, but only the sizes and pixel sizes in
  // header reach the caller.
  std::vector<tdir_t> directories;
  ImageDataType type = ImageDataType::Unsupported;
  std::uint64_t sizeZ = 0;
  ImageHeader header;
  try {
    readHeader(tif.get(), directories, type, header.sizeX, header.sizeY, sizeZ, header.pixelSizeX, header.pixelSizeY,
               expected);
  } catch (const std::exception& e) {
    // Without the name the original exception goes on with its own type; with it, any standard
    // exception becomes an invalid_argument that starts with the path.
    if (!named) throw;
    KVR_THROW_SILENT(std::invalid_argument, "Tiff image file " + kvr::excerpt(path.string()) + ": " + e.what());
  }
  return header;
}

}  // namespace

ImageHeader tiffHeader(const fs::path& path, const ExpectedImageSize& expected) {
  using namespace kvr::image;
  // As readFromTiffFile says it: a link that leads nowhere for what it is.
  if (const std::string special = kvr::notARegularFile(path); !special.empty())
    KVR_THROW_SILENT(std::invalid_argument, notAnImageFile("Tiff image file", path, special));
  if (pathMissing(path)) KVR_THROW_SILENT(std::invalid_argument, "Tiff image file " + kvr::excerpt(path.string()) + " does not exist");
  return headerOfTiff(path, expected, true);
}

TiffHeader tiffHeader(const fs::path& path) {
  using namespace kvr::image;
  // The missing test comes first here, the other way round than in the overload above, so a path
  // that both tests would refuse is reported as not existing.
  if (pathMissing(path))
    KVR_THROW_SILENT(std::invalid_argument, "Tiff image file " + kvr::excerpt(path.string()) + " does not exist");
  // A pipe at an image's name would hold the open for ever (a folder's
  // listing, a record's check); a device would never end.
  if (const std::string special = kvr::notARegularFile(path); !special.empty())
    KVR_THROW_SILENT(std::invalid_argument, notAnImageFile("Tiff image file", path, special));
  // Nothing is expected of the size, and faults of the header pass on without the file's name.
  return headerOfTiff(path, {}, false);
}

namespace {

void tiffImageSize(const fs::path& path, int& width, int& height) {
  // The header is complete before either output is written, so both keep their values when it
  // throws.
  const TiffHeader header = tiffHeader(path);
  width = static_cast<int>(header.sizeX);
  height = static_cast<int>(header.sizeY);
}

void edfImageSize(const fs::path& path, int& width, int& height) {
  using namespace kvr::image;
  const std::string name = path.string();
  if (pathMissing(path)) KVR_THROW_SILENT(std::invalid_argument, "EDF image file " + kvr::excerpt(name) + " does not exist");
  if (const std::string special = kvr::notARegularFile(path); !special.empty())
    KVR_THROW_SILENT(std::invalid_argument, notAnImageFile("EDF image file", path, special));
  std::ifstream in(path.native(), std::ios::binary);
  if (!in) KVR_THROW_SILENT(std::invalid_argument, "Failed to open for read edf image file " + kvr::excerpt(name));
  std::uint64_t sizeX = 0, sizeY = 0;
  std::string fault;
  // Needs at most the first 1024 bytes of the file, never the pixels. The two failing cases throw,
  // so neither falls through into the next.
  switch (readEdfSize(readEdfHeaderText(in), sizeX, sizeY, &fault)) {
    case EdfSizeStatus::MissingKey: KVR_THROW_SILENT(std::invalid_argument, edfSizeRefusal(name, ""));
    case EdfSizeStatus::BadValue: KVR_THROW(std::invalid_argument, edfSizeRefusal(name, fault));
    case EdfSizeStatus::Ok: break;
  }
  // The casts lose nothing, as readEdfSize accepts at most 2147483647 for each side.
  width = static_cast<int>(sizeX);
  height = static_cast<int>(sizeY);
}

}  // namespace

// Letter case is ignored and .tiff is accepted, so IMG.TIF works here; readImage and header
// compare with .edf, .tif and .raw exactly.
void getImageSize(const fs::path& path, int& width, int& height) {
  const std::string extension = path.extension().string();
  if (boost::iequals(extension, ".tif") || boost::iequals(extension, ".tiff"))
    tiffImageSize(path, width, height);
  else if (boost::iequals(extension, ".edf"))
    edfImageSize(path, width, height);
  else
    KVR_THROW(std::invalid_argument, "Unsupported file type: " + kvr::excerpt(path.string()));
}

namespace kvr::image {

// Every ASCII digit of the whole path, read as one decimal number modulo 2^32.
std::int32_t imagePathSortKey(const fs::path& path) {
  const std::string text = path.string();
  std::uint32_t weight = 1;
  std::uint32_t sum = 0;
  // Runs from the last digit to the first with a weight of 1, 10, 100 and so on, skipping
  // everything else. Digits of folders count too: run2/img_015.tif gives 5 + 10 + 0 + 2000 = 2015.
  // A path without digits gives 0.
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    if (*it < '0' || *it > '9') continue;
    sum += weight * static_cast<std::uint32_t>(*it - '0');
    weight *= 10;
  }
  // Unsigned arithmetic makes the wrap well defined, but sums from 2^31 on turn negative:
  // 3000000000 becomes -1294967296 and sorts before 1.
  return static_cast<std::int32_t>(sum);
}

}  // namespace kvr::image

bool compareImagePaths(const fs::path& a, const fs::path& b) {
  return kvr::image::imagePathSortKey(a) < kvr::image::imagePathSortKey(b);
}

// Nothing is checked and duplicates are kept; a path that cannot be used shows up only when its
// image or header is asked for.
void ImageFileList::addPath(const fs::path& path) { paths.push_back(path); }

std::size_t ImageFileList::size() const { return paths.size(); }

fs::path ImageFileList::getPath(std::size_t index) const {
  if (index < paths.size()) return paths[index];
  KVR_LOG(error) << "Trying to get an image with index " + std::to_string(index) +
                        " while the number of images is " + std::to_string(paths.size());
  // The empty path has no extension, so readImage and header log a second error for it and return
  // their own empty results.
  return {};
}

MemoryImagePtr ImageFileList::readImage(std::size_t index) const {
  const fs::path path = getPath(index);
  const fs::path extension = path.extension();
  if (extension == ".edf") return readFromEdfFile(path, expected);
  if (extension == ".tif") return readFromTiffFile(path, expected);
  // A raw file brings no description of itself, so without positive dimensions in the list it
  // counts as unsupported. The pixel sizes are added after reading for the same reason.
  if (extension == ".raw" && raw.width > 0 && raw.height > 0) {
    MemoryImagePtr image = readFromRawFile(path, ImageDataType::Float32, raw.width, raw.height, 1, 0, 1);
    image->pixelSizeX = raw.pixelSizeX;
    image->pixelSizeY = raw.pixelSizeY;
    return image;
  }
  KVR_LOG(error) << "Unsupported image file extension for file path " << kvr::quotedPath(path);
  return {};
}

std::optional<ImageHeader> ImageFileList::header(std::size_t index) const {
  const fs::path path = getPath(index);
  const fs::path extension = path.extension();
  if (extension == ".edf") return edfHeader(path, expected);
  if (extension == ".tif") return tiffHeader(path, expected);
  if (extension == ".raw" && raw.width > 0 && raw.height > 0) {
    const std::uint64_t bytes = raw.width * raw.height * sizeof(float);
    boost::system::error_code error;
    // file_size sets error before the right side of || reads it, so a file that cannot be examined
    // is refused like one of the wrong length. A 512 x 512 image must have exactly 512 * 512 * 4 =
    // 1048576 bytes.
    if (fs::file_size(path, error) != bytes || error)
      KVR_THROW(std::invalid_argument, "Raw image file " + kvr::excerpt(path.string()) + " does not hold the " +
                                           std::to_string(raw.width) + " x " + std::to_string(raw.height) +
                                           " float32 values of its series");
    return ImageHeader{raw.width, raw.height, raw.pixelSizeX, raw.pixelSizeY};
  }
  KVR_LOG(error) << "Unsupported image file extension for file path " << kvr::quotedPath(path);
  return std::nullopt;
}

// Paths with equal keys, such as a1.tif and b1.tif, may end up in any order among themselves,
// since std::sort is not stable.
void ImageFileList::sort() { std::sort(paths.begin(), paths.end(), compareImagePaths); }
