#pragma once
// The open project without its window: the World that every page edits in
// place, the one road of its changes, its undo history with the debounce
// that records it, the modified mark, and the removal of the results a
// change makes stale. The window is a view of it: it connects to the signals
// below and shows what they say.

#include "interface/document/ChangeGate.h"
#include "interface/document/Debounce.h"
#include "interface/document/FolderWatch.h"
#include "interface/document/NewestJob.h"
#include "interface/document/ProjectHistory.h"
#include "interface/document/ProjectionFiles.h"
#include "interface/document/RunState.h"
#include "interface/document/SceneDifference.h"
#include "interface/document/SetupSpectrum.h"
#include "interface/document/Staleness.h"
#include "common/core/RunControl.h"
#include "runs/SetupFigures.h"
#include "world/World.h"

#include <QObject>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace document {

// One change of the World: nothing when the edit changes nothing; otherwise
// the gate's verdict when it makes stored results stale, then the edit.
struct Changed {
  WorldAccessor::Applied applied = WorldAccessor::Applied::Unchanged;
  StateDifference difference;
  ChangeGate::Outcome admitted;  // why a refusal, and whether the question was shown
};

// Who a change of that difference tells, besides the removal of what it
// makes stale (staleAfter, by the results' records).
struct Reaction {
  bool figures = false;                 // the set-up's figures are computed again (figuresNumber() grows)
  bool reconstructionSettings = false;  // the reconstruction tab follows the settings
  bool previewPage = false;             // the projection tab shows the preview, or the series when it is current
  bool preview = false;                 // the automatic preview follows once the state settles
};
Reaction reactionTo(const StateDifference& d);

// One change of the open project's World as the views see it, made by an
// edit or by a step of the undo history alike.
struct Change {
  StateDifference difference;
  // The scene's parts that differ between the state before and after.
  SceneDifference scene;
  // Undo or redo: the World is another whole state, which no page has shown yet.
  bool step = false;
  // What an edit of the open project asks of the tabs (none for a step,
  // which brings a whole state, or without an open project).
  Reaction reaction;
  // An edit that brings the preview page forward (reaction.previewPage):
  // whether the stored series is the set-up's now, so that the series
  // stays on show instead. False while the projections folder is being
  // listed or the digests of the edited set-up are being taken
  // (ProjectDocument::seriesCurrent follows when they tell so, unless
  // another change, a run or a Monte Carlo preview came first).
  bool seriesCurrent = false;
  // Names and looks alone: nothing the set-up's figures or images come from.
  bool looksAlone() const { return !difference.staleResults() && !difference.preview && !difference.renderMode; }
};

}  // namespace document

Q_DECLARE_METATYPE(document::Change)

class ProjectDocument : public QObject {
  Q_OBJECT

public:
  static constexpr int kHistoryLimit = 100;
  static constexpr int kStateDelayMs = 500;

  // Every change of the World reaches change() (the pages through the bus's
  // WorldAccessor::change). The clock is the state debounce's.
  explicit ProjectDocument(Debounce::Clock clock = Debounce::steadyClock(), QObject* parent = nullptr);
  // Waits a bounded time for the removals and the computations still running.
  ~ProjectDocument() override;

  World& world() { return world_; }
  const World& world() const { return world_; }
  bool isOpen() const { return world_.projectLoaded; }

  // The project differs from its file. Every call emits modifiedChanged.
  bool isModified() const { return !saved_; }
  // The same mark the other way round, where the window reads it.
  const bool& saved() const { return saved_; }
  void setModified(bool modified);
  // How many times the project has been marked modified: a save learns by it
  // whether the World it wrote is still the one shown, and a refusal whether
  // it still holds.
  std::uint64_t modifications() const { return modifications_; }

