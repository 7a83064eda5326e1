#pragma once
// Internal pieces of the TIFF reader and writer shared with the size probe.

#include "ImageFileUtils.h"
#include "MemoryImage.h"

#include <boost/filesystem/path.hpp>
#include <tiffio.h>

#include <memory>
#include <string>
#include <vector>

namespace kvr::image {

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
// Closes the file on every path out of a reader or writer.
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// libtiff takes the path's bytes as they are: on this platform the native
// narrow form is the UTF-8 file name. The handle reports libtiff's warnings
// and errors through the log, never on standard error.
TiffHandle openTiff(const boost::filesystem::path& path, const char* mode);
// The same on a copy of the open descriptor `fd` (the caller keeps its own):
// the writer's way into the file it made, whatever stands at its name since.
// `name` serves the messages; null when the file cannot be taken, with
// errno saying why.
TiffHandle openTiffOn(int fd, const boost::filesystem::path& name, const char* mode);

// Why the directories of the TIFF file open at `fd` claim more memory for
// their entries' values than `bound` bytes, which libtiff would read whole as
// it opens each directory: "its directory 0 claims 2496000064 bytes (its strip
// offsets hold 156000000 values), more than ..."; "" when they fit, when the
// file is no TIFF (libtiff says so) or `bound` is 0. Reads the entries'
// counts only.
std::string directoryClaimFault(int fd, std::uint64_t bound);

// The log lines of libtiff's messages: "[TIFF] text (file)", without the
// libtiff function that raised them, at debug severity: what failed is said
// by the message of ours that follows. The note that a file uses the legacy
// Deflate codec identifier is not logged (the writer chose that code). file
// may be null.
void logTiffWarning(const std::string& text, const char* file);
void logTiffError(const std::string& text, const char* file);

// The system error code (errno) that stood when libtiff last reported an
// error on this thread, then 0 again; 0 when it reported none since.
int takeTiffErrorCode();
// The text of libtiff's first error on this thread since the last take
// (without its module), then empty again; empty when it reported none since.
std::string takeTiffErrorText();
// The same text for the end of a message of ours: " (text)", cut to about
// 100 characters; empty when libtiff reported no error. An allocation that a
// reading handle's bound refused is said in our words instead: ": its
// directory claims N bytes at once (the arrays of its strips or tiles), ...".
std::string takeTiffErrorNote();

// Header pass: validates every directory and fills `directories` (expected
// empty) with the accepted directory numbers, in order. Pixel sizes are in
// metres, or -1.0 for both when uncalibrated. A size other than `expected`
// is refused before the stored bytes are weighed against the size claimed.
void readHeader(TIFF* tif, std::vector<tdir_t>& directories, ImageDataType& type, std::uint64_t& sizeX,
                std::uint64_t& sizeY, std::uint64_t& sizeZ, double& pixelSizeX, double& pixelSizeY,
                const ExpectedImageSize& expected = {});

// Data pass: slice k of the image from directory directories[k], strip by
// strip or tile by tile.
void readImage(TIFF* tif, MemoryImage& image, const std::vector<tdir_t>& directories);

// What the reader knows of a compression: the most bytes its decoder can make
// of one stored byte, or why the reader does not take it. Every accepted
// codec is held to a bound, so that the stored bytes bound the image before
// it is allocated; without one, any header's claim could come true.
struct TiffCodec {
  std::uint64_t largestRatio = 0;  // 0: refused, for `refusal`
  bool ownBound = true;            // false: the reader's bound, not the codec's
  std::string refusal = {};
};
TiffCodec tiffCodec(std::uint16_t compression, ImageDataType type);

// The size of the open file, in bytes.
std::uint64_t tiffFileSize(TIFF* tif);
// The bytes the current directory's stored pieces hold in the file, counted
// up to `enough`.
std::uint64_t storedBytes(TIFF* tif, std::uint64_t fileSize, std::uint64_t enough);
// The bytes the current directory's codec must make of them: its pixels, or
// its whole tiles, which reach beyond the image's edges.
std::uint64_t claimedBytes(TIFF* tif, std::uint32_t width, std::uint32_t height, ImageDataType type);

// A claim within its codec's bound may still be false: a stream that stops
// decoding after a few rows. A directory whose pieces claim more than this
// many times its stored bytes is decoded before the image is allocated, so
// that a small file costs no more than a few times its size: strips row by
// row into one row's buffer; tiles, and the strips of codecs without a bound
// of their own, which libtiff decodes only whole, piece by piece into one
// piece's buffer.
constexpr std::uint64_t kFewTimes = 4;
// The largest piece so decoded: a larger one is refused, as it would cost
// what it claims before it is known to hold it.
constexpr std::uint64_t kLargestPieceChecked = std::uint64_t(64) << 20;

// Refuses, naming the directory, one whose stored bytes do not decode to what
// its header claims. The caller that expects an image's very size skips it:
// its own image costs what it expects, whatever it holds.
void checkPiecesDecode(TIFF* tif, const std::vector<tdir_t>& directories, ImageDataType type);

// The bytes of the buffer the data pass reads one piece into besides the
// image: a tile of the current directory; 0 for strips, read in place.
std::uint64_t decodedPieceBytes(TIFF* tif);

// Voxel type of a directory's BITSPERSAMPLE and SAMPLEFORMAT values.
ImageDataType tiffVoxelType(int bitsPerSample, int sampleFormat);

// The writer with the file flavour chosen by the caller (classic or BigTIFF).
void writeTiff(const boost::filesystem::path& path, const MemoryImage& image, bool bigTiff,
               TiffDeflate deflate = TiffDeflate::standard, const std::string& description = {},
               const std::function<void(const FileIdentity&)>& beforeCommit = {});

}  // namespace kvr::image
