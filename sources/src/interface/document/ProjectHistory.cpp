// The document's undo history and the debounce that records it.

#include "interface/document/ProjectHistory.h"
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
bool sameState(World recorded, World& world) {
  Surroundings(world).applyTo(recorded);
  return document::differenceLendingNames(recorded, world).none();
}

}  // namespace

namespace document {

std::optional<HistoryReach> historyReach(const ProjectHistory& history, const runs::SeriesFolder& series) {
  const std::int64_t count = static_cast<std::int64_t>(history.states.size());
  // From what is shown: an edit within its pause is undone by the first
  // step, which records it, and no redo is left after it.
  const std::int64_t pending = history.editPending ? 1 : 0;
  const std::int64_t lastRedo = history.editPending ? history.index : count - 1;
  // Nearest first, an undo before a redo of the same length: the first state
  // whose digests tell is the answer, unless one nearer is still digested.
  for (std::int64_t distance = 1; distance <= count + 1; ++distance) {
    bool digesting = false;
    for (const std::int64_t steps : {-distance, distance}) {
      const std::int64_t i = steps < 0 ? history.index + steps + pending : history.index + steps;
      if (i < 0 || i >= count || (steps > 0 && i > lastRedo)) continue;
      const State& state = history.states[static_cast<std::size_t>(i)];
      const setup::SetUpDigests* digests = takenDigests(state.digests);
      if (!digests) {
        digesting = digesting || state.digests.valid();
        continue;
      }
      if (!digesting &&
          runs::reconstructionMismatch(series, state.values, *digests) == runs::ReconstructionMismatch::Nothing)
        return HistoryReach{steps};
    }
    if (digesting) return std::nullopt;
  }
  return HistoryReach{};
}

}  // namespace document

// The World assigned is digested when it becomes a state of the history.
void ProjectDocument::assignWorld(const World& other) {
  digests_.forget();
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

void ProjectDocument::placeResults(World& world, const std::string& projectDirectory) {
  world.projectionsDirectory = projectDirectory + "/projections/";
  world.reconstructionDirectory = projectDirectory + "/reconstructions/";
  world.projectLoaded = true;
}

void ProjectDocument::placeResultsIn(const std::string& projectDirectory) {
  placeResults(world_, projectDirectory);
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
  history_.editPending = true;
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

// The state's digests were taken when the change that made it was made; a
// World given whole (an open, a new project) is digested now.
void ProjectDocument::recordState() {
  std::deque<document::State>& states = history_.states;
  history_.editPending = false;
  while (static_cast<std::int64_t>(states.size()) - 1 > history_.index) states.pop_back();
  if (!digests_.asked()) digests_.take(world_);
  // What the edit left as it was is shared with the state it was made on.
  states.emplace_back(world_, digests_.keep(), states.empty() ? nullptr : &states.back());
  // What a load found describes the file, not a state: a step keeps the current one.
  states.back().values.conversions.clear();
  states.back().values.readFaults.clear();
  history_.index = static_cast<std::int64_t>(states.size()) - 1;
  if (static_cast<std::int64_t>(states.size()) > kHistoryLimit) {
    states.pop_front();
    --history_.index;
  }
}

// The World may be given whole after this (an open, a new project, made in
// place): the first state recorded then takes its digests.
void ProjectDocument::clearHistory() {
  historyHeld_ = false;
  stateDebounce_.cancel();
  stateTimer_->stop();
  previewStale_ = false;
  gate_.endGesture();
  history_.states.clear();
  history_.index = 0;
  history_.editPending = false;
  digests_.forget();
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
  history_.editPending = false;
  const std::deque<document::State>& states = history_.states;
  if (!states.empty() && sameState(states[static_cast<std::size_t>(history_.index)].world(), world_)) return;
  recordState();
}

bool ProjectDocument::stepHistory(int step) {
  recordPendingEdit();
  const std::int64_t target = history_.index + step;
  if (target < 0 || target >= static_cast<std::int64_t>(history_.states.size())) return false;
  const document::State& state = history_.states[static_cast<std::size_t>(target)];
  World restored = state.world();
  const document::DigestsFuture digests = state.digests;
  Surroundings(world_).applyTo(restored);
  document::Change shown;
  shown.step = true;
  // One step is one gesture: the next asks again. The state restored is
  // whole: nothing is derived from it.
  gate_.endGesture();
  const document::Changed decided = decide([&restored](World& w) { w = restored; }, true, shown.scene);
  gate_.endGesture();
  if (decided.applied != WorldAccessor::Applied::Done && decided.applied != WorldAccessor::Applied::Unchanged) return false;
  history_.index = target;
  if (decided.applied == WorldAccessor::Applied::Unchanged) return true;
  // Taken when the state was made, and kept with it.
  digests_.adopt(digests);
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
