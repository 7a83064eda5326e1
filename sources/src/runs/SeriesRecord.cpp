#include "runs/SeriesRecord.h"

#include "common/core/FolderLock.h"
#include "common/image/InputKinds.h"
#include "runs/RunFiles.h"
#include "world/ResultFiles.h"
#include "world/SetUpLooks.h"
#include "world/World.h"

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>
#include <unistd.h>
#include <time.h>

#include <array>
#include <ctime>
#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

namespace fs = boost::filesystem;

namespace runs {

namespace {

const char kRecordName[] = "series.key";
// The set-up digest of the poses as the renderer places them; a record
// without it holds that of the poses as written.
const char kPosesAsPlaced[] = "as placed";
constexpr auto kRewriteEvery = std::chrono::seconds(1);
// When the run started, in nanoseconds since the epoch, by the clock the
// file system stamps files with.
const char kStartedAt[] = "startedAt";
// The images of a run killed mid-way that its record does not list were
// written after it started and at most kRewriteEvery after the record was
// last written, once a thread's image was written and before it was told;
// the margin takes in file systems of whole seconds and the time to tell it.
constexpr std::int64_t kSecondNs = 1000000000;
constexpr std::int64_t kKilledRunAfterRecordNs = 3 * kSecondNs;

// Now, as the file system stamps a file it writes: by the kernel's coarse
// clock, which a file written later never precedes.
std::int64_t fileSystemNow() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return std::int64_t(now.tv_sec) * kSecondNs + now.tv_nsec;
}

// Whether a file modified at `modified` was written after `started`. A file
// system of whole seconds stamps a file of the run's first second before
// the run began; one written at the very tick the run began is taken for
// an earlier one (none of the run's images is written that soon).
bool writtenSince(std::int64_t modified, std::int64_t started) {
  if (modified % kSecondNs == 0) return modified >= started / kSecondNs * kSecondNs;
  return modified > started;
}

// The three series of a run, in the renderer's order (SeriesState::Series).
struct SeriesKind {
  const char* prefix;
  const char* countSetting;
};
constexpr std::array<SeriesKind, 3> kKinds{{{"proj_", "projections"}, {"ref_", "references"}, {"dark_", "darks"}}};
constexpr char kSpectrumSource[] = "the spectrum ";

int projectionCount(const World& world) {
  return world.projectionMatrices.empty() ? world.n : int(world.projectionMatrices.size());
}

std::string localTime(std::time_t t, const char* format) {
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

// What the images were lit by, in a few words ("80 kV", "20 keV").
std::string sourceSummary(const World& world) {
  const Source& s = world.source;
  std::ostringstream text;
  text.precision(4);
  if (s.type == 4)
    text << s.energy / 1000.0 << " keV";
  else if (s.type == 0)
    text << kSpectrumSource << fs::path(s.name).filename().string();
  else
    text << s.voltage / 1000.0 << " kV";
  return text.str();
}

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
  if (state.source.rfind(kSpectrumSource, 0) == 0) {
    state.source.erase(0, sizeof kSpectrumSource - 1);
    state.sourceIsSpectrum = true;
  }
}

// The World's set-up digest as the record's version takes it: records of
// earlier versions hold the poses as written.
const std::string& seriesDigestFor(const SeriesFolder& read, const setup::SetUpDigests& digests) {
  return read.posesAsPlaced ? digests.series : digests.seriesAsWritten;
}

// How the World differs from the set-up the whole series was computed from:
// the one answer to "does it match?". Reads the mesh files' status alone:
// their content, where a digest has to tell (a copied project), was read
// with the folder.
struct Difference {
  SeriesState::Differs what = SeriesState::Differs::Nothing;
  std::string text, mesh;
};

Difference differenceFrom(const SeriesFolder& read, const World& world, const setup::SetUpDigests& digests) {
  using Differs = SeriesState::Differs;
  if (read.setUp != seriesDigestFor(read, digests))
    return Difference{Differs::SetUp, "computed from another set-up than the one shown", {}};
  if (read.matrices != digests.matrices)
    return Difference{Differs::Matrices, "computed with other projection or transformation matrices", {}};
  const std::vector<kvr::FileIdentity>& then = read.meshes;
  const std::vector<fs::path> now = meshFiles(world);
  if (then.size() != now.size()) return Difference{Differs::Meshes, "computed from other meshes", {}};
  for (std::size_t i = 0; i < now.size(); ++i) {
    const kvr::FileIdentity present = kvr::FileIdentity::of(now[i]);
    const bool found = i < read.meshesFound.size() && read.meshesFound[i].present;
    if (present == then[i] || (found && present == read.meshesFound[i])) continue;
    const std::string mesh = now[i].filename().string();
    return Difference{Differs::Meshes,
                      "computed from another mesh: " + mesh + (present.present ? " has changed" : " is gone"), mesh};
  }
  return Difference{};
}

}  // namespace

