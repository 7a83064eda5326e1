#include "runs/SeriesFolder.h"

#include "common/core/FolderLock.h"
#include "common/image/ImageMark.h"
#include "common/image/InputKinds.h"
#include "world/ResultFiles.h"

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <limits>
#include <optional>
#include <set>

namespace fs = boost::filesystem;

namespace runs {

namespace {

using seriesrecord::kKinds;

// The series an image name belongs to (an index into kKinds), if any.
std::optional<std::size_t> kindOfName(const std::string& name) {
  const std::optional<SeriesImage> image = seriesImageName(name);
  if (!image) return std::nullopt;
  return std::size_t(image->series);
}

std::optional<std::size_t> kindOfPath(const std::string& path) { return kindOfName(fs::path(path).filename().string()); }

// The whole number a setting holds; -1 when it holds none.
std::int64_t numberSetting(const kvr::MadeFrom& record, const char* name) {
  try {
    return std::stoll(record.settingValue(name).value_or("-1"));
  } catch (const std::exception&) {
    return -1;
  }
}

int countSetting(const kvr::MadeFrom& record, const char* name) {
  const std::int64_t count = numberSetting(record, name);
  return count > std::numeric_limits<int>::max() || count < std::numeric_limits<int>::min() ? -1 : int(count);
}

// Whether the run of `record` writes an image of that name: a ".tif" of its
// kinds within its counts, or a band image of one of its radiographs or
// reference images within its bands (dark images have none).
bool isNameOfTheRun(const std::string& name, const kvr::MadeFrom& record) {
  const std::optional<BandImage> band = bandImageName(name);
  const std::optional<SeriesImage> image = band ? std::optional<SeriesImage>(band->image) : seriesImageName(name);
  if (!image || !image->tif || image->index >= countSetting(record, kKinds[std::size_t(image->series)].countSetting))
    return false;
  return !band ||
         (image->series != SeriesImage::Series::Darks && band->band < countSetting(record, seriesrecord::kBands));
}

// A file the run may have written: a regular file at the name itself, of
// the user's own, with no name but this one (a second name, a hard link,
// is someone's doing: the run writes each image under one name).
bool couldBeTheRunsFile(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
         status.st_nlink == 1;
}

using Present = std::array<std::set<std::string>, 3>;

// The images of the run's names in the folder now, with their band images,
// as the folder names them, in order. Throws filesystem_error when the
// folder cannot be listed.
std::vector<std::string> runImagesIn(const std::string& folder) {
  std::vector<std::string> images;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (isSeriesRunImageName(entry.path().filename().string())) images.push_back(kvr::normalPath(entry.path()));
  std::sort(images.begin(), images.end());
  return images;
}

// The series' images among them, by kind.
Present seriesImagesAmong(const std::vector<std::string>& images) {
  Present present;
  for (const std::string& path : images)
    if (const std::optional<std::size_t> kind = kindOfPath(path)) present[*kind].insert(path);
  return present;
}

// Who holds the folder, when another process does.
std::optional<std::string> holderOf(const std::string& folder) {
  const std::optional<kvr::FolderLock::Holder> holder = kvr::FolderLock::holder(folder);
  if (holder && !holder->isThisProcess()) return holder->text();
  return std::nullopt;
}

// Those of `images` that the run of `record` wrote and that the record does
// not list (unlistedImagesOfItsRun).
std::vector<kvr::FileIdentity> provenImagesOfItsRun(const std::vector<std::string>& images,
                                                     const kvr::MadeFrom& record) {
  std::vector<kvr::FileIdentity> proven;
  const std::string run = record.settingValue(seriesrecord::kRun).value_or("");
  if (run.empty()) return proven;
  std::set<std::string> listed;
  for (const kvr::FileIdentity& image : record.outputs()) listed.insert(image.path);
  for (const std::string& path : images) {
    if (listed.count(path) || !isNameOfTheRun(fs::path(path).filename().string(), record) ||
        !couldBeTheRunsFile(path))
      continue;
    // The file proven is the one found: not one that took its name meanwhile.
    const kvr::FileIdentity found = kvr::FileIdentity::of(path);
    if (kvr::isImageWrittenBy(path, run) && kvr::FileIdentity::of(path) == found) proven.push_back(found);
  }
  return proven;
}

// The series' record as read, and the record file as it was then.
struct RecordRead {
  std::string path;
  kvr::FileIdentity asRead;
  std::optional<kvr::MadeFrom> made;
  std::string why;  // what follows its name when it cannot be read
  bool forMemory = false;  // it could not for the memory left
};

RecordRead readRecord(const std::string& folder) {
  RecordRead read;
  read.path = seriesRecordPath(folder);
  read.asRead = kvr::FileIdentity::of(read.path);
  read.made = kvr::readRecord(read.path, &read.why, &read.forMemory);
  return read;
}

// The files of a copy found the same by their content alone.
struct FoundByContent {
  std::vector<kvr::FileIdentity> found;
  bool any = false;
};

// The record's images against those there: the tallies, the run's images
// (as found the same), the earlier series' it replaces, and the others of
// the series' names. The run's images that its record does not list
// (`ofItsRun`, proven so) are the run's.
void tally(const kvr::MadeFrom& made, const Present& present, const std::set<std::string>& ofItsRun,
           SeriesFolder& read, FoundByContent& copy) {
  SeriesState& state = read.state;
  std::array<SeriesState::Tally, 3>& tally = state.tallies;
  for (std::size_t k = 0; k < kKinds.size(); ++k)
    tally[k].expected = std::max(0, countSetting(made, kKinds[k].countSetting));
  std::array<std::vector<std::string>*, 3> lists{&state.projections, &state.references, &state.darks};
  std::set<std::string> listed;
  for (const kvr::FileIdentity& image : made.outputs()) {
    const std::optional<std::size_t> k = kindOfPath(image.path);
    if (!k) continue;
    listed.insert(image.path);
    const kvr::FileIdentity now = kvr::FileIdentity::of(image.path);
    if (!now.present) {
      ++tally[*k].missing;
    } else if (!kvr::sameFile(image, now)) {
      ++tally[*k].changed;
    } else {
      ++tally[*k].ofRun;
      lists[*k]->push_back(image.path);
      copy.any = copy.any || now != image;
      copy.found.push_back(now);
    }
  }
  for (const kvr::MadeFrom::Input& in : made.inputList()) {
    const std::optional<std::size_t> k = kindOfPath(in.file.path);
    if (in.kind != seriesrecord::kReplacedImages || !k || ofItsRun.count(in.file.path)) continue;
    if (!kvr::sameFile(in.file, kvr::FileIdentity::of(in.file.path))) continue;
    listed.insert(in.file.path);
    ++tally[*k].replaced;
  }
  for (std::size_t k = 0; k < kKinds.size(); ++k) {
    for (const std::string& path : present[k]) {
      if (listed.count(path)) continue;
      if (ofItsRun.count(path)) {
        ++tally[k].ofRun;
        continue;
      }
      ++tally[k].others;
      read.unvouched.push_back(path);
    }
    tally[k].missing = std::max(tally[k].missing, tally[k].expected - tally[k].ofRun - tally[k].changed);
  }
}

// Each recorded mesh as it is found now, off the window's thread: what a
// digest says of them is found here, and the World is told against their
// status later.
void meshesAsFound(const kvr::MadeFrom& made, SeriesFolder& read, FoundByContent& copy) {
  for (const kvr::MadeFrom::Input& in : made.inputList()) {
    if (in.kind != kvr::inputs::kMeshes) continue;
    read.meshes.push_back(in.file);
    kvr::FileIdentity now = kvr::FileIdentity::of(in.file.path);
    const bool same = kvr::sameFile(in.file, now);
    if (same && now != in.file) {
      copy.any = true;
      copy.found.push_back(now);
    }
    read.meshesFound.push_back(same ? std::move(now) : kvr::FileIdentity());
  }
}

// A whole series' set-up, as its record names it.
void takeSetUp(const kvr::MadeFrom& made, SeriesFolder& read) {
  read.state.kind = SeriesState::Kind::Whole;
  read.setUp = made.settingValue("setup").value_or("");
  read.posesAsPlaced = made.settingValue("poses") == std::string(seriesrecord::kPosesAsPlaced);
  read.matrices = made.settingValue("matrices").value_or("none");
  read.geometry = made.settingValue("geometry").value_or("");
  read.beam = made.settingValue("beam").value_or("");
}

std::string localTime(std::time_t t, const char* format) {
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

// "14:02" for a run of today, "2026-12-14 14:02" for an older one.
std::string whenStarted(const std::string& started) {
  if (started.size() < 16) return started;
  const std::string today = localTime(std::time(nullptr), "%Y-%m-%d");
  return started.compare(0, 10, today) == 0 ? started.substr(11, 5) : started.substr(0, 16);
}

// The record's run state, other than "whole", read by one that nobody
// holds: a run still "running" then had its program ended.
SeriesState::Ending endingOf(const std::string& state) {
  using Ending = SeriesState::Ending;
  if (state == "interrupted") return Ending::Interrupted;
  if (state == "failed") return Ending::Failed;
  if (state == "running") return Ending::NotFinished;
  return Ending::None;
}

// When and from what the run started, as its record says.
void takeTheRun(const kvr::MadeFrom& made, SeriesState& state) {
  state.started = whenStarted(made.settingValue("started").value_or(""));
  state.source = made.settingValue("source").value_or("");
  if (state.source.rfind(seriesrecord::kSpectrumSource, 0) == 0) {
    state.source.erase(0, sizeof seriesrecord::kSpectrumSource - 1);
    state.sourceIsSpectrum = true;
  }
}

void beingWritten(const std::string& holder, const std::optional<kvr::MadeFrom>& made, SeriesState& state) {
  state.kind = SeriesState::Kind::BeingWritten;
  state.holder = holder;
  if (!made || made->settingValue(seriesrecord::kState) != std::string("running")) return;
  // The series' images, not their band images: counted against the series' counts.
  const auto& outputs = made->outputs();
  state.imagesSoFar = int(std::count_if(outputs.begin(), outputs.end(),
                                        [](const kvr::FileIdentity& image) { return kindOfPath(image.path).has_value(); }));
  state.imagesInAll = 0;
  for (const seriesrecord::Kind& kind : kKinds) state.imagesInAll += std::max(0, countSetting(*made, kind.countSetting));
}

void unreadable(SeriesState& state, SeriesState::Unreadable what, const std::string& path, const std::string& why) {
  state.kind = SeriesState::Kind::NotOneRun;
  state.unreadable = what;
  state.unreadablePath = path;
  state.unreadableWhy = why;
}

}  // namespace

bool isOfAKilledRun(const std::string& folder, const kvr::MadeFrom& record) {
  return record.settingValue(seriesrecord::kState) == std::string("running") && !holderOf(folder);
}

std::vector<kvr::FileIdentity> unlistedImagesOfItsRun(const std::string& folder, const kvr::MadeFrom& record) {
  if (holderOf(folder)) return {};
  std::vector<std::string> images;
  try {
    images = runImagesIn(folder);
  } catch (const fs::filesystem_error&) {
    return {};
  }
  return provenImagesOfItsRun(images, record);
}

SeriesFolder readSeriesFolder(const std::string& folder) {
  SeriesFolder read;
  SeriesState& state = read.state;
  std::vector<std::string> images;
  try {
    images = runImagesIn(folder);
  } catch (const fs::filesystem_error& e) {
    if (e.code() != boost::system::errc::no_such_file_or_directory)
      unreadable(state, SeriesState::Unreadable::Folder, folder, e.code().message());
    return read;
  }
  read.record = kvr::FileIdentity::of(seriesRecordPath(folder));
  const std::optional<kvr::FolderLock::Holder> lock = kvr::FolderLock::holder(folder);
  const std::optional<std::string> holder =
      lock && !lock->isThisProcess() ? std::optional<std::string>(lock->text()) : std::nullopt;
  const RecordRead record = readRecord(folder);
  if (holder) {
    beingWritten(*holder, record.made, state);
    return read;
  }
  if (!record.made && record.asRead.present) {
    unreadable(state, record.forMemory ? SeriesState::Unreadable::RecordForMemory : SeriesState::Unreadable::Record,
               fs::path(record.path).filename().string(), record.why);
    return read;
  }
  const Present present = seriesImagesAmong(images);
  const bool any = !present[0].empty() || !present[1].empty() || !present[2].empty();
  if (!any) return read;
  if (!record.made) {
    state.kind = SeriesState::Kind::Unrecorded;
    return read;
  }
  // The run's images its record does not list yet are its own by their
  // mark, whether or not this process holds the folder (a start asking its
  // question, or its run writing), as the removal before a new run takes them.
  std::set<std::string> ofItsRun;
  for (const kvr::FileIdentity& image : provenImagesOfItsRun(images, *record.made)) ofItsRun.insert(image.path);
  FoundByContent copy;
  tally(*record.made, present, ofItsRun, read, copy);
  const std::string runState = record.made->settingValue(seriesrecord::kState).value_or("");
  takeTheRun(*record.made, state);
  const auto& t = state.tallies;
  if (runState == "whole" && t[0].whole() && t[1].whole() && t[2].whole()) {
    takeSetUp(*record.made, read);
    meshesAsFound(*record.made, read, copy);
    if (copy.any)
      read.copied = std::make_shared<const CopiedRecord>(
          CopiedRecord{record.path, record.asRead, *record.made, std::move(copy.found)});
    return read;
  }
  state.kind = SeriesState::Kind::NotOneRun;
  state.projections.clear();
  state.references.clear();
  state.darks.clear();
  state.ending = endingOf(runState);
  return read;
}

void refreshCopiedSeries(const SeriesFolder& folder) {
  if (const auto& copy = folder.copied) kvr::refreshCopiedRecord(copy->record, copy->asRead, copy->then, copy->found);
}

bool onlyUnvouchedImages(const SeriesFolder& folder) {
  const SeriesState& state = folder.state;
  if (folder.unvouched.empty() || state.kind != SeriesState::Kind::NotOneRun || state.ending != SeriesState::Ending::None)
    return false;
  return std::all_of(state.tallies.begin(), state.tallies.end(), [](const SeriesState::Tally& t) {
    return t.ofRun == t.expected && t.changed == 0 && t.missing == 0 && t.replaced == 0;
  });
}

}  // namespace runs
