// The document's undo history and the debounce that records it.

#include "interface/document/ProjectDocument.h"

#include "common/core/Log.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/document/StateDifference.h"

#include <vector>

#include <QTimer>


namespace {

// What the machine runs with, and how the images are written: the user's
// choices in the advanced settings, not part of the project's states.
struct MachineSettings {
  std::int32_t threads;
  std::vector<std::int32_t> gpus;
  bool componentsSeparately;

  explicit MachineSettings(const World& world)
      : threads(world.Ncpu), gpus(world.GPUids), componentsSeparately(world.saveImageComponentsSeparately) {}
  void applyTo(World& world) const {
    world.Ncpu = threads;
    world.GPUids = gpus;
    world.saveImageComponentsSeparately = componentsSeparately;
  }
};

}  // namespace

void ProjectDocument::assignWorld(const World& other, bool keepLocation) {
  const bool open = world_.projectLoaded;
  const std::string projectDirectory = world_.projectDirectory;
  const std::string projectionsDirectory = world_.projectionsDirectory;
  const std::string reconstructionDirectory = world_.reconstructionDirectory;
  world_ = other;
  if (keepLocation) {
    // A state recorded before a Save as names the old project's folders.
    world_.projectLoaded = open;
    world_.projectDirectory = projectDirectory;
    world_.projectionsDirectory = projectionsDirectory;
    world_.reconstructionDirectory = reconstructionDirectory;
  }
}

void ProjectDocument::stateChange(bool preview) {
  previewStale_ = previewStale_ || preview;
  stateDebounce_.restart();
  stateTimer_->start(kStateDelayMs);
}

void ProjectDocument::settleState() {
  if (!stateDebounce_.pending()) return;
  if (!stateDebounce_.settle()) {
    stateTimer_->start(static_cast<int>(stateDebounce_.remaining().count()));
    return;
  }
  stateTimer_->stop();
  if (world_.autoPreview && previewStale_) emit previewRequested();
  previewStale_ = false;
  recordState();
}

void ProjectDocument::recordState() {
  while (static_cast<std::int64_t>(history_.size()) - 1 > historyIndex_) history_.pop_back();
  history_.push_back(world_);
  historyIndex_ = static_cast<std::int64_t>(history_.size()) - 1;
  if (static_cast<std::int64_t>(history_.size()) > kHistoryLimit) {
    history_.pop_front();
    --historyIndex_;
  }
}

void ProjectDocument::clearHistory() {
  stateDebounce_.cancel();
  stateTimer_->stop();
  previewStale_ = false;
  gate_.endGesture();
  history_.clear();
  historyIndex_ = 0;
}

namespace {

// What a restored state deletes, as the edits that make such a difference.
document::Reaction reactionTo(const document::StateDifference& d) {
  document::Reaction r;
  if (d.radiographs) r = document::reactionTo(document::Change::Other);
  if (d.scatter) r.scatterSeries = true;
  if (d.reconstruction) r.deleteReconstructions = r.deletePreprocessing = r.reconstructionSettings = true;
  if (d.reconstructionGeometry) r.deleteReconstructions = r.reconstructionSettings = true;
  if (d.preview) r.preview = true;
  return r;
}

std::vector<document::Guarded> guardsOf(const document::StateDifference& d) {
  std::vector<document::Guarded> guarded;
  if (d.radiographs) guarded.push_back(document::Guarded::Radiographs);
  if (d.scatter) guarded.push_back(document::Guarded::Scatter);
  if (d.reconstruction || d.reconstructionGeometry) guarded.push_back(document::Guarded::Reconstructions);
  return guarded;
}

}  // namespace

bool ProjectDocument::stepHistory(int step) {
  const std::int64_t target = historyIndex_ + step;
  if (target < 0 || target >= static_cast<std::int64_t>(history_.size())) return false;
  const World& other = history_[static_cast<std::size_t>(target)];
  const document::StateDifference difference = document::differenceBetween(world_, other);
  const std::vector<document::Guarded> guarded = guardsOf(difference);
  if (!guarded.empty()) {
    // One step is one gesture: the next asks again.
    gate_.endGesture();
    const document::ChangeGate::Outcome outcome = gate_.admit(guarded, world_, runningWork());
    gate_.endGesture();
    if (outcome.verdict == document::ChangeGate::Verdict::Refused) {
      KVR_LOG(info) << "Undo/redo refused: " << outcome.reason.toStdString();
      emit changeRefused(outcome.reason);
    }
    if (!outcome.go()) return false;
  }

  const document::Reaction r = reactionTo(difference);
  removeStale(r);
  historyIndex_ = target;
  const MachineSettings machine(world_);
  assignWorld(history_[static_cast<std::size_t>(target)], true);
  machine.applyTo(world_);
  // Another state than the project file holds.
  setModified(true);
  if (!difference.staleResults() && !difference.preview) {
    emit lookRestored();
    return true;
  }
  refreshFigures();
  emit stateRestored();
  if (world_.autoPreview && r.preview) emit previewRequested();
  return true;
}
