#include "runs/RenderRun.h"

#include "common/core/UserMessage.h"
#include "renderer/RenderNames.h"
#include "renderer/Renderer.h"
#include "runs/NewSeries.h"
#include "runs/PreviewRecord.h"
#include "runs/Removal.h"
#include "runs/RunFiles.h"
#include "runs/RunPlan.h"
#include "runs/SeriesRecord.h"
#include "world/World.h"

#include <malloc.h>
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <mutex>

namespace runs {

namespace {

// The image a one-projection run writes into an output folder, its band
// images and the record beside it: vouched for by that record (the user's
// own, listing the very file or a copy of it). Anything else standing at
// these names is the user's: the run does not start over it (RunRefused),
// and each commit takes a name only while it holds what was found here.
void holdOneImage(RunPlan& plan, const std::string& image, const std::string& folder) {
  const std::vector<std::string> taken = plan.namesTaken();
  if (taken.empty()) return;
  NamesLooked looked = lookAtNames(taken, kvr::normalPath(kvr::recordPathOf(image)));
  for (const auto& [name, expected] : looked.found)
    if (expected.kind == kvr::NameAtCommit::Kind::file) plan.expectHolding(name, expected.device, expected.inode);
  const std::vector<std::string>& users = looked.users;
  if (users.empty()) return;
  throw RunRefused(refusalOverUnvouched("The run", users, "in " + kvr::excerpt(folder),
                                        "Nothing was written or deleted.",
                                        "or choose another output folder, then run again."));
}

// Images of the whole run and time spent so far, summed over the series as
// the renderer reports them.
class RunClock {
public:
  explicit RunClock(const World& world) : preview_(world.n == 1) {
    series_[0] = world.projectionMatrices.empty() ? world.n : std::int64_t(world.projectionMatrices.size());
    series_[1] = world.Nrefs;
    series_[2] = world.Ndarks;
  }

