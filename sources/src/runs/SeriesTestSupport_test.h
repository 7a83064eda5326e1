#pragma once
// Folders as runs leave them, without rendering: small float images under
// the series' names, recorded as a run records them (SeriesRecorder).

#include "common/image/ImageFileUtils.h"
#include "common/image/MemoryImage.h"
#include "renderer/RenderNames.h"
#include "world/ResultFiles.h"
#include "runs/SeriesRecord.h"
#include "world/World.h"

#include <boost/filesystem/operations.hpp>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace runs::test {

// The images a run of `world` into `folder` writes, in order, when it wrote
// its first `projections` radiographs (all: -1), then its references and
// darks when it wrote every radiograph; with "Save spectrum components
// individually" each radiograph and reference image after its band images.
inline std::vector<std::string> imagesWritten(const World& world, const std::string& folder, int projections = -1) {
  const SeriesNames names = seriesNames(world, folder);
  std::vector<std::string> images(names.projections.begin(),
                                  projections < 0 ? names.projections.end() : names.projections.begin() + projections);
  if (projections < 0 || projections == int(names.projections.size())) {
    images.insert(images.end(), names.references.begin(), names.references.end());
    images.insert(images.end(), names.darks.begin(), names.darks.end());
  }
  const int bands = world.saveImageComponentsSeparately ? world.components : 0;
  std::vector<std::string> written;
  for (const std::string& image : images) {
    const SeriesImage read = *seriesImageName(boost::filesystem::path(image).filename().string());
    // The dark images have no band: they are taken without X-rays.
    if (read.series != SeriesImage::Series::Darks)
      for (int band = 0; band < bands; ++band)
        written.push_back(componentImageName(
            folder + (read.series == SeriesImage::Series::Radiographs ? "/proj_" : "/ref_"), read.index, band, "tif"));
    written.push_back(image);
  }
  return written;
}

// A small float image filled with `value`, at `path`, of the World's size.
inline void writeFakeImage(const World& world, const std::string& path, float value) {
  std::vector<float> pixels(std::size_t(world.width) * std::size_t(world.height), value);
  const MemoryImagePtr wrapped =
      wrapMemoryImage<float>(pixels.data(), std::size_t(world.width), std::size_t(world.height), 1);
  writeToTiffFile(path, *wrapped, TiffDeflate::stored);
}

// A run of `world` into `folder` that wrote imagesWritten(world, folder,
// projections), each image filled with `value`, and ended `how`; the run's
// own record beside them unless `recorded` is false.
inline void fakeRun(const World& world, const std::string& folder, float value, SeriesEnd how,
                    int projections = -1, bool recorded = true) {
  boost::filesystem::create_directories(folder);
  SeriesRecorder record(world, folder, "Pelorix_cmd");
  for (const std::string& image : imagesWritten(world, folder, projections)) {
    writeFakeImage(world, image, value);
    if (recorded) record.written(image);
  }
  if (recorded) record.end(how);
}

// What a record holds, to be changed as someone else would write it.
struct RecordParts {
  std::vector<std::pair<std::string, std::string>> settings;
  std::vector<kvr::MadeFrom::Input> inputs;
  std::vector<kvr::FileIdentity> outputs;
};

// The record at `record` written again as `edit` leaves its parts; where
// there is none, `fresh`'s parts are edited.
inline void rewriteRecord(const std::string& record, const std::function<void(RecordParts&)>& edit,
                          const kvr::MadeFrom& fresh = {}) {
  const kvr::MadeFrom old = kvr::readRecord(record).value_or(fresh);
  RecordParts parts{old.settings(), old.inputList(), old.outputs()};
  edit(parts);
  kvr::MadeFrom made;
  for (const auto& [name, value] : parts.settings) made.setting(name, value);
  for (const kvr::MadeFrom::Input& in : parts.inputs) made.input(in.kind, in.file);
  for (const kvr::FileIdentity& file : parts.outputs) made.output(file);
  kvr::writeRecord(record, made);
}

// The setting `name` of the record holds `value` (words someone else wrote).
inline void setRecordSetting(const std::string& record, const std::string& name, const std::string& value) {
  rewriteRecord(record, [&](RecordParts& parts) {
    for (auto& setting : parts.settings)
      if (setting.first == name) setting.second = value;
  });
}

// A run of `world` into `folder` killed outright after it wrote its first
// `written` images (of imagesWritten), its record last written after the
// first `listed` of them: the record still says "running" and lists those.
inline void killedRun(const World& world, const std::string& folder, float value, std::size_t listed,
                      std::size_t written) {
  boost::filesystem::create_directories(folder);
  SeriesRecorder record(world, folder, "Pelorix_cmd");
  const std::vector<std::string> images = imagesWritten(world, folder);
  for (std::size_t i = 0; i < written && i < images.size(); ++i) {
    writeFakeImage(world, images[i], value);
    if (i < listed) record.written(images[i]);
    if (i + 1 == listed) record.begin();  // the record as the run last wrote it
  }
  // A run's set-up takes a while before its first image is written.
  const std::string path = seriesRecordPath(folder);
  if (const std::optional<kvr::MadeFrom> made = kvr::readRecord(path))
    setRecordSetting(path, "startedAt", std::to_string(std::stoll(*made->settingValue("startedAt")) - 1000000000));
}

// What `plant` puts at `path` (a named pipe, a link to /dev/zero) in place of
// the file there, listed by `record` among its made files at that thing's
// size and modification time with another inode: only a digest of its
// content could tell it from the file the record names. A record that does
// not list `path` gets it; where there is no record, `fresh` is written with it.
inline void forgeListedFile(const std::string& record, const std::string& path,
                            const std::function<void(const std::string&)>& plant, const kvr::MadeFrom& fresh = {}) {
  boost::filesystem::remove(path);
  plant(path);
  kvr::FileIdentity forged = kvr::FileIdentity::of(path);
  forged.inode += 1;
  forged.digest = "0123456789abcdef0123456789abcdef";
  rewriteRecord(record, [&forged](RecordParts& parts) {
    std::vector<kvr::FileIdentity> kept;
    for (const kvr::FileIdentity& file : parts.outputs)
      if (file.path != forged.path) kept.push_back(file);
    kept.push_back(forged);
    parts.outputs = kept;
  }, fresh);
}

// The same for an image of a projections folder and the series record there;
// a folder without one gets a record of a whole run.
inline void plantListedImage(const std::string& path, const std::function<void(const std::string&)>& plant) {
  kvr::MadeFrom whole;
  whole.setting("program", "Pelorix_cmd").setting("state", "whole");
  forgeListedFile(seriesRecordPath(boost::filesystem::path(path).parent_path().string()), path, plant, whole);
}

// A record at `record` vouching for `outputs`, made from `inputs` of that
// kind; a whole series' record when there are none: what a removal takes.
inline void vouchFor(const std::string& record, const std::vector<std::string>& outputs,
                     const std::vector<std::string>& inputs = {}, const char* kind = "radiographs") {
  kvr::MadeFrom made;
  if (inputs.empty()) made.setting("state", "whole");
  for (const std::string& in : inputs) made.input(kind, in);
  for (const std::string& out : outputs) made.output(out);
  kvr::writeRecord(record, made);
}

}  // namespace runs::test
