#include "runs/SeriesRecorder.h"

#include "common/image/AtomicFile.h"
#include "common/image/ImageMark.h"
#include "common/image/InputKinds.h"
#include "runs/RunFiles.h"
#include "world/ResultFiles.h"
#include "world/SetUpLooks.h"
#include "world/World.h"


#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <ctime>
#include <sstream>

namespace fs = boost::filesystem;

namespace runs {

namespace {

constexpr char kRecordName[] = "series.key";
constexpr auto kRewriteEvery = std::chrono::seconds(1);

std::string localTime(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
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
    text << seriesrecord::kSpectrumSource << fs::path(s.name).filename().string();
  else
    text << s.voltage / 1000.0 << " kV";
  return text.str();
}

// The digests the record names, taken of the World now.
setup::SetUpDigests recordDigests(const World& world) {
  setup::SetUpDigests digests;
  digests.series = setup::seriesDigest(world);
  digests.matrices = setup::matricesDigest(world);
  digests.geometry = setup::geometryDigest(world);
  digests.beam = setup::beamDigest(world);
  return digests;
}

}  // namespace

int projectionCount(const World& world) {
  return world.projectionMatrices.empty() ? world.n : int(world.projectionMatrices.size());
}

std::string seriesRecordPath(const std::string& folder) { return (fs::path(folder) / kRecordName).string(); }

SeriesNames seriesNames(const World& world, const std::string& folder) {
  SeriesNames names;
  const std::pair<std::vector<std::string>*, int> lists[] = {
      {&names.projections, projectionCount(world)}, {&names.references, world.Nrefs}, {&names.darks, world.Ndarks}};
  for (std::size_t k = 0; k < seriesrecord::kKinds.size(); ++k)
    for (int i = 0; i < lists[k].second; ++i)
      lists[k].first->push_back((fs::path(folder) / seriesFileName(seriesrecord::kKinds[k].prefix, i, ".tif")).string());
  return names;
}

SeriesRecorder::SeriesRecorder(const World& world, const std::string& folder, const std::string& program)
    : SeriesRecorder(world, folder, program, recordDigests(world)) {}

SeriesRecorder::SeriesRecorder(const World& world, const std::string& folder, const std::string& program,
                               const setup::SetUpDigests& digests)
    : record_(seriesRecordPath(folder)), run_(kvr::newRunId()) {
  head_.setting("program", program)
      .setting("started", localTime(std::time(nullptr)))
      .setting(seriesrecord::kRun, run_)
      .setting(seriesrecord::kTemporaryNames, kvr::temporaryNameMark())
      .setting("source", sourceSummary(world))
      .setting("setup", digests.series)
      .setting("poses", seriesrecord::kPosesAsPlaced)
      .setting("matrices", digests.matrices)
      .setting("geometry", digests.geometry)
      .setting("beam", digests.beam)
      .setting("projections", projectionCount(world))
      .setting("references", world.Nrefs)
      .setting("darks", world.Ndarks)
      .setting(seriesrecord::kBands, world.saveImageComponentsSeparately ? std::max(world.components, 0) : 0);
  for (const fs::path& mesh : meshFiles(world))
    head_.input(kvr::inputs::kMeshes, kvr::FileIdentity::withDigestOf(mesh));
}

void SeriesRecorder::replacing(std::vector<kvr::FileIdentity> images) {
  std::lock_guard<std::mutex> lock(mutex_);
  replaced_ = std::move(images);
}

kvr::MadeFrom SeriesRecorder::withImages(const char* state, std::size_t count) const {
  kvr::MadeFrom made = head_;
  made.setting(seriesrecord::kState, state);
  for (const kvr::FileIdentity& image : replaced_) made.input(seriesrecord::kReplacedImages, image);
  for (std::size_t i = 0; i < count && i < images_.size(); ++i) made.output(images_[i]);
  return made;
}

void SeriesRecorder::write(const char* state) {
  // A name another program took during the run stays its: said once, not
  // at each image.
  if (!nameTaken_.empty()) throw kvr::NameChangedError(record_, nameTaken_);
  try {
    kvr::writeRecord(record_, withImages(state, images_.size()));
  } catch (const kvr::NameChangedError& e) {
    nameTaken_ = e.what();
    throw;
  }
  listed_ = images_.size();
  recordWritten_ = kvr::FileIdentity::of(record_);
  if (toldOfRecord_) toldOfRecord_(record_);
  writtenOnce_ = true;
  lastWritten_ = std::chrono::steady_clock::now();
}

void SeriesRecorder::onRecordWritten(std::function<void(const std::string&)> written) {
  std::lock_guard<std::mutex> lock(mutex_);
  toldOfRecord_ = std::move(written);
}

void SeriesRecorder::begin() {
  std::lock_guard<std::mutex> lock(mutex_);
  write("running");
}

void SeriesRecorder::aboutToWrite() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (writtenOnce_) return;
  try {
    write("running");
  } catch (const std::exception&) {
    // The next image tries again; the end says so when it cannot.
  }
}

void SeriesRecorder::written(const std::string& path) {
  kvr::FileIdentity image = kvr::FileIdentity::withDigestOf(path);
  std::lock_guard<std::mutex> lock(mutex_);
  // The earlier series' image of that name is no more.
  replaced_.erase(std::remove_if(replaced_.begin(), replaced_.end(),
                                 [&image](const kvr::FileIdentity& old) { return old.path == image.path; }),
                  replaced_.end());
  images_.push_back(std::move(image));
  if (listed_ > 0 && std::chrono::steady_clock::now() - lastWritten_ < kRewriteEvery) return;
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
    // Only over the run's own record: whatever took its name since is not
    // written into.
    if (!writtenOnce_ || kvr::FileIdentity::of(record_) != recordWritten_ ||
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

}  // namespace runs