  // The one road of a change of the World: the edit is tried on a copy and
  // the two states compared by what each result is computed from (the values
  // derived from the radiographs following them). Nothing differs: nothing
  // happens (Unchanged), the same entry chosen again asks nothing. Otherwise,
  // when the change touches what results are computed from, the gate decides
  // (refused while work that it would make stale runs, changeRefused saying
  // why, else asked, once per gesture, when stored results that match the
  // set-up now would not match it after, as their records tell:
  // document::staleAfter); then, top to bottom: those results go (a result
  // already of another set-up stays), the edit is made in place, the project is
  // marked modified, the state debounce restarts, the figures follow, and
  // the views are told (changed). Names and looks
  // alone are marked and recorded, nothing else; display modes, visibility
  // and the image the preview shows, which the project file does not hold,
  // are recorded and not marked; the output folders, which undo keeps, are
  // marked and not recorded. Without an open project the edit is made and
  // only the views are told (the advanced settings on the start page).
  document::Changed change(const WorldAccessor::Edit& edit);
  // The user's gesture ended (a button pressed or released, a key pressed):
  // the next change asks again.
  void endGesture() { gate_.endGesture(); }
  document::ChangeGate& gate() { return gate_; }
  // What runs on the project's folders now: the work holding them (a run's
  // chain, a reconstruction), or what the projection tab frames without
  // holding them (a Monte Carlo run of its own).
  document::Work runningWork() const;
  // A run or a Monte Carlo preview of the projection tab begins (true) or
  // ends: a verdict on the series still awaited from an edit's digests is
  // dropped when one begins.
  void setProjectionTabRunning(bool running);

  // A change that only the figures and the mark follow (a new project):
  // marked modified, the figures computed again.
  void markChanged();

  // The set-up's spectrum, computed once per change that stales it (and by
  // refreshFigures) off the window's thread, and read by whoever shows it;
  // null while it is computed (spectrumPending) and when its computation
  // failed (figuresFailed said why).
  const Spectrum* spectrum() const { return spectrumValid_ ? &spectrum_ : nullptr; }
  // Why spectrum() is null once that is known; empty while it is computed.
  const QString& spectrumError() const { return spectrumError_; }
  // The newest set-up's spectrum is being computed: spectrumReady or figuresFailed follows.
  bool spectrumPending() const { return spectrumAnswered_ < figureRequests_; }
  // The spectrum as the views read it.
  SetupSpectrum setupSpectrum() const { return {spectrum(), spectrumError(), spectrumPending()}; }
  // Computes the figures of the World as it is now (after an open, a change,
  // a step of the history): the spectrum, then the noise model, each on a
  // thread of its own. Its cost grows with the set-up (the filters): the
  // window never waits for it. A spectrum still computed for a state before
  // is cancelled, and only the newest set-up's figures are published.
  // `computed`: the spectrum of the World as it is now, computed already (by
  // the loading of the project): published at once, only the noise model
  // is computed.
  void refreshFigures(std::optional<Spectrum> computed = std::nullopt);
  // The figures of the newest set-up whose noise model has been made
  // (figuresReady); null before, and once a change has made them stale.
  const runs::SetupFigures* figures() const { return figuresValid_ ? &figures_ : nullptr; }
  // The number of the newest request for figures, from 1: figures() are of that request.
  std::uint64_t figuresNumber() const { return figureRequests_; }
  // What the set-up's figures are computed with; tests replace them. A
  // spectrum gives nothing when its control was cancelled first.
  struct FigureComputations {
    std::function<std::optional<Spectrum>(const World&, const RunControl&)> spectrum =
        [](const World& world, const RunControl& control) { return runs::setupSpectrum(world, control); };
    std::function<NoisePtr(const World&, const Spectrum&)> noise = runs::setupNoise;
  };
  void setFigureComputations(FigureComputations computations) { computations_ = std::move(computations); }
  // Spectra and noise models begun so far; of each at most one runs and one
  // waits, the newest request taking the waiting place.
  int spectrumComputationsStarted() const { return spectrumJob_.started(); }
  int noiseComputationsStarted() const { return noiseJob_.started(); }

