#pragma once
// The projection tab: the radiograph of the current set-up (a single-angle
// preview computed on demand, the stored image of a Monte Carlo preview, or a
// projection of a completed run), the expected counts and noise of a
// flat-field pixel, and the full acquisition with its scatter chain, which
// its run control (ProjectionRunControl) runs.
//
// Long work runs on worker threads (interface/workers); the tab starts the
// previews and the image reads, keeps a pointer to each running one and
// reacts to their ending signals on the GUI thread. The worker pointers do
// not own: each worker is deleted by the handler of its ending.

#include <QColor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFrame>
#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <map>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/core/ScopedReplacement.h"
#include "common/image/MadeFrom.h"
#include "common/image/MemoryImage.h"
#include "interface/document/RunState.h"
#include "interface/document/SetupSpectrum.h"
#include "interface/tabs/projection/ProjectionRunControl.h"
#include "renderer/noise/Noise.h"
#include "runs/SetupFigures.h"
#include "renderer/spectrum/Spectrum.h"
#include "world/World.h"

// The copy of a preview and its record into the folder Save as made: the
// real one unless a test put another in its place. Any thread but the
// window's; true when the target's image is there afterwards.
namespace previewcarry {
using Copier = std::function<bool(const std::string& image, const std::string& target)>;
Copier& copier();
using ScopedCopier = kvr::ScopedReplacement<Copier, copier>;
}  // namespace previewcarry

class ImageViewer;
class QShowEvent;
class QTimer;
class ImReadWorker;
class MergeWorker;
class MonteCarloWorker;
class ProjectionFileState;
class ProjectionInfoWidget;
class ProjectionStatusBarWidget;
class RendererWorker;

namespace projection {

// Saturation level of the images the set-up delivers: the camera's maxCount
// for each summed frame, or maxCount alone when the frames are averaged.
double deliveredSaturation(const World& world);
// Hue (0 red .. 0.35 green) of the mean counts by the margin of the flat
// field below the saturation level (runs::FlatFieldLevel::margin): red once
// the dark level, the mean and two deviations reach it, green from a margin of
// a tenth; red too when a pixel facing the source receives less than half a
// count (every image at the dark level, as the console program warns).
double meanCountsHue(const runs::FlatFieldLevel& level);
// Hue of the noise in percent of the mean: green below 2 %, red from 6 %.
double noiseHue(double percent);
// The colour of a figure with that hue, as the displays show it.
QColor figureColour(double hue);
// Name of the first sample object whose meshes are still being read; empty
// when every object is loaded.
std::string firstUnloadedObject(const World& world);
// The project folder's preview image of the World's render mode, without extension.
std::string previewStem(const World& world);
bool isMonteCarloImage(World::RenderMode mode);

}  // namespace projection

class ProjectionWidget : public QFrame {
  Q_OBJECT

public:
  explicit ProjectionWidget(QWidget* parent = nullptr);
  ~ProjectionWidget() override;

