#pragma once
// The projection tab's run control: the full acquisition (its checks, the
// projections folder and its lock, the question before it replaces an
// earlier run's files and their clean-up, the renderer with its progress)
// and its scatter chain (the Monte Carlo scatter of the sampled angles, then
// its merge into the projections); the Monte Carlo runs asked on their own
// (scatter preview, photon tracks); Stop, the program's end by a signal, and
// the handlers of every end. The tab (ProjectionWidget) keeps the previews
// and the image on show: the control shows through it.
//
// The World copied when a full run starts drives the whole chain: the user may
// edit, undo or move objects meanwhile, and the scatter and the merge must
// still be those of the rendered projections.
//
// However a run ends, what the user agreed to replace is gone or still
// listed by the run's record: Stop, Quit and a failure remove what the run
// wrote and what is left of the series it replaced; the end by a signal and
// an outright kill leave both listed (runs/SeriesRecorder.h).

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/core/FolderLock.h"
#include "common/image/MadeFrom.h"
#include "interface/document/RunState.h"
#include "interface/document/SetupSpectrum.h"
#include "runs/NewSeries.h"
#include "world/SetUpLooks.h"
#include "world/World.h"

class ImageViewer;
class MergeWorker;
class MonteCarloWorker;
class ProjectionInfoWidget;
class QThread;
class QWidget;
class RendererWorker;

namespace projection {

// Progress of a full run after a renderer report: images done of all (earlier
// series counted whole), their percentage (integer division) and the seconds
// left at the pace so far, truncated (-1 before the first image).
struct AcquisitionProgress {
  int all = 0;
  int done = 0;
  int percent = 0;
  double remainingSeconds = -1.0;
};
AcquisitionProgress runProgress(int sum, int step, int n, int nRefs, int nDarks, double elapsedSeconds);

}  // namespace projection

class ProjectionRunControl : public QObject {
  Q_OBJECT

public:
  // What the viewer says in place of an image, made in the language shown.
  using Words = std::function<QString()>;
  // What the control shows through the tab it runs for.
  struct Tab {
    QWidget* widget = nullptr;  // the boxes' parent
    ProjectionInfoWidget* panel = nullptr;
    ImageViewer* viewer = nullptr;
    // The image of a file stem, read off the window's thread.
    std::function<void(const std::string&)> showImage;
    // The viewer without an image, `words` in its place.
    std::function<void(Words)> showOnlyMessage;
    // Whether a preview's renderer runs, and the start that waits for it to
    // give way (the tab cancels it, then runs).
    std::function<bool()> previewRunning;
    std::function<void()> runAfterPreview;
  };
  explicit ProjectionRunControl(Tab tab, QObject* parent = nullptr);
  // A stage still under way goes on with its own copy of the World; its
  // worker goes, and the folders are let go, once its thread has ended.
  ~ProjectionRunControl() override;

  void setWorld(const World* world) { world_ = world; }
  // Who writes the result folders now (the document's); no run starts without one.
  void setRunState(RunState* state);

  // The set-up's errors in a "Parameter error" box; false when there are any.
  bool checkParameters();
  // A full acquisition of the World: the projections, reference and dark
  // images, then, with scatter on, the Monte Carlo scatter and its merge.
  void runSimulation();
  void runMonteCarlo(bool drawPhotons, bool fullTomography);
  // A renderer report of a full run of n projections, nRefs reference and
  // nDarks dark images.
  void onRendererProgress(int current, int sum, int total, double runTime, int step, int n, int nRefs, int nDarks);
  // Cancels the start under way and every running stage; each ends through its handler.
  void cancelAll();
  // The same when the program ends by a signal: a full run keeps the images
  // it finished, its series record saying "interrupted" and listing what is
  // left of the series it replaced, as the console program's does; nothing
  // is deleted, and no run starts from then on.
  void interruptAll();
  // Every removal of stale results asked for has ended: a run that waited for them starts.
  void removalsDone();
  // The set-up's spectrum as the project's document computes it, off the
  // window's thread: a run's checks take it, and its start waits for it
  // (spectrumArrived). Without a reader the checks compute their own.
  void setSpectrumReader(SetupSpectrumReader reader) { spectrumReader_ = std::move(reader); }
  // The digests of the set-up as it is now, taken by the project's owner off
  // this thread; null while they are being taken.
  using DigestsReader = std::function<const setup::SetUpDigests*()>;
  void setDigestsReader(DigestsReader reader) { digestsReader_ = std::move(reader); }
  // The set-up's spectrum, or why it cannot be computed, is known: a start
  // that waited for it goes on.
  void spectrumArrived();