std::string seriesRecordPath(const std::string& folder) { return (fs::path(folder) / kRecordName).string(); }

SeriesNames seriesNames(const World& world, const std::string& folder) {
  SeriesNames names;
  const std::pair<std::vector<std::string>*, int> lists[] = {
      {&names.projections, projectionCount(world)}, {&names.references, world.Nrefs}, {&names.darks, world.Ndarks}};
  for (std::size_t k = 0; k < kKinds.size(); ++k)
    for (int i = 0; i < lists[k].second; ++i)
      lists[k].first->push_back((fs::path(folder) / seriesFileName(kKinds[k].prefix, i, ".tif")).string());
  return names;
}

SeriesRecorder::SeriesRecorder(const World& world, const std::string& folder, const std::string& program)
    : record_(seriesRecordPath(folder)) {
  const std::int64_t now = fileSystemNow();
  head_.setting("program", program)
      .setting("started", localTime(std::time_t(now / kSecondNs), "%Y-%m-%d %H:%M:%S"))
      .setting(kStartedAt, now)
      .setting("source", sourceSummary(world))
      .setting("setup", setup::seriesDigest(world))
      .setting("poses", kPosesAsPlaced)
      .setting("matrices", setup::matricesDigest(world))
      .setting("geometry", setup::geometryDigest(world))
      .setting("beam", setup::beamDigest(world))
      .setting("projections", projectionCount(world))
      .setting("references", world.Nrefs)
      .setting("darks", world.Ndarks);
  for (const fs::path& mesh : meshFiles(world))
    head_.input(kvr::inputs::kMeshes, kvr::FileIdentity::withDigestOf(mesh));
}

kvr::MadeFrom SeriesRecorder::withImages(const char* state, std::size_t count) const {
  kvr::MadeFrom made = head_;
  made.setting("state", state);
  for (std::size_t i = 0; i < count && i < images_.size(); ++i) made.output(images_[i]);
  return made;
}

void SeriesRecorder::write(const char* state) {
  kvr::writeRecord(record_, withImages(state, images_.size()));
  listed_ = images_.size();
  recordWritten_ = kvr::FileIdentity::of(record_);
  writtenOnce_ = true;
  lastWritten_ = std::chrono::steady_clock::now();
}

void SeriesRecorder::begin() {
  std::lock_guard<std::mutex> lock(mutex_);
  write("running");
}

void SeriesRecorder::written(const std::string& path) {
  kvr::FileIdentity image = kvr::FileIdentity::withDigestOf(path);
  std::lock_guard<std::mutex> lock(mutex_);
  images_.push_back(std::move(image));
  if (writtenOnce_ && std::chrono::steady_clock::now() - lastWritten_ < kRewriteEvery) return;
  try {
    write("running");
  } catch (const std::exception&) {
    // The end writes it again, and says so when it cannot.
  }
}

void SeriesRecorder::end(SeriesEnd how) {
  std::lock_guard<std::mutex> lock(mutex_);
  boost::system::error_code error;
  if (images_.empty() && !writtenOnce_ && fs::exists(record_, error)) return;
  const char* state = how == SeriesEnd::Whole ? "whole" : how == SeriesEnd::Interrupted ? "interrupted" : "failed";
  try {
    write(state);
  } catch (const std::exception&) {
    // A full disk has no room for a new record, but the one that stands has
    // its own: a run that failed never leaves it saying "running". Images
    // written since it was last written, when they do not fit, are of no
    // run it names: the folder is no series either way.
    if (!writtenOnce_ ||
        !(kvr::overwriteRecord(record_, withImages(state, images_.size())) ||
          kvr::overwriteRecord(record_, withImages(state, listed_))))
      throw;
    recordWritten_ = kvr::FileIdentity::of(record_);
  }
}

std::vector<kvr::FileIdentity> SeriesRecorder::files() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<kvr::FileIdentity> files = images_;
  if (recordWritten_.present) files.push_back(recordWritten_);
  return files;
}