  // Seconds left for the images not yet made, at the mean pace so far. A
  // preview is a single image of whichever mode: nothing is left after it.
  double remainingAfter(int series, std::int64_t doneInSeries, double imageSeconds) {
    if (preview_) return 0.0;
    std::lock_guard<std::mutex> lock(mutex_);
    seconds_ += imageSeconds;
    std::int64_t all = 0, done = doneInSeries;
    for (int s = 0; s < 3; ++s) {
      all += series_[s];
      if (s < series) done += series_[s];
    }
    return done > 0 ? double(all - done) * seconds_ / double(done) : -1.0;
  }

private:
  const bool preview_;
  std::mutex mutex_;
  std::int64_t series_[3] = {0, 0, 0};
  double seconds_ = 0.0;
};

// A run's threads free hundreds of megabytes as it ends (each thread's
// images, in a malloc arena of its own), which glibc keeps for their reuse:
// a desktop session of Run and Stop would hold the most any run ever made.
// Given back to the system once the renderer is gone, however the run ends.
struct FreedMemoryGivenBack {
  ~FreedMemoryGivenBack() { ::malloc_trim(0); }
};

}  // namespace

std::string renderStepText(int series) {
  switch (series) {
    case 0: return "Computing projections";
    case 1: return "Computing reference images";
    case 2: return "Computing dark images";
    default: return std::string();
  }
}

RenderRun::RenderRun(World& world, RunControl& control) : world_(world), control_(control) {}

RenderRun::~RenderRun() = default;

void RenderRun::prepare(const std::string& folder) {
  setRecorder(digests_ ? std::make_shared<SeriesRecorder>(world_, folder, program_, *digests_)
                       : std::make_shared<SeriesRecorder>(world_, folder, program_),
              folder);
}

void RenderRun::setRecorder(std::shared_ptr<SeriesRecorder> record, const std::string& folder) {
  record_ = std::move(record);
  preparedFolder_ = folder;
}

void RenderRun::acquire(const std::string& folder) {
  written_.clear();
  createFolder(folder, "Cannot create the output folder");
  // A World of one projection is rendered as the preview of its mode, no
  // series: on the plan of its names, vouched for by the record beside it,
  // so that the next such run replaces its image and a user's file there stays.
  if (world_.n == 1) {
    const std::string prefix = folder + "/";
    const std::string image = seriesImageName(previewSeriesPrefix(prefix, world_.renderMode), 0, format_);
    return preview(
        RunPlan::ofPreview(world_, prefix, false, format_),
        [&image, &folder](RunPlan& plan) { holdOneImage(plan, image, folder); }, prefix,
        [this, &image](const std::vector<std::string>& bands) { recordPreview(image, previewSources(world_), bands); });
  }
  if (!record_ || preparedFolder_ != folder) prepare(folder);
  const std::shared_ptr<SeriesRecorder> taken = std::move(record_);
  SeriesRecorder& record = *taken;
  // A recorder handed over lists what it replaces already.
  if (!replacing_.empty()) record.replacing(replacing_);
  // However the run ends, the record's account of what it wrote is kept.
  struct KeepWritten {
    const SeriesRecorder& record;
    std::vector<kvr::FileIdentity>& into;
    ~KeepWritten() { into = record.files(); }
  } keep{record, written_};
  const std::string prefix = folder + "/";
  // Every name the run writes, before the first write. A run that would
  // write over a file no record vouches for is refused here, before its
  // record or anything else is written; a run whose question was asked
  // before (the desktop program's) holds its commits to what the names
  // hold as it starts.
  // Each commit of the run, the clean-up's record included, takes a name
  // only while it holds what the guard found there.
  const bool handedOver = plan_ && plan_->folders().projections.path == kvr::normalPath(folder);
  const std::shared_ptr<RunPlan> ownPlan =
      handedOver ? plan_ : std::make_shared<RunPlan>(RunPlan::ofAcquisition(world_, folder, false));
  RunPlan& plan = *ownPlan;
  const std::optional<StaleBeforeANewSeries> stale =
      removeStale_ ? std::optional<StaleBeforeANewSeries>(staleUnasked(plan)) : std::nullopt;
  // A plan made here without a look of its own takes the names as they are.
  if (!stale && !handedOver) plan.holdWhatIsThere();
  record.onRecordWritten([&plan](const std::string& file) { plan.committed(file); });
  // The record may outlive the run (the desktop program holds it): not its plan.
  struct Unplanned {
    SeriesRecorder& record;
    ~Unplanned() { record.onRecordWritten(nullptr); }
  } unplanned{record};
  const ScopedRunPlan planned(plan);
  try {
    if (stale) removeStaleBeforeANewSeries(*stale, folder, record);
    render(prefix, &record);
  } catch (...) {
    try {
      record.end(SeriesEnd::Failed);
    } catch (const std::exception&) {
      // The run's own failure is what the user must read.
    }
    throw;
  }
  record.end(control_.isCancelled() ? SeriesEnd::Interrupted : SeriesEnd::Whole);
}

void RenderRun::render(const std::string& prefix) { render(prefix, nullptr); }

void RenderRun::preview(const std::string& prefix,
                        const std::function<void(const std::vector<std::string>&)>& whole) {
  preview(RunPlan::ofPreview(world_, prefix, false, format_), holdPreviewNames, prefix, whole);
}

void RenderRun::preview(RunPlan plan, const std::function<void(RunPlan&)>& hold, const std::string& prefix,
                        const std::function<void(const std::vector<std::string>&)>& whole) {
  hold(plan);
  const ScopedRunPlan planned(plan);
  // The files of the preview as it wrote them: what the record lists, or
  // what goes when the preview does not end whole.
  const std::string image = seriesImageName(previewSeriesPrefix(prefix, world_.renderMode), 0, format_);
  std::mutex mutex;
  std::vector<kvr::FileIdentity> written;
  std::vector<std::string> bands;
  bool imageWritten = false;
  savedCallback_ = [&](const std::string& file) {
    const std::lock_guard<std::mutex> lock(mutex);
    written.push_back(kvr::FileIdentity::of(file));
    if (file == image)
      imageWritten = true;
    else
      bands.push_back(file);
  };
  struct Unsaid {
    std::function<void(const std::string&)>& callback;
    ~Unsaid() { callback = nullptr; }
  } unsaid{savedCallback_};
  try {
    render(prefix, nullptr);
    if (imageWritten && !control_.isCancelled()) {
      if (whole) whole(bands);
      return;
    }
  } catch (...) {
    takeBackPreview(written);
    throw;
  }
  takeBackPreview(written);
}

void RenderRun::render(const std::string& prefix, SeriesRecorder* record) {
  const FreedMemoryGivenBack givenBack;
  Renderer renderer(world_);
  renderer.useRunControl(control_);
  renderer.setImageFormat(format_);
  if (spectrum_) renderer.useSpectrum(*spectrum_);
  auto clock = std::make_shared<RunClock>(world_);
  RunControl& control = control_;
  // Every file the run writes, its band images too: the series' record
  // names the run before the first, lists each once written, and each
  // carries the run's mark.
  if (record) {
    renderer.setImageMarkRun(record->run());
    renderer.setAboutToSaveCallback([record](const std::string&) { record->aboutToWrite(); });
    renderer.setSavedCallback([record](const std::string& image) { record->written(image); });
  } else if (savedCallback_) {
    renderer.setSavedCallback(savedCallback_);
  }
  renderer.setProgressCallback([clock, &control](int current, int sum, int total, double runTime, int step) {
    RunProgress p;
    p.step = renderStepText(step);
    p.stepIndex = step;
    p.current = current;
    p.done = sum;
    p.total = total;
    p.fraction = total > 0 ? double(sum) / double(total) : -1.0;
    p.unitSeconds = runTime;
    p.remainingSeconds = clock->remainingAfter(step, sum, runTime);
    control.report(p);
  });
  renderer.render(prefix);
}

}  // namespace runs
