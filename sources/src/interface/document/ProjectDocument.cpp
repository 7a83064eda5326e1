// The document's reaction to changes and the removal of stale results.

#include "interface/document/ProjectDocument.h"

#include "runs/ProjectFolders.h"
#include "runs/Removal.h"
#include "runs/SeriesRecord.h"

#include "common/core/Log.h"
#include "interface/document/FailureText.h"
#include "interface/bus/WorldAccessor.h"

#include <QTimer>

#include <memory>
#include <utility>

namespace document {

Reaction reactionTo(const StateDifference& d) {
  Reaction r;
  if (d.radiographs) r.figures = r.previewPage = r.preview = true;
  if (d.reconstruction || d.reconstructionGeometry) r.reconstructionSettings = true;
  if (d.preview) r.preview = true;
  return r;
}

}  // namespace document

ProjectDocument::ProjectDocument(Debounce::Clock clock, QObject* parent)
    : QObject(parent),
      stateDebounce_(std::chrono::milliseconds(kStateDelayMs), clock),
      gate_(clock) {
  stateTimer_ = new QTimer(this);
  stateTimer_->setObjectName("stateTimer");
  stateTimer_->setSingleShot(true);
  stateTimer_->setInterval(kStateDelayMs);
  connect(stateTimer_, &QTimer::timeout, this, [this] { settleState(); }, Qt::DirectConnection);
  // A removal takes the folders the project names when it is asked for.
  runState_.setProject([this] { return runs::ProjectFolders::of(world_); });
  WorldAccessor::setChanger(this, [this](const World& world, const WorldAccessor::Edit& edit) {
    // Every page edits the document's World; another is a fault of the caller's.
    if (&world != &world_) {
      KVR_LOG(error) << "A change of a set-up other than the open project's was not made";
      return WorldAccessor::Applied::Unchanged;
    }
    return change(edit).applied;
  });
  WorldAccessor::setProjectionFilesQuery(this, [this](const World& world) { return projectionFiles_.present(world); });
  // The listing tells the stored results against the World by the digests
  // kept for its state, taken off this thread: none of another World.
  projectionFiles_.setDigests([this](const World& world) -> std::optional<setup::SetUpDigests> {
    const setup::SetUpDigests* digests = &world == &world_ ? digests_.current() : nullptr;
    return digests ? std::optional<setup::SetUpDigests>(*digests) : std::nullopt;
  });
  connect(&digests_, &document::StateDigests::taken, this, [this] { projectionFiles_.digestsTaken(); });
  otherRunTimer_ = new QTimer(this);
  otherRunTimer_->setSingleShot(true);
  otherRunTimer_->setInterval(kOtherRunLookMs);
  connect(otherRunTimer_, &QTimer::timeout, this, [this] {
    if (!world_.projectLoaded) return;
    if (document::otherProcessHolder(world_.projectionsDirectory))
      otherRunTimer_->start();
    else
      lookAtFolders();
  });
  connect(&projectionFiles_, &ProjectionFileState::listed, this, [this] {
    followOtherRun();
    tellAwaitedVerdict();
    WorldAccessor::notifyProjectionFilesListed();
  });
  // Whoever asks a removal of projections, the listing follows it.
  followRemovals(projectionFiles_, runState_);
  connect(&runState_, &RunState::removalsDone, this, &ProjectDocument::removalsDone, Qt::DirectConnection);
  connect(&folderWatch_, &FolderWatch::changed, this, &ProjectDocument::lookAtFolders);
}

// Removals only delete files; the run state gives one still waiting for a
// run to end a bounded wait. The figures' jobs wait for their computations,
// which work on copies.
ProjectDocument::~ProjectDocument() {
  WorldAccessor::resetProjectionFilesQuery(this);
  WorldAccessor::resetChanger(this);
}

void ProjectDocument::setModified(bool modified) {
  saved_ = !modified;
  if (modified) ++modifications_;
  emit modifiedChanged();
}

document::Work ProjectDocument::runningWork() const {
  const RunState::Work holding = runState_.work();
  if (holding == RunState::Work::RunChain || projectionTabRunning_) return document::Work::Run;
  return holding == RunState::Work::Reconstruction ? document::Work::Reconstruction : document::Work::None;
}

document::Changed ProjectDocument::change(const WorldAccessor::Edit& edit) {
  document::Change made;
  const document::Changed decided = decide(edit, false, made.scene);
  if (decided.applied != WorldAccessor::Applied::Done) return decided;
  made.difference = decided.difference;
  if (world_.projectLoaded) react(made);
  // The views show the World, project or not.
  emit changed(made);
  return decided;
}

