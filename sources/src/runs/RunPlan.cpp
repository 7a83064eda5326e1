/*
 * Tells which file names a run may write and what each of them must hold when the run replaces it.
 * A plan either lists its names as normalised paths or, for an acquisition, derives them from
 * counts and a folder. ScopedRunPlan hands the plan to the code that commits files: atCommit gives
 * what is expected at a name, and hold stores what stands there afterwards. A planned name without
 * a stored expectation must be free, so holdWhatIsThere has to come before the first write when
 * earlier files are to be replaced. The expectations are shared under a mutex.
 */
#include "runs/RunPlan.h"

#include "common/core/UserMessage.h"
#include "common/image/MadeFrom.h"
#include "renderer/RenderNames.h"
#include "runs/PreviewRecord.h"
#include "runs/ScatterMerge.h"
#include "runs/ScatterRecord.h"
#include "common/core/Errors.h"
#include "runs/SeriesRecorder.h"
#include "world/ResultFiles.h"
#include "world/World.h"

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <utility>

namespace fs = boost::filesystem;

namespace runs {

namespace {

constexpr char kScatterStem[] = "MCS_scatter_filtered_";

// A text shorter than `head` compares unequal, so it needs no length test of its own.
bool startsWith(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The index that `name` gives between `head` and `tail`, written as the
// series' names write theirs (seriesImageName's one reading of an index).
std::optional<int> indexBetween(const std::string& name, const std::string& head, const std::string& tail) {
  // The length test asks for at least one character between the two ends, and keeps them from
  // overlapping in a short name.
  if (name.size() <= head.size() + tail.size() || !startsWith(name, head) || !endsWith(name, tail))
    return std::nullopt;
  const std::string digits = name.substr(head.size(), name.size() - head.size() - tail.size());
  // The digits are put into a radiograph's name so that the same reader judges them:
  // "MCS_scatter_filtered_0012.tif" is read as "proj_0012.tif".
  const std::optional<SeriesImage> read = seriesImageName("proj_" + digits + ".tif");
  if (!read) return std::nullopt;
  return read->index;
}

// One switch for the whole process, read at each commit that meets a name off the plan; atomic
// because commits may come from several threads.
std::atomic<bool> offThePlanFails{false};

}  // namespace

// The expectations lie behind a pointer: a plan can then be moved although a mutex cannot, and
// const methods can still update them.
RunPlan::RunPlan(ProjectFolders folders) : folders_(std::move(folders)), expected_(std::make_unique<Expectations>()) {}

// Leaves the list of names empty, which is what makes kindOf, key and namesTaken work from the
// counts and the projections folder instead.
RunPlan RunPlan::ofAcquisition(const World& world, const std::string& projectionsFolder, bool scatterChain) {
  RunPlan plan(ProjectFolders::of(world, projectionsFolder));
  Counts& c = plan.counts_;
  c.projections = projectionCount(world);
  c.references = world.Nrefs;
  c.darks = world.Ndarks;
  // As many band images as the bands, at most: a band of no detected photon
  // is not written.
  c.bands = world.saveImageComponentsSeparately ? std::max(world.components, 0) : 0;
  c.scatter = scatterChain;
  // At least 1, because kindOfName takes an index modulo this step and 0 would divide by zero.
  c.angleStep = std::max(1, world.angularSubsampling);
  c.width = world.width;
  c.height = world.height;
  return plan;
}

RunPlan RunPlan::ofReconstruction(const std::string& projectionsFolder, const std::string& reconstructionsFolder,
                                  const std::vector<std::string>& made) {
  RunPlan plan(ProjectFolders::ofResults(projectionsFolder, reconstructionsFolder));
  for (const std::string& file : made) {
    plan.listed_[kvr::normalPath(file)] = PlannedKind::ReconstructionFile;
    plan.listed_[kvr::normalPath(kvr::recordPathOf(file).string())] = PlannedKind::ReconstructionRecord;
  }
  return plan;
}

RunPlan RunPlan::ofPreview(const World& world, const std::string& prefix, bool monteCarlo, const std::string& format) {
  RunPlan plan(ProjectFolders::previewsIn(fs::path(prefix).parent_path().string()));
  plan.previewsOnly_ = true;
  // The image of `mode` and its record; its series' stem.
  const auto image = [&plan, &prefix, &format](World::RenderMode mode) {
    const std::string stem = previewSeriesPrefix(prefix, mode), file = seriesImageName(stem, 0, format);
    plan.listed_[kvr::normalPath(file)] = PlannedKind::PreviewImage;
    plan.listed_[kvr::normalPath(kvr::recordPathOf(file))] = PlannedKind::PreviewRecord;
    return stem;
  };
  // A Monte Carlo preview plans an image and a record for each of its modes, and no band images.
  if (monteCarlo) {
    for (const World::RenderMode mode : monteCarloPreviewModes()) image(mode);
    return plan;
  }
  const std::string stem = image(world.renderMode);
  const int bands = world.saveImageComponentsSeparately ? world.components : 0;
  for (int band = 0; band < bands; ++band)
    plan.listed_[kvr::normalPath(componentImageName(stem, 0, band, format))] = PlannedKind::PreviewBandImage;
  return plan;
}

// `run` is passed on with every expectation that atCommit returns for these names.
RunPlan RunPlan::ofNames(const std::vector<std::string>& files, const std::string& record, const std::string& run) {
  RunPlan plan{ProjectFolders{}};
  plan.namesOnly_ = true;
  plan.before_ = run;
  for (const std::string& file : files) plan.listed_[kvr::normalPath(file)] = PlannedKind::NamedFile;
  plan.listed_[kvr::normalPath(record)] = PlannedKind::NamesRecord;
  return plan;
}

// Judges a bare file name, without its folder, against the counts. Indexes start at 0, so 3
// projections plan proj_0000.tif to proj_0002.tif and proj_0003.tif is not the run's.
std::optional<PlannedKind> RunPlan::kindOfName(const std::string& name) const {
  const Counts& c = counts_;
  if (name == fs::path(seriesRecordPath(".")).filename().string()) return PlannedKind::SeriesRecord;
  const auto inSeries = [&c](const SeriesImage& image) {
    switch (image.series) {
      case SeriesImage::Series::Radiographs: return image.index < c.projections;
      case SeriesImage::Series::References: return image.index < c.references;
      case SeriesImage::Series::Darks: return image.index < c.darks;
    }
    return false;
  };
  if (const std::optional<SeriesImage> image = seriesImageName(name)) {
    // A name that reads as a series image is settled here: one of another format or beyond the
    // counts is refused, not tried against the patterns below.
    if (!image->tif || !inSeries(*image)) return std::nullopt;
    switch (image->series) {
      case SeriesImage::Series::Radiographs: return PlannedKind::Radiograph;
      case SeriesImage::Series::References: return PlannedKind::Reference;
      case SeriesImage::Series::Darks: return PlannedKind::Dark;
    }
  }
  if (const std::optional<BandImage> band = bandImageName(name))
    return band->image.tif && band->band < c.bands && band->image.series != SeriesImage::Series::Darks &&
                   inSeries(band->image)
               ? std::optional<PlannedKind>(PlannedKind::BandImage)
               : std::nullopt;
  // The names below belong to the scatter chain alone; without it they are not the run's, even
  // when such files lie in the folder.
  if (!c.scatter) return std::nullopt;
  const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
  // Scatter images exist for every angleStep-th projection and for the last one: 10 projections at
  // a step of 4 give 0, 4, 8 and 9.
  if (const std::optional<int> angle = indexBetween(name, kScatterStem, ".tif"))
    return *angle < c.projections && (*angle % c.angleStep == 0 || *angle == c.projections - 1)
               ? std::optional<PlannedKind>(PlannedKind::ScatterImage)
               : std::nullopt;
  // The image size is part of the tail, directly after the index: for 8 x 8 pixels
  // "proj_00008x8x1.raw" loses "8x8x1.raw" and leaves "0000", index 0.
  if (const std::optional<int> merged = indexBetween(name, "proj_", size + "x1.raw"))
    return *merged < c.projections ? std::optional<PlannedKind>(PlannedKind::MergedImage) : std::nullopt;
  if (name == fs::path(ScatterMerge::recordPath(".", c.width, c.height)).filename().string())
    return PlannedKind::MergeRecord;
  if (name == fs::path(scatterRecordPath(".")).filename().string()) return PlannedKind::ScatterRecord;
  return std::nullopt;
}

// Listed names are compared by their whole normalised path. Without a list, the file must lie in
// the projections folder before its bare name is judged.
std::optional<PlannedKind> RunPlan::kindOf(const std::string& file) const {
  if (!listed_.empty()) {
    const auto it = listed_.find(kvr::normalPath(file));
    return it == listed_.end() ? std::nullopt : std::optional<PlannedKind>(it->second);
  }
  if (!folders_.projections.holds(file)) return std::nullopt;
  return kindOfName(fs::path(file).filename().string());
}

// Wider than the plan itself: it tells whether a file lies where this run writes, so that a name
// missing from the plan can be noticed. A plan of names only claims just those names, so it never
// reports one as missing.
bool RunPlan::writesInto(const fs::path& file) const {
  if (namesOnly_) return has(file.string());
  if (previewsOnly_)
    return folders_.previews.holds(file) && isResultFileName(file.filename().string(), ResultKind::Preview);
  if (listed_.empty()) return folders_.projections.holds(file);
  if (folders_.projections.holds(file) || folders_.reconstructions.holds(file)) return true;
  // Listed files may lie outside both folders; a file beside one of them counts as well.
  for (const auto& [name, kind] : listed_)
    if (fs::path(name).parent_path() == fs::path(kvr::normalPath(file.string())).parent_path()) return true;
  return false;
}

// The index of an expectation. hold and atCommit must both use it, so that two spellings of one
// path meet in one entry.
std::string RunPlan::key(const std::string& file) const {
  if (!listed_.empty()) return kvr::normalPath(file);
  return folders_.projections.file(fs::path(file).filename().string());
}

std::vector<std::string> RunPlan::namesTaken() const {
  if (!listed_.empty()) {
    std::vector<std::string> taken;
    for (const auto& [name, kind] : listed_) {
      // lstat looks at the name itself, so a dangling link also counts as taken.
      struct stat status {};
      if (::lstat(name.c_str(), &status) == 0) taken.push_back(name);
    }
    return taken;
  }
  const ProjectFolder& folder = folders_.projections;
  std::vector<std::string> taken;
  boost::system::error_code error;
  // Without a list the folder is searched for names the counts allow. A folder that does not exist
  // sets `error` and gives an empty result.
  for (fs::directory_iterator it(folder.path, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (kindOfName(name)) taken.push_back(folder.file(name));
  }
  // Directory order is unspecified; sorting makes the result repeatable.
  std::sort(taken.begin(), taken.end());
  return taken;
}

// Replaces any earlier expectation for the name. Names off the plan are ignored, so callers need
// not test first.
void RunPlan::hold(const std::string& file, const kvr::NameAtCommit& expected) const {
  if (!has(file)) return;
  const std::lock_guard<std::mutex> lock(expected_->mutex);
  expected_->byName[key(file)] = expected;
}

void RunPlan::expectHolding(const std::string& file, unsigned long long device, unsigned long long inode) {
  hold(file, kvr::NameAtCommit::holding(device, inode));
}

void RunPlan::committed(const std::string& file) const {
  // What the name holds now is the run's own file: its next commit replaces that one.
  struct stat status {};
  // When nothing stands at the name, the earlier expectation is kept. A link is recorded as
  // itself, not as the file it points to.
  if (::lstat(file.c_str(), &status) != 0) return;
  hold(file, kvr::NameAtCommit::holding(static_cast<unsigned long long>(status.st_dev),
                                        static_cast<unsigned long long>(status.st_ino)));
}

// Accepts the files present now as ones the run may replace. A file that appears at a planned name
// later has another identity, or none recorded, and so differs from what is expected.
void RunPlan::holdWhatIsThere() {
  for (const std::string& file : namesTaken()) committed(file);
}

// No value means the name is off the plan, which differs from a planned name that must be free.
std::optional<kvr::NameAtCommit> RunPlan::atCommit(const std::string& file) const {
  if (!has(file)) return std::nullopt;
  const std::lock_guard<std::mutex> lock(expected_->mutex);
  const auto it = expected_->byName.find(key(file));
  kvr::NameAtCommit expected = it == expected_->byName.end() ? kvr::NameAtCommit::free() : it->second;
  // Set on the copy, so stored expectations need not carry it.
  expected.before = before_;
  return expected;
}

void RunPlan::refuseAChangedName(const std::string& file, const std::string& writer) const {
  const std::optional<kvr::NameAtCommit> expected = atCommit(file);
  if (!expected) return;
  const kvr::NameAtCommit there = kvr::whatStandsAt(file, kvr::LinkAtTarget::replace);
  // Identity is device and inode: a file swapped for another is refused, while one rewritten in
  // place still matches.
  if (there.kind != expected->kind || there.device != expected->device || there.inode != expected->inode)
    throw kvr::NameChangedError(file, writer + ": cannot replace " + kvr::excerpt(file) +
                                          ": another program put a file at its name during the run, and it was "
                                          "left as it is");
  // The caller removes the file next, so the name must be free at its next commit; the old inode
  // would no longer match.
  hold(file, kvr::NameAtCommit::free());
}

void namesOffThePlanFail(bool fail) { offThePlanFails = fail; }

// The check must precede the removal, or another program's file would be deleted. Without a plan
// the record is removed unchecked.
void removeRecordBeforeWrites(const RunPlan* plan, const std::string& record, const std::string& writer) {
  if (plan) plan->refuseAChangedName(record, writer);
  if (!kvr::removeRecord(record)) KVR_THROW(std::runtime_error, writer + ": cannot remove " + kvr::excerpt(record));
}

// Both callbacks keep a reference to the plan, so it must outlive this object.
ScopedRunPlan::ScopedRunPlan(const RunPlan& plan)
    : scoped_(
          [&plan](const fs::path& target) -> std::optional<kvr::NameAtCommit> {
            std::optional<kvr::NameAtCommit> expected = plan.atCommit(target.string());
            // Only with the switch on does an unlisted name in the run's own places throw;
            // otherwise the empty value goes back to the committing code.
            if (!expected && offThePlanFails && plan.writesInto(target))
              throw std::logic_error("A run wrote " + kvr::excerpt(target.string()) +
                                     ", a name its plan of files does not list");
            return expected;
          },
          [&plan](const fs::path& target, const kvr::NameAtCommit& holds) { plan.hold(target.string(), holds); }) {}

}  // namespace runs
