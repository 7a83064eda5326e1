// The document's undo history and the debounce that records it.

#include "interface/document/ProjectDocument.h"

#include "interface/bus/WorldAccessor.h"

#include <QTimer>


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

void ProjectDocument::stateChange() {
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
  if (world_.autoPreview) emit previewRequested();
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
  history_.clear();
  historyIndex_ = 0;
}

bool ProjectDocument::stepHistory(int step) {
  // A run works on the World as it is. A preview is no run: it starts again.
  if (runState_.runInProgress()) return false;
  const std::int64_t target = historyIndex_ + step;
  if (target < 0 || target >= static_cast<std::int64_t>(history_.size())) return false;
  if (!dropResultsOfOtherState()) return false;

  historyIndex_ = target;
  assignWorld(history_[static_cast<std::size_t>(target)], true);
  // Another state than the project file holds.
  setModified(true);
  refreshFigures();
  emit stateRestored();
  if (world_.autoPreview) emit previewRequested();
  return true;
}

// Stored radiographs and reconstructions were made from the current state.
bool ProjectDocument::dropResultsOfOtherState() {
  if (!world_.hasAnyProjectionImage() && !world_.hasReconstructionFiles() && !world_.hasTemporaryFiles()) return true;
  if (WorldAccessor::hasProjectionFiles(world_)) {
    if (!WorldAccessor::confirmProjectionsDeletion(world_)) return false;
  } else if (world_.hasReconstructionFiles()) {
    if (!WorldAccessor::confirmReconstructionsDeletion(world_)) return false;
  }
  WorldAccessor::notifyDeleteProjections();
  WorldAccessor::notifyDeleteReconstruction();
  WorldAccessor::notifyDeleteReconstructionPreprocessing();
  return true;
}