document::Changed ProjectDocument::decide(const WorldAccessor::Edit& edit, bool step, document::SceneDifference& scene) {
  document::Changed changed;
  document::Proposal proposal = document::propose(world_, edit, !step);
  changed.difference = proposal.difference;
  if (proposal.difference.none()) return changed;
  // A World of no open project (the advanced settings before a project is
  // open) holds nothing that could be saved, shown or deleted.
  if (world_.projectLoaded) {
    const document::Staleness stale = staleAfter(proposal);
    if (const auto guarded = document::guardsOf(proposal.difference); !guarded.empty()) {
      changed.admitted = gate_.admit(guarded, world_, runningWork(), stale.asked);
      if (changed.admitted.verdict == document::ChangeGate::Verdict::Refused) {
        KVR_LOG(info) << "Change refused: " << changed.admitted.reason.toStdString();
        emit changeRefused(changed.admitted.reason);
        changed.applied = WorldAccessor::Applied::Refused;
        return changed;
      }
      if (!changed.admitted.go()) {
        changed.applied = WorldAccessor::Applied::Declined;
        return changed;
      }
    }
    removeStale(stale);
  }
  // Compared part by part before the edit is made: cheap on a scene of thousands.
  scene = document::sceneDifferenceBetween(world_, proposal.after);
  document::make(world_, edit, proposal);
  changed.applied = WorldAccessor::Applied::Done;
  // The state the edit makes is the proposal's World, made again in place:
  // its digests are taken of that copy, off this thread.
  if (!step && world_.projectLoaded) digests_.take(std::move(proposal.after));
  return changed;
}

WorldAccessor::StoredResults ProjectDocument::storedResultsNotGoing(const document::Removes& removes,
                                                                    WorldAccessor::Guarded guarded) const {
  WorldAccessor::StoredResults found = document::storedResults(removes, guarded);
  const std::string& projections = world_.projectionsDirectory;
  if (runState_.removing(ResultKind::Projections, projections)) found.radiographs = found.scatter = false;
  if (runState_.removing(ResultKind::Scatter, projections)) found.scatter = false;
  if (runState_.removing(ResultKind::Reconstructions, world_.reconstructionDirectory)) found.reconstructions = false;
  // Without the merged series, no reconstruction was made from it.
  if (guarded == WorldAccessor::Guarded::Scatter && !found.scatter) found.reconstructions = false;
  return found;
}

namespace {

// What each removal would take: as the listing of the folders found it by
// the removal rule, where the listing still holds the projections folder
// (`projections`) or the volumes (`volumes`) as they are; else by `byName`.
document::Removes removesAsListed(const ProjectionListing* listed, bool projections, bool volumes,
                                  document::Removes byName) {
  return [=](ResultKind kind) {
    if (kind == ResultKind::Reconstructions && volumes) return listed->removable.reconstructions;
    if (kind == ResultKind::Projections && projections) return listed->removable.radiographs;
    if (kind == ResultKind::Scatter && projections) return listed->removable.scatter;
    return byName(kind);
  };
}

}  // namespace

// The series' record and the volumes from the listing, read off this thread.
// The question names what the removals would take: as the removal rule listed
// it with the folders, while that listing still holds the files there (no
// file came to or went from the projections folder, the same volumes);
// before the folders are listed, or once they changed, by the names of the
// results beside the records a removal goes by, read on this thread as the
// question needs them at the moment of the change.
document::StoredNow ProjectDocument::storedNow() {
  static const runs::SeriesFolder nothing;
  document::StoredNow stored;
  const ProjectionListing* listed = nullptr;
  bool projectionsListed = false;
  if (projectionFiles_.going(world_)) {
    stored.series = &nothing;
  } else if ((listed = projectionFiles_.listingFor(world_))) {
    // Believed while the series' record is still the one it read (its stat
    // alone here): a run rewriting it since, of either program, leaves the
    // decision to the difference, as before the folder was listed.
    const std::string record = runs::seriesRecordPath(world_.projectionsDirectory);
    if (listed->series.record == kvr::FileIdentity::of(record)) {
      stored.series = &listed->series;
      stored.computedFromNow = projectionFiles_.computedFrom(world_);
    }
    const kvr::FileIdentity folderNow = kvr::FileIdentity::of(world_.projectionsDirectory);
    projectionsListed = stored.series && listed->folderSeen == folderNow;
    stored.mergeOfOtherRadiographs = listed->scattered.offered.merge == runs::ProjectionSeries::Merge::OtherRadiographs;
    // The volumes' records as the listing read them, while the files there
    // are still those it found (names, sizes and times: no file is opened here).
    const std::string& volumes = world_.reconstructionDirectory;
    if (listed->volumesFolder == volumes && !runState_.removing(ResultKind::Reconstructions, volumes) &&
        runs::sameVolumes(listed->volumes, runs::listVolumes(volumes)))
      stored.volumes = &listed->volumes;
  }
  const document::Removes removes =
      removesAsListed(listed, projectionsListed, stored.volumes != nullptr, document::removesByName(world_));
  const WorldAccessor::StoredResults radiographs = storedResultsNotGoing(removes, WorldAccessor::Guarded::Radiographs);
  stored.radiographs = radiographs.radiographs;
  stored.reconstructions = radiographs.reconstructions;
  stored.scatter = storedResultsNotGoing(removes, WorldAccessor::Guarded::Scatter).scatter;
  return stored;
}