  // The open project's World (the document's), which outlives the tab. Throws std::runtime_error
  // on a second call and keeps the first.
  void setWorld(const World* world);
  // Who writes the result folders now (the document's): a full run holds
  // them while its renderer works and waits for the removals of stale
  // results. A tab given none (on its own, as in a benchmark) keeps its own.
  void setRunState(RunState* state);
  // The set-up's spectrum as the project's document computes it, off the
  // window's thread: a run's checks take it, and its start waits for it
  // (spectrumArrived). Without a reader the checks compute their own.
  void setSpectrumReader(SetupSpectrumReader reader) { runControl_->setSpectrumReader(std::move(reader)); }
  void setDigestsReader(ProjectionRunControl::DigestsReader reader) { runControl_->setDigestsReader(std::move(reader)); }
  // The set-up's spectrum, or why it cannot be computed, is known: a start
  // that waited for it goes on.
  void spectrumArrived();
  // The document's listing of the projections folder (read off the window's
  // thread); a tab given none before its World keeps one of its own, as
  // its panel does.
  void setProjectionFiles(ProjectionFileState* files);
  // After a project is created, opened, undone or redone: the viewer cleared,
  // the panel's page from the files on disk, then the set-up figures; with
  // automatic previews a missing preview is computed when the tab shows (or
  // once followSetUp asks, for a view elsewhere that shows it), once its
  // stored one's record has been read off the window's thread.
  void loadWorld();
  // No project on show (none open): no image, histogram or read-out.
  void clearViews() {
    previewProject_.clear();
    showOnlyMessage([] { return QString(); });
  }
  // The project closes: its contrast locks go with it.
  void releaseContrastLocks();
  // The panel from the World. The set-up figures are the project document's,
  // handed in through onDataLoaded and onDataError.
  void computeSimulationInfo();
  // The radiograph of the current set-up at the preview angle.
  void makePreview();
  // The automatic preview after a change of the set-up: the stored one,
  // when its record says it is this set-up's (the change was one no preview
  // sees, as the number of projections), else makePreview. The record is
  // read off the window's thread. A loaded project's missing preview is
  // looked after by it: the tab coming into sight does not look again.
  void followSetUp();
  // Shows the image at `path` (without extension), read on another thread.
  // Reads start at most every kImageReadIntervalMs, one at a time: requests
  // that come meanwhile are coalesced and only the newest one is read. A
  // hidden tab still reads (newProjection feeds the 3-D view's screen) but
  // keeps only the newest image and puts it in its viewer when it shows.
  void showImage(const std::string& path);
  // Another program may have written, replaced or deleted files in the
  // project's folders: the panel follows the next listing, and the image on
  // show is read again when its file changed, or said deleted when it went.
  // A run of this program's own leaves them as they are.
  void followFolders();
  // The file of the image on show; empty when none is.
  QString shownFile() const;
  static constexpr int kImageReadIntervalMs = 250;

  // The set-up's errors in a "Parameter error" box; false when there are any.
  bool checkParameters() { return runControl_->checkParameters(); }
  // A full acquisition of the World (ProjectionRunControl::runSimulation).
  void runSimulation() { runControl_->runSimulation(); }
  // A renderer report of a full run of n projections, nRefs reference and
  // nDarks dark images.
  void onRendererProgress(int current, int sum, int total, double runTime, int step, int n, int nRefs, int nDarks) {
    runControl_->onRendererProgress(current, sum, total, runTime, step, n, nRefs, nDarks);
  }

  void showPreviewPage();
  // The stored series, when the listing finds it whole: an edit made it the set-up's again.
  void showStoredSeries();
  bool isShowingSimulation() const;
  void setPreviewAngle(double degrees);
  void setSimulationAngle(double degrees);
  double simulationAngle() const;

  // Figures of set-up job `request` (numbered by their maker, from 1). A job
  // older than the newest one shown, result or error, is dropped.
  void onDataLoaded(std::uint64_t request, const Spectrum& spectrum, const NoisePtr& noise);
  void onDataError(std::uint64_t request, const QString& message);

