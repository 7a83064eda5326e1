#pragma once
// A projections folder as an acquisition leaves it, for the benchmarks that
// time what the program does with one: blank 64 x 64 TIFF images named as the
// World names them.

#include <boost/filesystem.hpp>

#include <string>
#include <utility>

#include "common/image/ImageFileUtils.h"
#include "common/image/MemoryImage.h"
#include "world/ResultFiles.h"

constexpr int kBlankImageSide = 64;

// With a prefix, every name begins with it ("scan_proj_0000.tif"): images
// that are no series of this system's.
inline void writeBlankSeries(const std::string& folder, int projections, int references, int darks,
                             const std::string& prefix = {}) {
  boost::filesystem::create_directories(folder);
  const MemoryImagePtr image = allocateMemoryImage(ImageDataType::Float32, kBlankImageSide, kBlankImageSide, 1);
  const std::pair<const char*, int> series[] = {{"proj_", projections}, {"ref_", references}, {"dark_", darks}};
  for (const auto& [seriesPrefix, count] : series)
    for (int i = 0; i < count; ++i)
      writeToTiffFile(boost::filesystem::path(folder) / (prefix + seriesFileName(seriesPrefix, i, ".tif")), *image);
}