document::Staleness ProjectDocument::staleAfter(const document::Proposal& proposal) {
  // Names, looks, the preview's angle and the program's switches make nothing stale.
  if (!proposal.difference.staleResults()) return {};
  return document::staleAfter(storedNow(), world_, proposal.after, proposal.difference);
}

// One list, which the run state ranks down the chain of made files: the
// volumes, the stacks and the merge go before the series they were made
// from, whose images their records must still name.
void ProjectDocument::removeStale(const document::Staleness& stale) {
  std::vector<RunState::Asked> removals;
  const auto ask = [&](bool staleNow, ResultKind kind) {
    if (staleNow) removals.push_back({kind, resultFolder(world_, kind)});
  };
  ask(stale.series, ResultKind::Projections);
  ask(stale.merge, ResultKind::Scatter);
  ask(stale.preprocessing, ResultKind::Temporary);
  ask(stale.reconstructions, ResultKind::Reconstructions);
  runState_.remove(std::move(removals));
}

void ProjectDocument::react(document::Change& made) {
  const document::StateDifference& d = made.difference;
  const document::Reaction r = document::reactionTo(d);
  // A look the project file does not hold (a display mode, a visibility,
  // the image the preview shows) leaves nothing to save; it is still a state
  // of the history. The folders are saved, and undo keeps them: no state.
  if (d.inProjectFile()) setModified(true);
  if (d.inHistory()) stateChange(r.preview);
  if (d.folders) followFolders();
  if (r.figures) figuresStale();
  made.reaction = r;
  // Typed back to the set-up of the series stored (a series of another
  // set-up stays through edits): the series is on show again, once the
  // folder's listing and the set-up's digests, both made off this thread,
  // tell so. This is the one place that verdict is taken: the tab shows it.
  if (!r.previewPage) return;
  const std::optional<bool> current = seriesCurrentNow();
  made.seriesCurrent = current.value_or(false);
  seriesVerdictFor_ = current ? std::nullopt : std::optional<std::uint64_t>(digests_.state());
}

std::optional<bool> ProjectDocument::seriesCurrentNow() {
  if (projectionFiles_.going(world_)) return false;
  return projectionFiles_.computedFrom(world_);
}

// The listing and the digests come late on a busy machine (seconds after the
// edit): by then the user may have begun a Monte Carlo preview, whose images
// the tab shows, or made another change. A verdict taken for an earlier
// state, or after the tab was given to a run, would take the page from them.
void ProjectDocument::tellAwaitedVerdict() {
  if (!seriesVerdictFor_) return;
  if (*seriesVerdictFor_ != digests_.state()) {
    seriesVerdictFor_.reset();
    return;
  }
  const std::optional<bool> current = seriesCurrentNow();
  if (!current) return;
  seriesVerdictFor_.reset();
  if (*current) emit seriesCurrent();
}

void ProjectDocument::setProjectionTabRunning(bool running) {
  projectionTabRunning_ = running;
  // The run's or the preview's page is on show from now on.
  if (running) seriesVerdictFor_.reset();
}

void ProjectDocument::markChanged() {
  setModified(true);
  figuresStale();
}

void ProjectDocument::figuresStale() {
  // World::getMonteCarloScaling computes the flux again until the new figure arrives.
  world_.cachedFilteredFlux = -1.0;
  refreshFigures();
}

void ProjectDocument::refreshFigures(std::optional<Spectrum> computed) {
  spectrumValid_ = false;
  spectrumError_.clear();
  // Whatever is still being made belongs to the state before.
  figuresValid_ = false;
  ++figureRequests_;
  noiseJob_.cancel();
  if (computed) {
    spectrumJob_.cancel();
    spectrumAnswered_ = figureRequests_;
    publishSpectrum(std::move(*computed));
    return;
  }
  // A burst of changes (the voltage slider dragged) cancels each spectrum as
  // the next is asked for.
  spectrumJob_.request([this] { return spectrumRun(); });
}

