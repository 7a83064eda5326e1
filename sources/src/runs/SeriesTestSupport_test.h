#pragma once
// Folders as runs leave them, without rendering: small float images under
// the series' names, recorded as a run records them (SeriesRecorder).

#include "common/image/ImageFileUtils.h"
#include "common/image/MemoryImage.h"
#include "runs/SeriesRecord.h"
#include "world/World.h"

#include <boost/filesystem/operations.hpp>

#include <functional>
#include <optional>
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

// What `plant` puts at `path` (a named pipe, a link to /dev/zero) in place of
// the file there, listed by `record` among its made files at that thing's
// size and modification time with another inode: only a digest of its
// content could tell it from the file the record names. A record that does
// not list `path` gets it; where there is no record, `fresh` is written with it.
inline void forgeListedFile(const std::string& record, const std::string& path,
                            const std::function<void(const std::string&)>& plant, kvr::MadeFrom fresh = {}) {
  boost::filesystem::remove(path);
  plant(path);
  const std::optional<kvr::MadeFrom> old = kvr::readRecord(record);
  kvr::FileIdentity forged = kvr::FileIdentity::of(path);
  forged.inode += 1;
  forged.digest = "0123456789abcdef0123456789abcdef";
  kvr::MadeFrom made = old ? kvr::MadeFrom() : std::move(fresh);
  if (old) {
    for (const auto& [name, value] : old->settings()) made.setting(name, value);
    for (const kvr::MadeFrom::Input& in : old->inputList()) made.input(in.kind, in.file);
    for (const kvr::FileIdentity& file : old->outputs())
      if (file.path != forged.path) made.output(file);
  }
  made.output(forged);
  kvr::writeRecord(record, made);
}

// The same for an image of a projections folder and the series record there;
// a folder without one gets a record of a whole run.
inline void plantListedImage(const std::string& path, const std::function<void(const std::string&)>& plant) {
  kvr::MadeFrom whole;
  whole.setting("program", "Pelorix_cmd").setting("state", "whole");
  forgeListedFile(seriesRecordPath(boost::filesystem::path(path).parent_path().string()), path, plant, whole);
}

}  // namespace runs::test
