#pragma once
// Image files of the common library: TIFF (one directory per z slice), EDF
// (1024-byte text header and float32 values) and headerless raw volumes, plus
// the header-only size probe and ordered lists of image files.
//
// Failures are exceptions in the system's error convention (Errors.h); every
// call opens and closes its own file, so calls on different files may run on
// several threads at once. Writers build a file under a temporary name and
// rename it into place once complete (AtomicFile.h): a failed write leaves the
// previous file untouched and no partial one.

#include "MemoryImage.h"

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kvr {
struct FileIdentity;
}

// Software name recorded in the first directory of every TIFF file written.
extern const char* const TIFF_SOFTWARE_NAME;

// What a caller knows of the size an image file must have: exactly this size
// (the images of one series), or at most this size (a map resampled onto the
// detector). A header of another size is refused, naming the file, the size
// found and the size expected, before anything is allocated. `note` says
// where the size comes from. 0 x 0: any size.
struct ExpectedImageSize {
  std::uint64_t width = 0, height = 0;
  bool exact = true;
  std::string note;
};

// ---- TIFF ----

// Reads every directory of a single-channel TIFF file as one z slice, in
// strips or in tiles. All directories must share size, voxel type and
// calibration. The two integers take no part in reading (callers pass -1,
// -1). Before the pixels are allocated the header is held to the size
// expected, to what the file's stored bytes can hold once decoded, and to the
// memory the process has left. The file is read, not mapped: a mapping would
// take the file's size from an address-space limit before any pixel.
MemoryImagePtr readFromTiffFile(const boost::filesystem::path& path, int, int);
MemoryImagePtr readFromTiffFile(const boost::filesystem::path& path, const ExpectedImageSize& expected);

// The compressions the TIFF reader decodes for samples of `type`, each with the
// most bytes it takes from one stored byte: a header claiming more is refused
// before anything is allocated. `ownBound` is false for codecs without a bound
// of their own (LERC), held to Deflate's where no image size is expected.
struct TiffCodecBound {
  std::uint16_t compression;
  std::string name;
  std::uint64_t largestRatio;
  bool ownBound;
};
std::vector<TiffCodecBound> tiffCodecBounds(ImageDataType type);

// How hard Deflate works: libtiff's default level, or stored blocks only
// (level 0: a valid Deflate file as large as its pixels, written at the speed
// of a copy) for files rewritten often, whose noisy floats compress little.
enum class TiffDeflate { standard, stored };

// Writes one Deflate-compressed directory per z slice; BigTIFF when the voxel
// bytes exceed 2147483647. Calibrated images record pixels per centimetre.
// A `description`, when given, is the first directory's image description
// (a run's mark, kvr::ImageMark); the file is otherwise the same.
// `beforeCommit`, when given, is handed the file written whole just before
// it takes its name (kvr::FileIdentity::comingTo): a record that must vouch
// for whatever the name holds lists it then. What it throws leaves the name
// as it was and passes on.
void writeToTiffFile(const boost::filesystem::path& path, const MemoryImage& image,
                     TiffDeflate deflate = TiffDeflate::standard, const std::string& description = {},
                     const std::function<void(const kvr::FileIdentity&)>& beforeCommit = {});

// ---- EDF ----

// Reads a 1024-byte-header EDF file ("Dim_1 = ", "Dim_2 = ", "optic_used = "
// values, each ended by " ;") into a Float32 image of one slice. The pixel size
// is optic_used unchanged when it is a positive finite number, else -1.
MemoryImagePtr readFromEdfFile(const boost::filesystem::path& path, const ExpectedImageSize& expected = {});

// A self-contained EDF record with a lenient key = value ; header parser. It
// reports unreadable files on the standard error stream instead of throwing;
// only sizes that are not 32-bit integers throw (std::invalid_argument "invalid
// stoi argument", std::out_of_range "stoi argument out of range").
class EdfImage {
public:
  std::vector<float> data;  // row after row: index x + y * width
  int width = 0;
  int height = 0;
  double pixelSizeX = 0.001;
  double pixelSizeY = 0.001;

  EdfImage() = default;
  explicit EdfImage(const std::string& path);

  void read(std::string path);
  // Fixed 1024-byte header, then float32 values with negatives written as 0.
  // Throws std::runtime_error when the file cannot be written completely.
  void write(std::string path);

