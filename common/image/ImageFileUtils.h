#pragma once
// Image files of the common library: TIFF (one directory per z slice), EDF
// (1024-byte text header and float32 values) and headerless raw volumes, plus
// the header-only size probe and ordered lists of image files.
//
// Failures are exceptions in the system's error convention (Errors.h); every
// call opens and closes its own file, so calls on different files may run on
// several threads at once.

#include "MemoryImage.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <string>

// Software name recorded in the first directory of every TIFF file written.
extern const char* const TIFF_SOFTWARE_NAME;

// ---- TIFF ----

// Reads every directory of a single-channel TIFF file as one z slice. All
// directories must share size, voxel type and calibration. The two integers
// take no part in reading (callers pass -1, -1).
MemoryImagePtr readFromTiffFile(const boost::filesystem::path& path, int, int);

// Writes one Deflate-compressed directory per z slice; BigTIFF when the voxel
// bytes exceed 2147483647. Calibrated images record pixels per centimetre.
void writeToTiffFile(const boost::filesystem::path& path, const MemoryImage& image);

namespace kvr::image {

// True when an image of that many voxel bytes must be written as BigTIFF.
bool needsBigTiff(std::uint64_t voxelBytes);

}  // namespace kvr::image