namespace {

using Present = std::array<std::set<std::string>, 3>;

// The series' images in the folder now, by kind. Throws filesystem_error
// when the folder cannot be listed.
Present imagesIn(const std::string& folder) {
  Present present;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (const std::optional<std::size_t> kind = kindOfName(entry.path().filename().string()))
      present[*kind].insert(kvr::normalPath(entry.path()));
  return present;
}

// Who holds the folder, when another process does.
std::optional<std::string> holderOf(const std::string& folder) {
  const std::optional<kvr::FolderLock::Holder> holder = kvr::FolderLock::holder(folder);
  if (holder && !holder->isThisProcess()) return holder->text();
  return std::nullopt;
}

// The images of the run's names there, with their band images, as the
// folder names them.
std::vector<std::string> runImagesIn(const std::string& folder) {
  std::vector<std::string> images;
  boost::system::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (isSeriesRunImageName(it->path().filename().string())) images.push_back(kvr::normalPath(it->path()));
  std::sort(images.begin(), images.end());
  return images;
}

// The series' record as read, and the record file as it was then.
struct RecordRead {
  std::string path;
  kvr::FileIdentity asRead;
  std::optional<kvr::MadeFrom> made;
  std::string why;  // what follows its name when it cannot be read
};

RecordRead readRecord(const std::string& folder) {
  RecordRead read;
  read.path = seriesRecordPath(folder);
  read.asRead = kvr::FileIdentity::of(read.path);
  read.made = kvr::readRecord(read.path, &read.why);
  return read;
}

// The files of a copy found the same by their content alone.
struct FoundByContent {
  std::vector<kvr::FileIdentity> found;
  bool any = false;
};

// The record's images against those there: the tallies, the run's images
// (as found the same) and the others of the series' names. A killed run's
// images that its record does not list (`ofKilledRun`) are that run's.
void tally(const kvr::MadeFrom& made, const Present& present, const std::set<std::string>& ofKilledRun,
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
  for (std::size_t k = 0; k < kKinds.size(); ++k) {
    for (const std::string& path : present[k]) {
      if (listed.count(path)) continue;
      if (ofKilledRun.count(path)) {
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
  read.posesAsPlaced = made.settingValue("poses") == std::string(kPosesAsPlaced);
  read.matrices = made.settingValue("matrices").value_or("none");
  read.geometry = made.settingValue("geometry").value_or("");
  read.beam = made.settingValue("beam").value_or("");
}

void beingWritten(const std::string& holder, const std::optional<kvr::MadeFrom>& made, SeriesState& state) {
  state.kind = SeriesState::Kind::BeingWritten;
  state.holder = holder;
  if (!made || made->settingValue("state") != std::string("running")) return;
  // The series' images, not their band images: counted against the series' counts.
  const auto& outputs = made->outputs();
  state.imagesSoFar = int(std::count_if(outputs.begin(), outputs.end(),
                                        [](const kvr::FileIdentity& image) { return kindOfPath(image.path).has_value(); }));
  state.imagesInAll = 0;
  for (const SeriesKind& kind : kKinds) state.imagesInAll += std::max(0, countSetting(*made, kind.countSetting));
}

void unreadable(SeriesState& state, SeriesState::Unreadable what, const std::string& path, const std::string& why) {
  state.kind = SeriesState::Kind::NotOneRun;
  state.unreadable = what;
  state.unreadablePath = path;
  state.unreadableWhy = why;
}

}  // namespace

bool isOfAKilledRun(const std::string& folder, const kvr::MadeFrom& record) {
  return record.settingValue("state") == std::string("running") && !holderOf(folder);
}

std::vector<kvr::FileIdentity> unlistedImagesOfAKilledRun(const std::string& folder, const kvr::MadeFrom& record,
                                                          const kvr::FileIdentity& recordFile) {
  std::vector<kvr::FileIdentity> images;
  const std::int64_t started = numberSetting(record, kStartedAt);
  const auto& outputs = record.outputs();
  if (started <= 0 || !recordFile.present || outputs.empty() || !isOfAKilledRun(folder, record)) return images;
  // Times tell only in the folder the run wrote: a copy (cp -r, even cp -a)
  // gives every file another inode, and cp -r the time of the copy.
  if (kvr::FileIdentity::of(outputs.back().path) != outputs.back()) return images;
  std::set<std::string> listed;
  for (const kvr::FileIdentity& image : outputs) listed.insert(image.path);
  for (const std::string& path : runImagesIn(folder)) {
    if (listed.count(path)) continue;
    // The run's images are regular files of the user's own.
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) continue;
    kvr::FileIdentity image = kvr::FileIdentity::of(path);
    if (writtenSince(image.modifiedNs, started) &&
        image.modifiedNs <= recordFile.modifiedNs + kKilledRunAfterRecordNs)
      images.push_back(std::move(image));
  }
  return images;
}

SeriesFolder readSeriesFolder(const std::string& folder) {
  SeriesFolder read;
  SeriesState& state = read.state;
  Present present;
  try {
    present = imagesIn(folder);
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
    unreadable(state, SeriesState::Unreadable::Record, kRecordName, record.why);
    return read;
  }
  const bool any = !present[0].empty() || !present[1].empty() || !present[2].empty();
  if (!any) return read;
  if (!record.made) {
    state.kind = SeriesState::Kind::Unrecorded;
    return read;
  }
  // A run of this process writes the folder now: its record is no killed run's.
  std::set<std::string> ofKilledRun;
  if (!lock)
    for (const kvr::FileIdentity& image : unlistedImagesOfAKilledRun(folder, *record.made, record.asRead))
      ofKilledRun.insert(image.path);
  FoundByContent copy;
  tally(*record.made, present, ofKilledRun, read, copy);
  const std::string runState = record.made->settingValue("state").value_or("");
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
    return t.ofRun == t.expected && t.changed == 0 && t.missing == 0;
  });
}