  // A full run's chain holds the folders, from its renderer's start to its end.
  bool fullRunUnderWay() const { return runWorld_ != nullptr; }
  // A start asked for whose renderer has not started yet: it waits for
  // removals or its clean-up, or has said processing() for them.
  bool startPending() const { return startWait_ != StartWait::None || startFramed_; }
  // A Monte Carlo run asked on its own (a scatter preview, photon tracks).
  bool monteCarloPreviewRunning() const { return monteCarloWorker_ && !monteCarloChained_; }
  bool isActive() const { return rendererWorker_ || monteCarloWorker_ || mergeWorker_ || startPending(); }

  RendererWorker* rendererWorker() const { return rendererWorker_; }
  MonteCarloWorker* monteCarloWorker() const { return monteCarloWorker_; }
  MergeWorker* mergeWorker() const { return mergeWorker_; }
  QThread* rendererThread() const { return rendererThread_; }
  QThread* monteCarloThread() const { return monteCarloThread_; }
  int renderersStarted() const { return renderersStarted_; }
  int runRemovalsAsked() const { return runRemovalsAsked_; }
  int monteCarloRunsStarted() const { return monteCarloRunsStarted_; }

signals:
  // A start or a Monte Carlo preview under way, and its end.
  void processing();
  void finished();
  void projectionsComputed();
  // A full run's renderer starts writing the projections folder, and that
  // run has ended (done, stopped or failed; finished() follows).
  void projectionsWriting();
  void projectionsWritingEnded();
  void monteCarloWorkerCreated(MonteCarloWorker* worker);
  void mergeWorkerCreated(MergeWorker* worker);

private:
  bool reportMissingWorld();
  bool checkParameters(const World& world);
  // True without errors; else their messages, one per line, in a "Parameter error" box.
  bool showParameterErrors(const std::map<std::string, std::string>& errors);
  bool refuseWhileLoading(const World& world);
  // What a start waits for: the removals of stale results someone else asked
  // for, or the clean-up of the folder it asked itself (whose failures stop it).
  // The set-up's spectrum, being computed by the document, is waited for too.
  enum class StartWait { None, Removals, CleanUp, Spectrum };
  // The folder the run will write: refused (no folder chosen, the user keeps
  // its files), ready, or holding files to delete first.
  enum class FolderState { Refused, Ready, Stale };
  // False when the start is refused; true when the run started or waits.
  bool beginRun();
  // The folders for the run's chain; false when they are held (the start then
  // waits for the removals, unless a reconstruction holds them).
  bool takeRunMark();
  // True, with a box, while a reconstruction holds the folders.
  bool refuseDuringReconstruction();
  void startRenderer();
  // The run waits; removalsDone goes on with it.
  void waitForRemovals(StartWait wait);
  void startCleanUp();
  static QString cleanUpStep();
  void showCleanUpProgress(int done, int total);
  void reportCleanUpFailure(const QStringList& failures);
  // A start that will not run: finished() when processing() was said for it.
  void endPendingStart();
  // Stop before the renderer started: true when a start was waiting.
  bool cancelPendingStart();
  FolderState prepareProjectionsFolder();
  // What a new series in `folder` makes stale, as the records say; none,
  // with the box shown, when the folder cannot be looked at.
  std::optional<runs::StaleBeforeANewSeries> listStale(const std::string& folder);
  bool createProjectionsFolder();
  // Locks the projections folder against other runs (a console run, another
  // window's) unless this start holds it already; false after a box naming
  // the holder.
  bool lockProjectionsFolder();
  void onSimulationFinished(bool cancelled);
  void onSimulationError(const QString& message);
  // A run stopped by the user: its images are deleted, the preview page is
  // shown and the viewer says so; `logText` goes to the log. An interrupted
  // run's images stay, listed by its record with what is left of the series
  // it replaced.
  void dropStoppedRun(const char* logText);
  // What the stopped or failed run wrote goes (its own account of its
  // images and record, runs::writtenByTheRun), with what is left as it was
  // of the earlier series the user agreed to replace; nothing else.
  void removeRunsImages();
  void completeRun();
  void releaseFolders();
  void endChain();
  void endChainAfterMonteCarloRefusal();
  void showPreviewAfterFailedRun();
  void onMonteCarloFinished(bool cancelled, bool drawPhotons, bool fullTomography);
  void onMonteCarloError(const QString& message);
  // `scatter`: the set-up the scatter images were computed with.
  void startMerge(const World& scatter);
  void onMergeFinished(bool cancelled);
  void onMergeError(const QString& message);