  // Whether the radiograph viewer marks saturated pixels; without a World nothing changes.
  bool highlightSaturation() const { return highlightSaturation_; }
  // Renderer workers this tab has started (previews and full runs).
  int renderersStarted() const { return previewsStarted_ + runControl_->renderersStarted(); }
  // Removals of a stopped or failed run's files asked so far.
  int runRemovalsAsked() const { return runControl_->runRemovalsAsked(); }
  int monteCarloRunsStarted() const { return runControl_->monteCarloRunsStarted(); }
  // The running workers and their threads (a full run's renderer, else a
  // preview's); null when none.
  RendererWorker* rendererWorker() const;
  MonteCarloWorker* monteCarloWorker() const { return runControl_->monteCarloWorker(); }
  MergeWorker* mergeWorker() const { return runControl_->mergeWorker(); }
  QThread* rendererThread() const;
  QThread* monteCarloThread() const { return runControl_->monteCarloThread(); }
  ProjectionRunControl* runControl() const { return runControl_.get(); }
  // Image reads this tab has started, and whether one runs or waits for its turn.
  int imageReadsStarted() const { return imageReadsStarted_; }
  bool imageReadRunning() const { return imReadWorker_ != nullptr || imageReadWanted_; }
  // Whether the record of a loaded project's stored preview is being read,
  // off the window's thread, to tell whether a preview is to be computed.
  bool previewCheckRunning() const { return previewChecksRunning_ > 0; }
  QThread* imageReadThread() const { return imReadThread_; }
  ImageViewer* viewer() const { return radioViewer_; }
  ProjectionInfoWidget* panel() const { return projectionInfoWidget_; }
  ProjectionStatusBarWidget* statusBar() const { return projectionStatusBarWidget_; }

public slots:
  // True while a renderer, a Monte Carlo worker or a merge runs, or a run's
  // start waits for its folder to be cleaned.
  bool _isActive();
  void setHighlightSaturation(bool highlight);
  // Cancels every running worker of the tab; each ends through its handler.
  void cancelAll();
  // The same when the program ends by a signal (ProjectionRunControl::interruptAll);
  // no preview or run starts from then on.
  void interruptAll();
  // Every removal of stale results asked for has ended: a run that waited for them starts.
  void removalsDone() { runControl_->removalsDone(); }
  void runMonteCarlo(bool drawPhotons, bool fullTomography) { runControl_->runMonteCarlo(drawPhotons, fullTomography); }

signals:
  void onAutoPreviewChanged();
  void projectionsComputed();
  void ADUChanged(double mean, QColor meanColor, double noise, QColor noiseColor);
  void meanEnergyChanged(double value);
  void fluxChanged(double value);
  void filteredFluxChanged(double value);
  // A start or a Monte Carlo preview under way, and its end.
  void processing();
  void finished();
  // A full run's renderer starts writing the projections folder, and that
  // run has ended (done, stopped or failed; finished() follows).
  void projectionsWriting();
  void projectionsWritingEnded();
  // A preview's renderer has gone (computed, cancelled or failed).
  void previewEnded();
  // A preview's renderer, made and not yet started: where a test holds it.
  void rendererCreated(RendererWorker* worker);
  // The workers of a scatter stage, made and not yet started: where a test
  // holds them, so that it acts while the stage is under way.
  void monteCarloWorkerCreated(MonteCarloWorker* worker);
  void mergeWorkerCreated(MergeWorker* worker);
  void doReload();
  // The image the tab shows now (read, whether or not the tab is in sight),
  // and that it shows none any more (deleted, stale, not computed yet): the
  // 3-D view's detector screen shows the same.
  void newProjection(MemoryImagePtr image);
  void imageGone();
  void displayRange(double low, double high);
  // The file of the image on show changed (another image, or none).
  void shownFileChanged();

protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void connectPanel();
  // Which image the preview shows, through the document.
  void chooseRenderMode(World::RenderMode mode);
  void keepOwnListing();
  // The preview of a loaded project that has none, when previews are automatic.
  void computeMissingPreview();
  // Reads the stored preview's record on a thread of the pool; once read,
  // for the newest request, and while an automatic preview is wanted and
  // none is computing: makePreview when it is not the set-up's, and with
  // showWhenCurrent the stored one shown when it is.
  void checkStoredPreview(bool showWhenCurrent);
  void showStoredPreview();
  void connectViewer();
  void onPreviewFinished(bool cancelled);
  // A preview of the set-up on show is being computed, or a Monte Carlo
  // preview run, in the render mode shown.
  bool previewBeingComputed() const;
  // The stored preview was made from another set-up (its record says why):
  // the viewer says so, unless a preview being computed replaces it.
  void showStalePreview(const QString& reason);
  // An automatic preview of the project loaded is wanted, if none is stored.
  bool wantsMissingPreview() const;
  // The panel's list of the set-up's errors, empty once it can be computed.
  void showSetupErrors(const QString& errors);
  void onPreviewError(const QString& message);
  void onImageLoaded(MemoryImagePtr image);
  // The newest request's read starts now, or once the running one has ended
  // and the interval since the last start has passed.
  void scheduleImageRead();
  void readNewestImage();
  // The viewer shows the image read: filled, its unit labelled and replotted.
  void plotImage(const MemoryImagePtr& image);
  // The render mode's unit on the colour scale and in the pixel read-out.
  void showRenderUnit();
  // The image reads asked for or under way are not shown: the viewer's message stays.
  void dropImageRequests();
  // What the viewer says in place of an image, made in the language shown;
  // the tab says it again after a change of language.
  using Words = std::function<QString()>;
  // The viewer without an image, with `words` in its place; the histogram,
  // contrast window and pixel read-out of the image go with it.
  void showOnlyMessage(Words words);
  // The same for the image asked for, which is missing or unreadable: a read
  // asked for since still follows.
  void showInPlaceOfImage(Words words);
  // The viewer's message, kept to be said again.
  void sayInViewer(Words words);
  // The file of the image of that stem on disk (a merged raw file by its
  // whole name, else the TIFF or the EDF file); empty when none is there.
  static QString existingImageFile(const QString& stem);
  static bool imageFileExists(const QString& stem);
  // When the image of that stem was last written; invalid when it is not there.
  static QDateTime imageFileTime(const QString& stem);
  static QString imageFileName(const QString& stem);
  static QString missingPreviewText(bool monteCarlo);
  // The image on show, once its file has been deleted: the views clear and say so.
  void dropDeletedImage();
  void endRenderer();

