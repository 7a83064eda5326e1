#pragma once
// Folders as runs leave them, without rendering: small float images under
// the series' names, recorded as a run records them (SeriesRecorder).

#include "common/image/ImageFileUtils.h"
#include "common/image/MemoryImage.h"
#include "runs/SeriesRecord.h"
#include "world/World.h"

#include <boost/filesystem/operations.hpp>

#include <string>
#include <vector>

namespace runs::test {

// A run of `world` into `folder` that wrote its first `projections`
// radiographs (all: -1), then its references and darks when it wrote every
// radiograph, each image filled with `value`, and ended `how`; the run's own
// record beside them unless `recorded` is false.
inline void fakeRun(const World& world, const std::string& folder, float value, SeriesEnd how,
                    int projections = -1, bool recorded = true) {
  boost::filesystem::create_directories(folder);
  SeriesRecorder record(world, folder, "Pelorix_cmd");
  const SeriesNames names = seriesNames(world, folder);
  std::vector<std::string> written(names.projections.begin(),
                                   projections < 0 ? names.projections.end() : names.projections.begin() + projections);
  if (projections < 0 || projections == int(names.projections.size())) {
    written.insert(written.end(), names.references.begin(), names.references.end());
    written.insert(written.end(), names.darks.begin(), names.darks.end());
  }
  std::vector<float> pixels(std::size_t(world.width) * std::size_t(world.height), value);
  for (const std::string& image : written) {
    const MemoryImagePtr wrapped = wrapMemoryImage<float>(pixels.data(), std::size_t(world.width),
                                                          std::size_t(world.height), 1);
    writeToTiffFile(image, *wrapped, TiffDeflate::stored);
    if (recorded) record.written(image);
  }
  if (recorded) record.end(how);
}

}  // namespace runs::test