  int getWidth() const { return width; }
  int getHeight() const { return height; }
  float getPixelSizeX() const { return static_cast<float>(pixelSizeX); }
  float getPixelSizeY() const { return static_cast<float>(pixelSizeY); }

private:
  void readValues(const std::string& path, int newWidth, int newHeight);
};

// ---- Raw volumes: base + "_" + X + "x" + Y + "x" + Z + ".raw", no header ----

// Slices firstSlice .. firstSlice + sliceCount - 1 of a raw volume of the given
// type and sizes; sliceCount -1 reads up to the last slice.
MemoryImagePtr readFromRawFile(const boost::filesystem::path& path, const ImageDataType& type,
                               std::uint64_t sizeX, std::uint64_t sizeY, std::uint64_t sizeZ,
                               std::uint64_t firstSlice, std::int32_t sliceCount);

// Writes the image into the file named after its own sizes, sliceOffset slices
// into the file. Offset 0 replaces the file whole; a non-zero offset writes in
// place and keeps what the file already holds, so a volume can be written slab
// by slab into a file made by createRawFile.
void writeToRawFile(const std::string& base, const MemoryImage& image, std::uint64_t sliceOffset);

// Creates a zero-filled raw file of the volume's full size.
void createRawFile(const std::string& base, std::int64_t bytesPerVoxel, std::int64_t sizeX, std::int64_t sizeY,
                   std::int64_t sizeZ);

// ---- Size probing and ordered file lists ----

// Width and height from the header of a .tif/.tiff or .edf file (extension in
// any letter case), without reading the pixels.
void getImageSize(const boost::filesystem::path& path, int& width, int& height);

// Width, height and pixel size in metres (-1 when uncalibrated) from the header
// of an image file, without reading the pixels.
struct ImageHeader {
  std::uint64_t sizeX = 0, sizeY = 0;
  double pixelSizeX = -1.0, pixelSizeY = -1.0;
};
using TiffHeader = ImageHeader;
TiffHeader tiffHeader(const boost::filesystem::path& path);
// The same held to `expected` as the readers hold it, every fault naming the
// file: what a reader of the whole image would refuse for its header is
// refused before a pixel is read.
ImageHeader tiffHeader(const boost::filesystem::path& path, const ExpectedImageSize& expected);
ImageHeader edfHeader(const boost::filesystem::path& path, const ExpectedImageSize& expected);

// True when the number made of all the digits of a's path (modulo 2^32, as a
// signed 32-bit value) is less than b's. Not a natural sort: digits of folder
// names count too, and scan2/proj_0010.tif has the key 20010.
bool compareImagePaths(const boost::filesystem::path& a, const boost::filesystem::path& b);

// An ordered list of image files read one at a time: ".edf", ".tif", and
// ".raw" files once `raw` gives their size.
class ImageFileList {
public:
  // Headerless ".raw" entries hold one float32 slice each and carry neither
  // size nor calibration: the list gives them. A width of 0 leaves them
  // unread.
  struct RawSlice {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    double pixelSizeX = -1.0;
    double pixelSizeY = -1.0;
  };

  std::vector<boost::filesystem::path> paths;
  RawSlice raw;
  // The size every TIFF and EDF image of the list must have.
  ExpectedImageSize expected;

  void addPath(const boost::filesystem::path& path);
  std::size_t size() const;
  // An empty path, and an error log line, when the index is out of range.
  boost::filesystem::path getPath(std::size_t index) const;
  // An empty pointer when the index is out of range or the extension unknown
  // (".raw" without a size). A ".raw" file of another size throws.
  MemoryImagePtr readImage(std::size_t index) const;
  // What readImage would give of the image's size and calibration, from its
  // header alone (a ".raw" file: from its size); empty where readImage gives
  // nothing, and the refusals of readImage for what its header tells.
  std::optional<ImageHeader> header(std::size_t index) const;
  // Ascending order of compareImagePaths; not stable.
  void sort();
};

namespace kvr::image {

// True when an image of that many voxel bytes must be written as BigTIFF.
bool needsBigTiff(std::uint64_t voxelBytes);

// The sort key of compareImagePaths.
std::int32_t imagePathSortKey(const boost::filesystem::path& path);

// base + "_" + X + "x" + Y + "x" + Z + ".raw", numbers in plain decimal.
std::string rawFileName(const std::string& base, std::uint64_t sizeX, std::uint64_t sizeY, std::uint64_t sizeZ);

}  // namespace kvr::image
