#pragma once
// Folders as runs leave them, without rendering: small float images under
// the series' names, recorded as a run records them (SeriesRecorder).

#include "common/image/ImageFileUtils.h"
#include "common/image/ImageMark.h"
#include "common/image/MemoryImage.h"
#include "renderer/RenderNames.h"
#include "world/ResultFiles.h"
#include "runs/NewSeries.h"
#include "runs/ScatterMerge.h"
#include "runs/ScatterRun.h"
#include "runs/SeriesRecord.h"
#include "world/World.h"

#include <boost/filesystem/operations.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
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

// A small float image filled with `value`, at `path`, of the World's size;
// with `run`, marked as that run's image of that name, as a run marks it.
inline void writeFakeImage(const World& world, const std::string& path, float value, const std::string& run = {}) {
  std::vector<float> pixels(std::size_t(world.width) * std::size_t(world.height), value);
  const MemoryImagePtr wrapped =
      wrapMemoryImage<float>(pixels.data(), std::size_t(world.width), std::size_t(world.height), 1);
  const std::string mark =
      run.empty() ? std::string()
                  : kvr::markText({run, boost::filesystem::path(path).filename().string(),
                                   kvr::pixelDigest(pixels.data(), pixels.size() * sizeof(float))});
  writeToTiffFile(path, *wrapped, TiffDeflate::stored, mark);
}

// The image of the run `record` at `path`, written as the run writes it:
// its record names the run first, and the image carries its mark.
inline void writeRunImage(const World& world, SeriesRecorder& record, const std::string& path, float value) {
  record.aboutToWrite();
  writeFakeImage(world, path, value, record.run());
}

// A run of `world` into `folder` that wrote imagesWritten(world, folder,
// projections), each image filled with `value`, and ended `how`; the run's
// own record beside them unless `recorded` is false (no record, no mark).
inline void fakeRun(const World& world, const std::string& folder, float value, SeriesEnd how,
                    int projections = -1, bool recorded = true) {
  boost::filesystem::create_directories(folder);
  SeriesRecorder record(world, folder, "Pelorix_cmd");
  for (const std::string& image : imagesWritten(world, folder, projections)) {
    if (!recorded) {
      writeFakeImage(world, image, value);
      continue;
    }
    writeRunImage(world, record, image, value);
    record.written(image);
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

// The record the Monte Carlo stage of a full run of `world` writes once its
// scatter images are whole, of the images now at the sampled angles of its
// projections folder.
inline void recordScatter(const World& world) {
  kvr::MadeFrom made = scatterRecordOf(world);
  made.setting(kWholeSetting, "yes");
  for (const int angle : sampledAngles(world.n, world.angularSubsampling))
    made.output(scatterImagePath(world.projectionsDirectory, angle));
  kvr::writeRecord(scatterRecordPath(world.projectionsDirectory), made);
}

// The scatter stage of a full run of `world` after its radiographs: scatter
// images of `value` at the sampled angles in its projections folder with
// their record, merged into every radiograph (ScatterMerge, its record
// beside them).
inline void fakeMerge(const World& world, float value) {
  for (const int angle : sampledAngles(world.n, world.angularSubsampling))
    writeFakeImage(world, scatterImagePath(world.projectionsDirectory, angle), value);
  recordScatter(world);
  RunControl control;
  ScatterMerge(world, control).run();
}

// The merge's record as an earlier version wrote it: without the Monte Carlo
// settings the scatter was computed with.
inline void forgetMergeSettings(const World& world) {
  rewriteRecord(ScatterMerge::recordPath(world.projectionsDirectory, world.width, world.height),
                [](RecordParts& parts) {
                  auto& settings = parts.settings;
                  settings.erase(std::remove_if(settings.begin(), settings.end(),
                                                [](const auto& s) { return s.first == kMonteCarloSetting; }),
                                 settings.end());
                });
}

// A run of `world` into `folder` killed outright after it wrote its first
// `written` images (of imagesWritten), its record last written after the
// first `listed` of them: the record still says "running" and lists those;
// the others carry the run's mark alone. Returns the run's id.
inline std::string killedRun(const World& world, const std::string& folder, float value, std::size_t listed,
                             std::size_t written) {
  boost::filesystem::create_directories(folder);
  SeriesRecorder record(world, folder, "Pelorix_cmd");
  const std::vector<std::string> images = imagesWritten(world, folder);
  for (std::size_t i = 0; i < written && i < images.size(); ++i) {
    writeRunImage(world, record, images[i], value);
    if (i < listed) record.written(images[i]);
    if (i + 1 == listed) record.begin();  // the record as the run last wrote it
  }
  return record.run();
}

// A copy as cp -p makes it: its times are those of the file copied.
inline void copyKeepingTimes(const std::string& from, const std::string& to) {
  boost::filesystem::copy_file(from, to, boost::filesystem::copy_options::overwrite_existing);
  struct stat status {};
  ::stat(from.c_str(), &status);
  const timespec times[2] = {status.st_atim, status.st_mtim};
  ::utimensat(AT_FDCWD, to.c_str(), times, 0);
}

// How a run that replaces the series in its folder ended, as the folder
// shows it afterwards.
enum class RunEnding {
  KilledOutright,  // SIGKILL, the memory killer: its record says "running"
  Interrupted,     // a signal (either program): its record says so
  Failed,          // the console program's failure: its record says so
  Stopped,         // Stop, Quit or a failure in the desktop program: what the yes covered goes
};

// A run of `world` into `folder` over the series there: the clean-up the
// console program makes before its first image (staleBeforeANewSeries),
// then its first `written` images (of imagesWritten) filled with `value`,
// each recorded as a run records it (at most once a second), and its end.
inline void replacingRun(const World& world, const std::string& folder, float value, std::size_t written,
                         RunEnding how) {
  const StaleBeforeANewSeries stale = staleBeforeANewSeries(world, folder);
  SeriesRecorder record(world, folder, "Pelorix_cmd");
  removeVouched(beginCleanUp(stale, folder, record, false));
  const std::vector<std::string> images = imagesWritten(world, folder);
  for (std::size_t i = 0; i < written && i < images.size(); ++i) {
    writeRunImage(world, record, images[i], value);
    record.written(images[i]);
  }
  switch (how) {
    case RunEnding::KilledOutright:
      return;
    case RunEnding::Interrupted:
      return record.end(SeriesEnd::Interrupted);
    case RunEnding::Failed:
      return record.end(SeriesEnd::Failed);
    case RunEnding::Stopped:
      break;
  }
  record.end(SeriesEnd::Interrupted);
  std::vector<Vouched> files = writtenByTheRun(ProjectFolders::of(world, folder), record.files());
  const std::vector<Vouched> agreed = stale.replacedOnYes();
  files.insert(files.end(), agreed.begin(), agreed.end());
  removeVouched(files);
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