  const Tab tab_;
  const World* world_ = nullptr;
  RunState* runState_ = nullptr;
  // Held from a full run's clean-up (or its renderer's start) to the end of its chain.
  RunState::RunMark runMark_;
  // The projections folder's lock, from the start of a run (before the
  // clean-up of the folder) to the end of its chain.
  std::unique_ptr<kvr::FolderLock> folderLock_;
  RendererWorker* rendererWorker_ = nullptr;
  MonteCarloWorker* monteCarloWorker_ = nullptr;
  MergeWorker* mergeWorker_ = nullptr;
  QPointer<QThread> rendererThread_;
  QPointer<QThread> monteCarloThread_;
  QPointer<QThread> mergeThread_;
  // The World of the full run under way, from its start to the end of its chain.
  std::unique_ptr<World> runWorld_;
  // Whether the running Monte Carlo worker is the scatter stage of a full run.
  bool monteCarloChained_ = false;
  bool mergeFailed_ = false;
  // The program ends by a signal: a stopped run's images stay.
  bool interrupted_ = false;
  int lastShownProjection_ = -1;
  double elapsedRunTime_ = 0.0;
  // What the next start waits for.
  StartWait startWait_ = StartWait::None;
  SetupSpectrumReader spectrumReader_;
  DigestsReader digestsReader_;
  // The run's series record, made by its clean-up on the removal's thread
  // (once the clean-up has ended it is read here): the renderer goes on with it.
  std::shared_ptr<std::shared_ptr<runs::SeriesRecorder>> runRecord_;
  // The plan of the run's files, from the look its question was asked from:
  // each stage's commits (render, Monte Carlo, merge) are held to it.
  std::shared_ptr<runs::RunPlan> runPlan_;
  // processing() was said for a start whose renderer has not started yet (its clean-up).
  bool startFramed_ = false;
  // The clean-up of this start has emptied the folder: the question is not asked again.
  bool folderCleaned_ = false;
  // What the question named, which its yes removes, no more.
  std::optional<runs::StaleBeforeANewSeries> staleAsked_;
  // What the renderer of the run under way wrote, once it has ended.
  std::vector<kvr::FileIdentity> runWritten_;
  // The earlier series the user agreed to replace (StaleBeforeANewSeries::
  // replacedOnYes): the run's record lists its images until it has written
  // over each; a stopped or failed run removes what is left of it.
  std::vector<runs::Vouched> replacedOnYes_;
  // Read on any thread (a program's end at once reports it).
  std::atomic<int> renderersStarted_{0};
  int runRemovalsAsked_ = 0;
  int monteCarloRunsStarted_ = 0;
};