  // The undo history: a change restarts the debounce; once it settles the
  // World is recorded, with its set-up's digests taken when the change was
  // made, and, when a change since the last state made the preview stale
  // (and the automatic preview is on), one preview of the newest set-up
  // asked for.
  void stateChange(bool preview = true);
  // The state timer's timeout: records when the debounce has settled, else looks again later.
  void settleState();
  QTimer* stateTimer() const { return stateTimer_; }
  // While a gesture holds the history (a drag in the 3-D view), its changes
  // settle as one state, the delay after the gesture lets go.
  void holdHistory(bool held);
  void recordState();
  // Emptied, the debounce stopped: no state of a closed project is recorded later.
  void clearHistory();
  // Undo (-1) or redo (+1), from an edit still within its pause too (it is
  // recorded first): a change that restores the other state, keeping
  // the project's folders, the machine settings and what the last load found
  // (names and looks alone: no question, no removal, no preview): false when
  // there is no such state, when running work would be made stale
  // (changeRefused says why) or when the user keeps the results the other
  // state would make stale.
  bool stepHistory(int step);
  const std::deque<document::State>& history() const { return history_.states; }
  std::deque<document::State>& history() { return history_.states; }
  const std::int64_t& historyIndex() const { return history_.index; }
  const document::ProjectHistory& undoHistory() const { return history_; }
  // The digests of the states, the World as it is now among them: taken off
  // this thread at each change made, step of the history and open (the
  // listing's listed() tells when they come).
  const document::StateDigests& stateDigests() const { return digests_; }

  // The World becomes `other` (a project opened, a new one): its folders are
  // watched from now on, and it owes its preview (previewInSight).
  void assignWorld(const World& other);
  // A view that shows the preview came into sight: the projection tab, or
  // the 3-D view with its detector screen. A project opened or created owes
  // its preview until then: with the automatic preview on, previewRequested
  // asks for it once (the projection tab shows the stored one when it is
  // the set-up's, else computes it). A preview asked for since the open
  // (after an edit, an undo) was that one.
  void previewInSight();
  bool owesPreview() const { return previewOwed_; }
  // The open project's results are in the folders below `projectDirectory`
  // from now on (a new project, Save as): watched.
  void placeResultsIn(const std::string& projectDirectory);
  // The output folders of a project in `projectDirectory`, as placeResultsIn sets them.
  static void placeResults(World& world, const std::string& projectDirectory);
  // The project closes: no folder is watched, no state recorded later.
  void close();

  // Deletes, on a thread of its own, the stale results of the folder the
  // World names now, once no run writes it.
  void deleteResults(ResultKind kind);
  // The project closes with its edits discarded: the previews computed for
  // them go now, so that the next open computes one of the project as saved.
  void discardEditedPreviews();
  // Waits up to timeoutMs for every removal; false when one still runs.
  bool waitForRemovals(unsigned long timeoutMs) { return runState_.waitForRemovals(timeoutMs); }
  // Who writes the result folders now: a run or the removals. The tabs hold
  // it for their runs; a run in progress is no set-up and no undo state.
  RunState& runState() { return runState_; }
  const RunState& runState() const { return runState_; }

  // The listing of the projections folder that the views and the change gate ask
  // (through WorldAccessor::listedProjectionFiles). The document's removals
  // keep it current; whoever else writes the folder (a run) calls filesGoing
  // when it starts and reread when it ends.
  ProjectionFileState& projectionFiles() { return projectionFiles_; }