namespace {

SeriesState judged(const SeriesFolder& folder, const World& world, const setup::SetUpDigests& digests) {
  SeriesState state = folder.state;
  if (state.kind != SeriesState::Kind::Whole) return state;
  const Difference difference = differenceFrom(folder, world, digests);
  if (difference.what == SeriesState::Differs::Nothing) return state;
  state.differs = difference.what;
  state.setUpChange = difference.text;
  state.mesh = difference.mesh;
  state.otherSetUp = true;
  return state;
}

ReconstructionMismatch mismatch(const SeriesFolder& folder, const World& world, const setup::SetUpDigests& digests) {
  using Mismatch = ReconstructionMismatch;
  if (folder.state.kind != SeriesState::Kind::Whole) return Mismatch::Nothing;
  if (folder.matrices != digests.matrices) return Mismatch::Matrices;
  if (folder.setUp == seriesDigestFor(folder, digests)) return Mismatch::Nothing;
  if (folder.geometry.empty() || folder.beam.empty()) return Mismatch::Unknown;
  if (folder.geometry != digests.geometry) return Mismatch::Geometry;
  if (!world.doPaganin) return Mismatch::Nothing;
  return digests.beam != folder.beam ? Mismatch::Beam : Mismatch::Nothing;
}

}  // namespace

// Only a whole series is told by the World's digests.
SeriesState judgeSeries(const SeriesFolder& folder, const World& world) {
  if (folder.state.kind != SeriesState::Kind::Whole) return folder.state;
  return judged(folder, world, setup::digestsOf(world));
}

bool computedFrom(const SeriesFolder& folder, const World& world) {
  return folder.state.kind == SeriesState::Kind::Whole && computedFrom(folder, world, setup::digestsOf(world));
}

ReconstructionMismatch reconstructionMismatch(const SeriesFolder& folder, const World& world) {
  if (folder.state.kind != SeriesState::Kind::Whole) return ReconstructionMismatch::Nothing;
  return mismatch(folder, world, setup::digestsOf(world));
}

SeriesState judgeSeries(const SeriesFolder& folder, const World& world, const setup::SetUpDigests& digests) {
  return judged(folder, world, digests);
}

bool computedFrom(const SeriesFolder& folder, const World& world, const setup::SetUpDigests& digests) {
  const SeriesState state = judged(folder, world, digests);
  return state.kind == SeriesState::Kind::Whole && state.differs == SeriesState::Differs::Nothing;
}

ReconstructionMismatch reconstructionMismatch(const SeriesFolder& folder, const World& world,
                                              const setup::SetUpDigests& digests) {
  return mismatch(folder, world, digests);
}

SeriesState seriesCheck(const std::string& folder, const World& world) {
  const SeriesFolder read = readSeriesFolder(folder);
  refreshCopiedSeries(read);
  return judgeSeries(read, world);
}

}  // namespace runs
