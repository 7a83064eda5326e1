// The document's undo history and the debounce that records it.

#include "interface/document/ProjectDocument.h"

#include "common/core/Log.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/document/StateDifference.h"

#include <map>
#include <string>
#include <vector>

#include <QTimer>


namespace {

// What a state of the project is not: the folders it is saved in and whether
// it is open, what the machine runs with and how the images are written (the
// user's choices in the advanced settings), and what the last load of its
// file found. Undo and redo keep them as they are now.
struct Surroundings {
  bool open;
  std::string projectDirectory;
  std::string projectionsDirectory;
  std::string reconstructionDirectory;
  std::int32_t threads;
  std::vector<std::int32_t> gpus;
  bool componentsSeparately;
  std::map<std::string, std::string> readFaults;
  recordjson::Conversions conversions;

  explicit Surroundings(const World& world)
      : open(world.projectLoaded),
        projectDirectory(world.projectDirectory),
        projectionsDirectory(world.projectionsDirectory),
        reconstructionDirectory(world.reconstructionDirectory),
        threads(world.Ncpu),
        gpus(world.GPUids),
        componentsSeparately(world.saveImageComponentsSeparately),
        readFaults(world.readFaults),
        conversions(world.conversions) {}
  void applyTo(World& world) const {
    world.projectLoaded = open;
    world.projectDirectory = projectDirectory;
    world.projectionsDirectory = projectionsDirectory;
    world.reconstructionDirectory = reconstructionDirectory;
    world.Ncpu = threads;
    world.GPUids = gpus;
    world.saveImageComponentsSeparately = componentsSeparately;
    world.readFaults = readFaults;
    world.conversions = conversions;
  }
};

// Whether the World is the recorded state, what is no state's aside.
bool sameState(World recorded, const World& world) {
  Surroundings(world).applyTo(recorded);
  return document::differenceBetween(recorded, world).none();
}

}  // namespace

void ProjectDocument::assignWorld(const World& other) {
  world_ = other;
  previewOwed_ = true;
  followFolders();
}

// The preview is computed for a view that shows it: a project opened while
// another tab is in front computes none until one of them is.
void ProjectDocument::previewInSight() {
  if (previewOwed_ && world_.projectLoaded && world_.autoPreview) requestPreview();
}

void ProjectDocument::requestPreview() {
  previewOwed_ = false;
  emit previewRequested();
}

void ProjectDocument::placeResultsIn(const std::string& projectDirectory) {
  world_.projectionsDirectory = projectDirectory + "/projections/";
  world_.reconstructionDirectory = projectDirectory + "/reconstructions/";
  world_.projectLoaded = true;
  followFolders();
}

void ProjectDocument::close() {
  world_.projectLoaded = false;
  previewOwed_ = false;
  followFolders();
  // No state of a closed project is recorded later.
  clearHistory();
}

void ProjectDocument::stateChange(bool preview) {
  previewStale_ = previewStale_ || preview;
  stateDebounce_.restart();
  stateTimer_->start(kStateDelayMs);
}

void ProjectDocument::settleState() {
  if (!stateDebounce_.pending() || historyHeld_) return;
  if (!stateDebounce_.settle()) {
    stateTimer_->start(static_cast<int>(stateDebounce_.remaining().count()));
    return;
  }
  stateTimer_->stop();
  if (world_.autoPreview && previewStale_) requestPreview();
  previewStale_ = false;
  recordState();
}

void ProjectDocument::holdHistory(bool held) {
  if (held == historyHeld_) return;
  historyHeld_ = held;
  if (!held && stateDebounce_.pending()) stateChange(false);
}

void ProjectDocument::recordState() {
  while (static_cast<std::int64_t>(history_.size()) - 1 > historyIndex_) history_.pop_back();
  history_.push_back(world_);
  // What a load found describes the file, not a state: a step keeps the current one.
  history_.back().conversions.clear();
  history_.back().readFaults.clear();
  historyIndex_ = static_cast<std::int64_t>(history_.size()) - 1;
  if (static_cast<std::int64_t>(history_.size()) > kHistoryLimit) {
    history_.pop_front();
    --historyIndex_;
  }
}

void ProjectDocument::clearHistory() {
  historyHeld_ = false;
  stateDebounce_.cancel();
  stateTimer_->stop();
  previewStale_ = false;
  gate_.endGesture();
  history_.clear();
  historyIndex_ = 0;
}

// The edit is the state the user steps from: without it Ctrl+Z at once would
// skip it and redo lose it. Its preview is not asked for: the step leaves it.
// An edit of what no state holds (the machine settings), or one recorded
// already, makes no state.
void ProjectDocument::recordPendingEdit() {
  if (!stateDebounce_.pending()) return;
  stateDebounce_.cancel();
  stateTimer_->stop();
  previewStale_ = false;
  if (!history_.empty() && sameState(history_[static_cast<std::size_t>(historyIndex_)], world_)) return;
  recordState();
}

bool ProjectDocument::stepHistory(int step) {
  recordPendingEdit();
  const std::int64_t target = historyIndex_ + step;
  if (target < 0 || target >= static_cast<std::int64_t>(history_.size())) return false;
  World restored = history_[static_cast<std::size_t>(target)];
  Surroundings(world_).applyTo(restored);
  document::Change shown;
  shown.step = true;
  // One step is one gesture: the next asks again. The state restored is
  // whole: nothing is derived from it.
  gate_.endGesture();
  const document::Changed decided = decide([&restored](World& w) { w = restored; }, false, shown.scene);
  gate_.endGesture();
  if (decided.applied != WorldAccessor::Applied::Done && decided.applied != WorldAccessor::Applied::Unchanged) return false;
  historyIndex_ = target;
  if (decided.applied == WorldAccessor::Applied::Unchanged) return true;
  shown.difference = decided.difference;
  const document::StateDifference& d = shown.difference;
  // Another state than the project file holds; a display mode or a
  // visibility alone is none the file would hold.
  if (d.inProjectFile()) setModified(true);
  if (!shown.looksAlone()) refreshFigures();
  emit changed(shown);
  if (!shown.looksAlone() && world_.autoPreview && document::reactionTo(d).preview) requestPreview();
  return true;
}