  // The folders may have changed (the window is active again, or the watch
  // saw it): the projections are listed again and foldersChanged follows,
  // unless this program's own work writes them (its end lists them).
  void lookAtFolders();
  // How often the folder's lock is asked after while another program's run
  // holds the projections folder: a run killed outright leaves no change
  // the watch could see.
  static constexpr int kOtherRunLookMs = 500;
  // The files the views show now, watched besides the folders.
  void followShownFiles(const QStringList& files) { folderWatch_.watchFiles(files); }
  const FolderWatch& folderWatch() const { return folderWatch_; }

signals:
  void modifiedChanged();
  // The listing of the projections folder and the digests of an edited
  // set-up, which came after the edit, tell that the stored series is the
  // set-up's again: it comes forward. Only while the document is still at
  // the edit's state and no run or Monte Carlo preview of the projection tab
  // began since. The projection tab takes this verdict as it is and keeps
  // none of its own.
  void seriesCurrent();
  // One preview of the newest set-up (the automatic preview is on).
  void previewRequested();
  // The World changed, by an edit or by undo or redo: every view follows
  // what differs, the scene's views by the parts that differ.
  void changed(const document::Change& change);
  // A change was refused while work runs: why, for the status bar.
  void changeRefused(QString reason);
  // Every removal of stale results asked for has ended; a run that waited for them may start.
  void removalsDone();
  // The set-up's spectrum cannot be computed: the text of the error.
  void figuresFailed(QString message);
  // spectrum() holds the newest set-up's spectrum.
  void spectrumReady();
  // figures() holds the newest set-up's spectrum and noise model.
  void figuresReady();
  // The newest set-up's noise model cannot be made: the text of the error.
  void noiseFailed(QString message);
  // Another program may have written, replaced or deleted results: the views
  // look at the files they show again.
  void foldersChanged();

private:
  // An edit still within its pause becomes a state now, before a step of the history.
  void recordPendingEdit();
  // previewRequested: a preview of the set-up as it is now, the one owed included.
  void requestPreview();
  // The folders of the open project are watched (none when no project is
  // open): what another program writes or deletes there comes back as
  // foldersChanged. Follows every change of the World's folders.
  void followFolders();
  // While the listing says another program writes the projections folder,
  // its lock is asked after; once nobody holds it the folders are looked at.
  void followOtherRun();
  // The gate's verdict on a change of the open project, the stale results
  // removed and the edit made; what the change differs in, the scene's parts
  // in `scene` when it is made.
  // A step of the history (`step`) restores a whole state: nothing is
  // derived from it, and its digests are those kept with it; an edit's are
  // taken now, off this thread.
  document::Changed decide(const WorldAccessor::Edit& edit, bool step, document::SceneDifference& scene);
  // What follows a change made: the mark, the undo debounce, the figures;
  // what the tabs are to show of it is put in `made`.
  void react(document::Change& made);
  void figuresStale();
  // The spectrum of the World as it is when its turn comes.
  document::NewestJob::Run spectrumRun();
  // The newest request's spectrum is known: shown, and its noise model asked for.
  void publishSpectrum(Spectrum spectrum);
  // The noise model of the World and spectrum as they are when its turn comes.
  document::NewestJob::Run noiseRun();
  // What the folders hold now, for the decision of a change.
  document::StoredNow storedNow();
  // What the proposed change makes stale, by the records of the results.
  document::Staleness staleAfter(const document::Proposal& proposal);
  void removeStale(const document::Staleness& stale);
  // Whether the listing's series is whole and computed from the World as it
  // is now (false while its files go); none while the folder is being listed
  // or the World's digests are being taken.
  std::optional<bool> seriesCurrentNow();
  // A listing or digests awaited by an edit that brought the preview page
  // forward have come: seriesCurrent when they tell the series current,
  // provided the document is still at the state of that edit and no run
  // began since.
  void tellAwaitedVerdict();
  // What a change would delete (`removes` tells what each removal would
  // take) that no removal asked for already takes.
  WorldAccessor::StoredResults storedResultsNotGoing(const document::Removes& removes,
                                                     WorldAccessor::Guarded guarded) const;

  World world_;
  bool saved_ = true;
  std::uint64_t modifications_ = 0;
  document::ProjectHistory history_;
  document::StateDigests digests_;
  Debounce stateDebounce_;
  bool historyHeld_ = false;
  bool previewStale_ = false;
  // The state (StateDigests::state) whose edit waits for the listing and
  // the digests that tell the series current; none when no edit waits.
  std::optional<std::uint64_t> seriesVerdictFor_;
  bool previewOwed_ = false;
  bool projectionTabRunning_ = false;
  document::ChangeGate gate_;
  QTimer* stateTimer_ = nullptr;
  QTimer* otherRunTimer_ = nullptr;
  Spectrum spectrum_;
  bool spectrumValid_ = false;
  QString spectrumError_;
  FigureComputations computations_;
  // Requests are numbered; only the newest's figures are published (the jobs').
  std::uint64_t figureRequests_ = 0;
  // The newest request whose spectrum, or its failure, is published.
  std::uint64_t spectrumAnswered_ = 0;
  runs::SetupFigures figures_;
  bool figuresValid_ = false;
  ProjectionFileState projectionFiles_;
  RunState runState_;
  FolderWatch folderWatch_;
  // Declared last, gone first: each waits for its computation still running,
  // whose end is then told to nobody.
  document::NewestJob spectrumJob_{"the set-up's spectrum"};
  document::NewestJob noiseJob_{"the set-up's noise model"};
};