namespace {
// What a computation of the figures hands back to the document's thread.
template <typename Result>
struct Outcome {
  Result result{};  // nothing once cancelled or failed
  QString error;
};
}  // namespace

document::NewestJob::Run ProjectDocument::spectrumRun() {
  auto outcome = std::make_shared<Outcome<std::optional<Spectrum>>>();
  // The thread works on a copy: the World may change or be replaced meanwhile.
  auto work = [world = world_, compute = computations_.spectrum, outcome](const RunControl& control) {
    const auto failure = document::failureOf([&] { outcome->result = compute(world, control); });
    if (failure) outcome->error = *failure;
  };
  return {std::move(work), [this, request = figureRequests_, outcome](bool newest) {
            if (!newest) return;
            spectrumAnswered_ = request;
            if (outcome->result) {
              publishSpectrum(std::move(*outcome->result));
              return;
            }
            spectrumError_ = outcome->error.isEmpty() ? QString("The spectrum was not computed") : outcome->error;
            noiseJob_.cancel();
            emit figuresFailed(spectrumError_);
          }};
}

void ProjectDocument::publishSpectrum(Spectrum spectrum) {
  spectrum_ = std::move(spectrum);
  spectrumValid_ = true;
  emit spectrumReady();
  // Dragging the voltage slider asks once per step: the newest request
  // waits for the model being made.
  noiseJob_.request([this] { return noiseRun(); });
}

document::NewestJob::Run ProjectDocument::noiseRun() {
  auto figures = std::make_shared<runs::SetupFigures>(runs::SetupFigures{spectrum_, nullptr});
  auto outcome = std::make_shared<Outcome<NoisePtr>>();
  // The thread works on copies: the World may change or be replaced meanwhile.
  auto work = [world = world_, compute = computations_.noise, figures, outcome](const RunControl&) {
    const auto failure = document::failureOf([&] { outcome->result = compute(world, figures->spectrum); });
    if (failure)
      outcome->error = *failure;
    else if (!outcome->result)
      outcome->error = "No noise model was made";
  };
  return {std::move(work), [this, figures, outcome](bool newest) {
            if (!newest) return;
            if (!outcome->error.isEmpty()) {
              KVR_LOG(warning) << "The noise figures of the set-up cannot be computed: "
                               << outcome->error.toStdString();
              emit noiseFailed(outcome->error);
              return;
            }
            figures->noise = outcome->result;
            figures_ = std::move(*figures);
            figuresValid_ = true;
            emit figuresReady();
          }};
}

// The folder is taken now: the removal never reads the document's World,
// which an open, a new project or an undo may replace while the removal waits.
void ProjectDocument::deleteResults(ResultKind kind) { runState_.remove(kind, resultFolder(world_, kind)); }

// The folder is resolved now, as the project names it; its records are read
// and the previews they vouch for removed on the removal's thread, which
// lists them at its start: a preview the next open of the same project
// writes later is another file, which the removal never takes. Work that
// wrote them has ended by then (the window waits for it before closing).
void ProjectDocument::discardEditedPreviews() {
  const std::string folder = resultFolder(world_, ResultKind::Preview);
  try {
    const runs::ProjectFolders folders = runs::ProjectFolders::previewsIn(folder);
    runState_.removeListed(ResultKind::Preview, folder,
                           [folders] { return runs::vouchedFor(folders, ResultKind::Preview); });
  } catch (const std::exception& e) {
    KVR_LOG(warning) << "The previews are kept: " << e.what();
  }
}

void ProjectDocument::followFolders() {
  QStringList folders;
  if (world_.projectLoaded)
    for (const ResultKind kind : {ResultKind::Projections, ResultKind::Reconstructions})
      folders << QString::fromStdString(resultFolder(world_, kind));
  folderWatch_.watch(folders);
}

void ProjectDocument::followOtherRun() {
  const std::optional<SeriesState> listed = world_.projectLoaded ? projectionFiles_.series(world_) : std::nullopt;
  if (listed && listed->kind == SeriesState::Kind::BeingWritten) {
    if (!otherRunTimer_->isActive()) otherRunTimer_->start();
  } else {
    otherRunTimer_->stop();
  }
}

void ProjectDocument::lookAtFolders() {
  if (!world_.projectLoaded) return;
  // This program's own run or removal writes them now; its end lists them.
  if (runState_.busy() || runningWork() != document::Work::None) return;
  projectionFiles_.refresh();
  emit foldersChanged();
}
