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
// 100 characters; empty when libtiff reported no error.
std::string takeTiffErrorNote();

// Header pass: validates every directory and fills `directories` (expected
// empty) with the accepted directory numbers, in order. Pixel sizes are in
// metres, or -1.0 for both when uncalibrated. A size other than `expected`
// is refused before the stored bytes are weighed against the size claimed.
void readHeader(TIFF* tif, std::vector<tdir_t>& directories, ImageDataType& type, std::uint64_t& sizeX,
                std::uint64_t& sizeY, std::uint64_t& sizeZ, double& pixelSizeX, double& pixelSizeY,
                const ExpectedImageSize& expected = {});

// Data pass: slice k of the image from directory directories[k].
void readImage(TIFF* tif, MemoryImage& image, const std::vector<tdir_t>& directories);

// Voxel type of a directory's BITSPERSAMPLE and SAMPLEFORMAT values.
ImageDataType tiffVoxelType(int bitsPerSample, int sampleFormat);

// The writer with the file flavour chosen by the caller (classic or BigTIFF).
void writeTiff(const boost::filesystem::path& path, const MemoryImage& image, bool bigTiff,
               TiffDeflate deflate = TiffDeflate::standard);

}  // namespace kvr::image