  // The box of an operation asked without a World; true when there is none.
  bool reportMissingWorld(const QString& title);
  // The tab follows the removals of the run state given (its listing, the image on show).
  void followRunState(RunState* state);
  // The run button during a preview: the preview is cancelled and the run starts once it has gone.
  void runAfterPreview();
  // A full run's chain or a start under way: previews and listings wait.
  bool runUnderWay() const { return runControl_->fullRunUnderWay() || runControl_->startPending(); }

  const World* world_ = nullptr;
  // The document's listing, or the tab's own (keepOwnListing).
  ProjectionFileState* projectionFiles_ = nullptr;
  ProjectionInfoWidget* projectionInfoWidget_ = nullptr;
  ImageViewer* radioViewer_ = nullptr;
  ProjectionStatusBarWidget* projectionStatusBarWidget_ = nullptr;
  // The preview's renderer, while one runs.
  RendererWorker* previewWorker_ = nullptr;
  QPointer<QThread> previewThread_;
  // Set once the running preview's end is to bring a new preview.
  bool previewRerunPending_ = false;
  bool interrupted_ = false;
  // The run button was pressed during a preview: the run starts when the preview has gone.
  bool runQueued_ = false;
  ImReadWorker* imReadWorker_ = nullptr;
  QPointer<QThread> imReadThread_;
  QString imagePath_;
  // The stem of the image the viewer shows; empty when it shows none.
  QString shownImage_;
  // When the file of the image on show was last written, as it was read.
  QDateTime shownImageTime_;
  // imagePath_ is asked for and its read has not started yet.
  bool imageReadWanted_ = false;
  QTimer* imageReadTimer_ = nullptr;
  QElapsedTimer lastImageRead_;
  // The newest image read while the tab was hidden, for its viewer once it shows.
  MemoryImagePtr unshownImage_;
  // The panel has given a contrast since the project was loaded (the 3-D
  // view's screen has it): an image read while the tab is hidden gives none.
  bool contrastGiven_ = false;
  // The project folder the preview was last asked for in; empty once the project closes.
  std::string previewProject_;
  // After Save as, the preview of the folder left joins the new one (true while it is copied).
  bool carryPreview(const QString& requested);
  // The preview being carried, until its copy ends (empty otherwise): a
  // request for it meanwhile waits for the copy, whose end asks for it again,
  // rather than find it missing or half written.
  QString carriedPreview_;
  // A check of the stored preview ended while the copy ran: it is made again once the copy has ended.
  bool checkedWhileCarrying_ = false;
  // The viewer says the set-up cannot be computed, in place of its preview.
  bool setupInvalid_ = false;
  // How the viewer's message is said (sayInViewer).
  Words viewerWords_;
  // A project was loaded: its preview, if missing, is computed once the tab
  // shows, unless followSetUp has looked after it.
  bool previewMissing_ = false;
  // Checks of the stored preview's record asked for, and those still running.
  std::uint64_t previewChecksAsked_ = 0;
  int previewChecksRunning_ = 0;
  // Times the viewer was cleared: a read started before the last clear is dropped.
  std::uint64_t viewerClears_ = 0;
  std::uint64_t newestShownData_ = 0;
  bool highlightSaturation_ = false;
  // Read on any thread (a program's end at once reports it).
  std::atomic<int> previewsStarted_{0};
  int imageReadsStarted_ = 0;
  // Declared last: it goes first, its stages' handlers with it.
  std::unique_ptr<ProjectionRunControl> runControl_;
};
