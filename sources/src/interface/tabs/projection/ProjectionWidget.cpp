#include "interface/tabs/projection/ProjectionWidget.h"

#include <QShowEvent>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QTimer>
#include <QVBoxLayout>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

#include "common/core/Errors.h"
#include "common/core/Log.h"
#include "common/image/MadeFrom.h"
#include "common/core/UserMessage.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/document/ProjectionFiles.h"
#include "interface/tabs/projection/ProjectionInfoWidget.h"
#include "interface/tabs/projection/ProjectionStatusBarWidget.h"
#include "interface/viewers/image/ImageViewer.h"
#include "interface/widgets/DialogSeam.h"
#include "interface/workers/ImReadWorker.h"
#include "interface/workers/MergeWorker.h"
#include "interface/workers/MonteCarloWorker.h"
#include "interface/workers/RendererWorker.h"
#include "interface/workers/WorkerThread.h"
#include "renderer/RenderNames.h"
#include "world/PreviewFolder.h"
#include "runs/PreviewRecord.h"
#include "runs/SetupFigures.h"

namespace projection {

double deliveredSaturation(const World& world) {
  const double maxCount = world.detector.screen.maxCount;
  return world.averageAccumulation ? maxCount : world.accumulation * maxCount;
}

double meanCountsHue(const runs::FlatFieldLevel& level) {
  // Nothing above the dark level is as wrong a set-up as a saturating one.
  if (level.atDarkLevel()) return 0.0;
  const double margin = level.margin();
  // A margin that is not a number (no saturation level) reads as saturating.
  if (!(margin >= 0.0)) return 0.0;
  if (margin < 0.1) return margin / 0.1 * 0.35;
  return 0.35;
}

double noiseHue(double percent) {
  if (percent < 2.0) return 0.35;
  if (percent < 6.0) return 0.35 * (1.0 - (percent - 2.0) * 0.25);
  return 0.0;
}

QColor figureColour(double hue) { return QColor::fromHsvF(hue, 0.4, 1.0, 1.0); }

std::string firstUnloadedObject(const World& world) {
  for (const SampleComponent& component : world.sampleComponents) {
    if (!component.objectSample.isLoaded()) return component.name;
    for (const SampleSubComponent& sub : component.sampleSubComponents)
      if (!sub.objectSample.isLoaded()) return sub.name;
  }
  return {};
}

std::string previewStem(const World& world) {
  return previewImageStem(world.projectDirectory, world.renderMode);
}

bool isMonteCarloImage(World::RenderMode mode) { return mode >= World::MCS_total && mode <= World::MCS_scatter_filtered; }

}  // namespace projection

using namespace projection;

ProjectionWidget::ProjectionWidget(QWidget* parent) : QFrame(parent) {
  registerSpectrumMetaType();
  registerNoiseMetaType();
  qRegisterMetaType<MemoryImagePtr>("MemoryImagePtr");

  projectionInfoWidget_ = new ProjectionInfoWidget(this);
  radioViewer_ = new ImageViewer(this);
  radioViewer_->setViewerName("radioViewer");
  projectionStatusBarWidget_ = new ProjectionStatusBarWidget(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);
  layout->addWidget(projectionInfoWidget_, 0);
  layout->addWidget(radioViewer_, 1);
  layout->addWidget(projectionStatusBarWidget_, 0);

  ProjectionRunControl::Tab shown;
  shown.widget = this;
  shown.panel = projectionInfoWidget_;
  shown.viewer = radioViewer_;
  shown.showImage = [this](const std::string& path) { showImage(path); };
  shown.showOnlyMessage = [this](Words words) { showOnlyMessage(std::move(words)); };
  shown.previewRunning = [this] { return previewWorker_ != nullptr; };
  shown.runAfterPreview = [this] { runAfterPreview(); };
  runControl_ = std::make_unique<ProjectionRunControl>(std::move(shown));
  ProjectionRunControl* control = runControl_.get();
  for (auto [from, to] : {std::pair{&ProjectionRunControl::processing, &ProjectionWidget::processing},
                          std::pair{&ProjectionRunControl::finished, &ProjectionWidget::finished},
                          std::pair{&ProjectionRunControl::projectionsComputed, &ProjectionWidget::projectionsComputed},
                          std::pair{&ProjectionRunControl::projectionsWriting, &ProjectionWidget::projectionsWriting},
                          std::pair{&ProjectionRunControl::projectionsWritingEnded,
                                    &ProjectionWidget::projectionsWritingEnded}})
    connect(control, from, this, to);
  connect(control, &ProjectionRunControl::monteCarloWorkerCreated, this, &ProjectionWidget::monteCarloWorkerCreated);
  connect(control, &ProjectionRunControl::mergeWorkerCreated, this, &ProjectionWidget::mergeWorkerCreated);
  connect(WorldAccessor::instance(), &WorldAccessor::onStopSimulation, this, &ProjectionWidget::cancelAll);
  connect(this, &ProjectionWidget::doReload, this, &ProjectionWidget::loadWorld);
  imageReadTimer_ = new QTimer(this);
  imageReadTimer_->setSingleShot(true);
  connect(imageReadTimer_, &QTimer::timeout, this, &ProjectionWidget::readNewestImage);
  connectPanel();
  connectViewer();
}

namespace {

constexpr int kShownPlotDelayMs = 50;

// The smallest and largest finite values of a float image's first slice.
std::optional<std::pair<double, double>> finiteRange(const MemoryImage& image) {
  if (image.type != ImageDataType::Float32 || image.sizeZ == 0) return std::nullopt;
  float low = std::numeric_limits<float>::infinity(), high = -low;
  for (std::size_t y = 0; y < image.sizeY; ++y) {
    const float* row = image.rowPtr<float>(0, y);
    for (std::size_t x = 0; x < image.sizeX; ++x)
      if (std::isfinite(row[x])) {
        low = std::min(low, row[x]);
        high = std::max(high, row[x]);
      }
  }
  if (!(low <= high)) return std::nullopt;
  return std::make_pair(double(low), double(high));
}

// The preview `image` and its record copied as `target` and its record:
// regular files only (never a pipe or a device, which would hold the copy),
// never over a file there. The two go together or not at all: an image
// without its record is a file no record vouches for, which the next
// preview there would refuse to write over. The record goes first, so that
// a copy that fails halfway leaves a record, which the next preview
// replaces. True when the target's image is there now.
bool copyPreview(const std::string& image, const std::string& target) {
  namespace fs = boost::filesystem;
  boost::system::error_code error;
  const auto regular = [&error](const fs::path& path) { return fs::is_regular_file(fs::status(path, error)); };
  const auto taken = [&error](const fs::path& path) { return fs::exists(fs::symlink_status(path, error)); };
  if (taken(target)) return true;
  const fs::path record = kvr::recordPathOf(image), targetRecord = kvr::recordPathOf(target);
  if (!regular(image) || !regular(record) || taken(targetRecord)) return false;
  const std::pair<fs::path, fs::path> copies[] = {{record, targetRecord}, {image, target}};
  for (const auto& [from, to] : copies) {
    fs::copy_file(from, to, error);
    if (error) {
      KVR_LOG(warning) << "The preview " << kvr::quotedPath(from.string()) << " could not be copied to "
                       << kvr::quotedPath(to.string()) << ": " << error.message();
      return false;
    }
  }
  return true;
}

// The record of a preview of `job`, for its renderer's thread: the status
// of the files the job reads is taken now, the set-up and the files
// digested there. A record that cannot be written fails the preview, whose
// images go with it: an image no record vouches for would refuse the next.
std::function<void(const std::vector<std::string>&)> previewRecorder(const World& job) {
  return [image = runs::previewImagePath(job), sources = runs::previewSourcesDigestedLater(job)](
             const std::vector<std::string>& bands) { runs::recordPreview(image, sources(), bands); };
}

}  // namespace

previewcarry::Copier& previewcarry::copier() {
  static Copier current = copyPreview;
  return current;
}

ProjectionWidget::~ProjectionWidget() {
  // The run control's stages are released as it goes, after this.
  workers::releaseOnEnd(previewWorker_, previewThread_);
  // An image read has no cancel and ends within one file: it is waited for,
  // or the process could end with its thread still reading (and touching
  // statics already destroyed).
  if (imReadThread_) imReadThread_->wait();
}

void ProjectionWidget::connectPanel() {
  ProjectionInfoWidget* panel = projectionInfoWidget_;
  // The switch is saved with the project; which image the preview shows is
  // this session's choice. Both are changes of the document.
  connect(panel, &ProjectionInfoWidget::onAutoPreviewChanged, this, [this](bool on) {
    WorldAccessor::change(*world_, [on](World& w) { w.autoPreview = on; });
    emit onAutoPreviewChanged();
  });
  connect(panel, &ProjectionInfoWidget::renderModeChanged, this, [this](int mode) {
    chooseRenderMode(static_cast<World::RenderMode>(mode));
    makePreview();
  });
  connect(panel, &ProjectionInfoWidget::onRefreshPreview, this, [this] {
    if (rendererWorker())
      cancelAll();
    else
      makePreview();
  });
  // The run button: the project is saved first; a run already going is left
  // alone, a preview gives way to the run.
  connect(panel, &ProjectionInfoWidget::onRunSimulation, this, [this] {
    WorldAccessor::notifySaveProject();
    if (runControl_->rendererWorker()) return;
    // A run shows its projections: the drop-down says so, or the progress of
    // every stage would bring back the stored image of a Monte Carlo mode.
    chooseRenderMode(World::proj);
    projectionInfoWidget_->showRenderMode(World::proj);
    if (previewWorker_)
      runAfterPreview();
    else
      runSimulation();
  });
  connect(panel, &ProjectionInfoWidget::onSimulationImageChanged, this, &ProjectionWidget::showImage);
  connect(panel, &ProjectionInfoWidget::onContrastChanged, this, [this](double low, double high) {
    contrastGiven_ = true;
    radioViewer_->setContrastWindow(low, high);
    emit displayRange(low, high);
  });
  connect(panel, &ProjectionInfoWidget::generateHistogram, radioViewer_, &ImageViewer::generateHistogram);
  connect(panel, &ProjectionInfoWidget::setupErrorsChanged, this, &ProjectionWidget::showSetupErrors);
}

void ProjectionWidget::chooseRenderMode(World::RenderMode mode) {
  WorldAccessor::change(*world_, [mode](World& w) { w.renderMode = mode; });
}

void ProjectionWidget::showStoredSeries() { projectionInfoWidget_->updateFromFiles(); }

// The preview of a set-up that cannot be computed is no preview of it: the
// viewer says why instead. Stored results and a run's images stay.
void ProjectionWidget::showSetupErrors(const QString& errors) {
  if (!world_ || isShowingSimulation() || runUnderWay()) return;
  if (!errors.isEmpty()) {
    setupInvalid_ = true;
    showOnlyMessage([errors] { return tr("The set-up cannot be computed:\n") + errors.trimmed(); });
    return;
  }
  if (!std::exchange(setupInvalid_, false)) return;
  // Automatic previews come with the edit that mended it; else the stored one shows again.
  if (!world_->autoPreview) showImage(previewStem(*world_));
}

void ProjectionWidget::connectViewer() {
  connect(radioViewer_, &ImageViewer::valueRangeChanged, projectionInfoWidget_,
          &ProjectionInfoWidget::setContrastLines);
  connect(radioViewer_, &ImageViewer::histogramChanged, projectionInfoWidget_, &ProjectionInfoWidget::setHistogram);
  connect(radioViewer_, &ImageViewer::pixelData, this,
          [this](int available, int xid, int yid, float value, float posX, float posY) {
            if (available == 1)
              projectionStatusBarWidget_->setPixelValue(xid, yid, value);
            else if (available == 2)
              projectionStatusBarWidget_->setPixelPosition(xid, yid, posX, posY, value);
            else
              projectionStatusBarWidget_->clearPixelData();
          });
}

void ProjectionWidget::setWorld(const World* world) {
  if (world_) KVR_THROW(std::runtime_error, "setWorld should be called only once.");
  world_ = world;
  runControl_->setWorld(world);
  if (!projectionFiles_) keepOwnListing();
  projectionInfoWidget_->setWorld(world);
}

void ProjectionWidget::setProjectionFiles(ProjectionFileState* files) {
  projectionFiles_ = files;
  projectionInfoWidget_->setProjectionFiles(files);
}

// A tab on its own keeps its listing of the projections folder as the window
// keeps the document's: read off the window's thread, told on the bus, and
// listed again once the removals or its runs have written the folder.
void ProjectionWidget::keepOwnListing() {
  auto* own = new ProjectionFileState(this);
  connect(this, &ProjectionWidget::projectionsWriting, own,
          [this, own] { own->filesGoing(world_->projectionsDirectory); }, Qt::DirectConnection);
  connect(this, &ProjectionWidget::projectionsWritingEnded, own, &ProjectionFileState::reread, Qt::DirectConnection);
  connect(own, &ProjectionFileState::listed, this, [] { WorldAccessor::notifyProjectionFilesListed(); });
  setProjectionFiles(own);
}

void ProjectionWidget::setRunState(RunState* state) {
  runControl_->setRunState(state);
  followRunState(state);
}

void ProjectionWidget::spectrumArrived() { runControl_->spectrumArrived(); }

void ProjectionWidget::followRunState(RunState* state) {
  if (projectionFiles_ && projectionFiles_->parent() == this) followRemovals(*projectionFiles_, *state);
  connect(state, &RunState::removalEnded, this, &ProjectionWidget::dropDeletedImage);
}

void ProjectionWidget::loadWorld() {
  if (!world_) {
    KVR_LOG(warning) << "Couldn't load world, pointer is empty.";
    return;
  }
  // The image on show is of the project or state left behind, and so are its
  // set-up errors: the panel looks at this one's below.
  setupInvalid_ = false;
  contrastGiven_ = false;
  previewProject_ = world_->projectDirectory;
  showOnlyMessage([] { return QString(); });
  projectionInfoWidget_->updateFromFiles();
  computeSimulationInfo();
  // A project without its preview image gets one when previews are automatic,
  // once the tab is in sight.
  previewMissing_ = true;
  if (isVisible()) computeMissingPreview();
}

void ProjectionWidget::releaseContrastLocks() { projectionInfoWidget_->releaseContrastLocks(); }

bool ProjectionWidget::wantsMissingPreview() const {
  return world_ && world_->autoPreview && !isShowingSimulation() && !runControl_->fullRunUnderWay() &&
         !isMonteCarloImage(world_->renderMode);
}

void ProjectionWidget::computeMissingPreview() {
  previewMissing_ = false;
  if (wantsMissingPreview() && !interrupted_) checkStoredPreview(false);
}

void ProjectionWidget::followSetUp() {
  if (!world_ || !world_->projectLoaded || interrupted_) return;
  // The window's document asks for the preview a loaded project misses
  // when a view of it comes into sight: this request is that one.
  previewMissing_ = false;
  // A Monte Carlo mode shows its stored image; a preview still computing is
  // of another set-up, and gives way to this one's.
  if (isMonteCarloImage(world_->renderMode) || rendererWorker() || !wantsMissingPreview()) {
    makePreview();
    return;
  }
  checkStoredPreview(true);
}

// The stored preview's record is read on a thread of the pool: one naming a
// pipe or a device, or a copied project's digests, must not hold the window.
// Its answer counts only for the last request, and only while no preview
// has been asked for since.
void ProjectionWidget::checkStoredPreview(bool showWhenCurrent) {
  const std::uint64_t asked = ++previewChecksAsked_;
  ++previewChecksRunning_;
  auto* watcher = new QFutureWatcher<kvr::RecordCheck>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, asked, showWhenCurrent] {
    watcher->deleteLater();
    --previewChecksRunning_;
    if (!carriedPreview_.isEmpty()) {
      checkedWhileCarrying_ = true;
      return;
    }
    const kvr::RecordCheck check = watcher->result();
    if (asked != previewChecksAsked_ || !wantsMissingPreview() || rendererWorker()) return;
    if (check.current) {
      if (showWhenCurrent) showStoredPreview();
      return;
    }
    KVR_LOG(info) << "The stored preview is computed again: " << check.reason;
    // A preview still computing for what was open before gives way to this one (makePreview).
    makePreview();
  });
  // The question is worked out off this thread as well, on a copy of the
  // set-up (its meshes shared): a large scene's digest takes a while.
  watcher->setFuture(QtConcurrent::run([world = World(*world_)] { return runs::previewCheck(world); }));
}

// Already on show as it is on disk, it stays: the 3-D view's screen with it.
void ProjectionWidget::showStoredPreview() {
  const QString stem = QString::fromStdString(previewStem(*world_));
  if (shownImage_ == stem && imagePath_ == stem && imageFileTime(stem) == shownImageTime_) return;
  showImage(stem.toStdString());
}

void ProjectionWidget::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  // The tab is painted first; the image kept while it was hidden follows a
  // moment later, so the tab switch does not wait for its fill and plot.
  if (unshownImage_)
    QTimer::singleShot(kShownPlotDelayMs, this, [this] {
      if (unshownImage_ && isVisible()) plotImage(std::exchange(unshownImage_, nullptr));
    });
  if (previewMissing_) computeMissingPreview();
}

void ProjectionWidget::computeSimulationInfo() {
  if (!world_) return;
  projectionInfoWidget_->updateFromWorld();
}

void ProjectionWidget::onDataLoaded(std::uint64_t request, const Spectrum& spectrum, const NoisePtr& noise) {
  if (request < newestShownData_ || !noise || !world_) return;
  newestShownData_ = request;
  // The console program warns of the same level, judged by the same function.
  const runs::FlatFieldLevel level = runs::flatFieldLevel(*noise);
  const double mean = level.counts;
  const double deviation = level.deviation;
  const QColor meanColour = figureColour(meanCountsHue(level));
  const double noisePercent = deviation * 100.0 / mean;
  const QColor noiseColour = figureColour(noiseHue(noisePercent));
  const double meanEnergy = spectrum.getMeanDetectedEnergy();
  projectionStatusBarWidget_->setMeanADU(mean, meanColour, noisePercent, noiseColour, meanEnergy);
  emit ADUChanged(mean, meanColour, noisePercent, noiseColour);
  emit meanEnergyChanged(meanEnergy);
  emit fluxChanged(noise->rawFlux);
  emit filteredFluxChanged(noise->filteredFlux);
}

void ProjectionWidget::onDataError(std::uint64_t request, const QString& message) {
  if (request < newestShownData_) return;
  newestShownData_ = request;
  dialogs::warning(this, QString(), tr("Error: ") + message);
}

bool ProjectionWidget::reportMissingWorld(const QString& title) {
  if (world_) return false;
  const char* text = QT_TR_NOOP("Couldn't process simulation, no simulation setup found.");
  KVR_LOG(warning) << text;
  dialogs::warning(nullptr, title, tr(text));
  return true;
}

void ProjectionWidget::makePreview() {
  // The program ends by a signal: no preview starts, nor the one a cancelled preview owed.
  if (interrupted_) return;
  if (reportMissingWorld(tr("Preview error"))) return;
  // No project open (one closed, another refused at its open): nothing is
  // computed, least of all into the folder of a file that was refused.
  if (!world_->projectLoaded) return;
  if (isMonteCarloImage(world_->renderMode)) {
    showImage(previewStem(*world_));
    return;
  }
  if (!world_->getErrors().empty()) return;
  // A copy of an object whose meshes are still being read would share them
  // with the reader; the end of the reading brings the preview.
  if (!firstUnloadedObject(*world_).empty()) return;
  // The run the user asked for comes first; it shows its own images. A
  // preview asked while it waits or goes (the debounced state of an edit made
  // just before the run button, a turn of the preview angle) must not cancel it.
  if (runQueued_ || runUnderWay()) return;
  if (previewWorker_) {
    KVR_LOG(info) << "Simulation already running. Cancel it and will re-run the makePreview when finished.";
    // However many requests come while it runs, its end brings one preview,
    // of the set-up as it is by then.
    if (!previewRerunPending_) {
      previewRerunPending_ = true;
      connect(previewWorker_, &QObject::destroyed, this, [this] {
        if (!previewRerunPending_) return;
        previewRerunPending_ = false;
        makePreview();
      });
    }
    previewWorker_->cancel();
    return;
  }
  // A read-only project is previewed in the user's cache; where that cannot
  // be written either, no preview is computed, and the viewer says why.
  if (!previewFolder(world_->projectDirectory)) {
    showOnlyMessage([folder = world_->projectDirectory] {
      return tr("No preview can be computed: the project folder %1 is read-only, and %2, where its previews are "
                "written instead, cannot be written either.")
          .arg(QString::fromStdString(kvr::excerpt(folder)),
               QString::fromStdString(kvr::excerpt(previewCacheFolder(folder))));
    });
    return;
  }
  projectionInfoWidget_->setPreviewRunning(true);
  World job = runs::previewJob(*world_);
  const auto record = previewRecorder(job);
  sayInViewer([] { return tr("Loading..."); });
  radioViewer_->saturationLevel = deliveredSaturation(job);
  previewWorker_ = new RendererWorker(std::move(job));
  ++previewsStarted_;
  previewWorker_->setOutputDirectory(previewPrefix(world_->projectDirectory));
  previewWorker_->setImageFormat("tif");
  previewWorker_->setWhenWhole(record);
  emit rendererCreated(previewWorker_);
  previewThread_ = workers::startOnThread(previewWorker_, [this](RendererWorker* worker) {
    connect(worker, &RendererWorker::finished, this, &ProjectionWidget::onPreviewFinished);
    connect(worker, &RendererWorker::error, this, &ProjectionWidget::onPreviewError);
  });
}

// The preview is cancelled; once its renderer is gone the run starts, in
// place of any preview asked for meanwhile.
void ProjectionWidget::runAfterPreview() {
  if (runQueued_) return;
  KVR_LOG(info) << "A preview is being computed: the simulation starts once it is cancelled.";
  runQueued_ = true;
  previewRerunPending_ = false;
  connect(previewWorker_, &QObject::destroyed, this, [this] {
    runQueued_ = false;
    runSimulation();
  });
  previewWorker_->cancel();
}

void ProjectionWidget::onPreviewFinished(bool cancelled) {
  if (cancelled) {
    KVR_LOG(info) << "Simulation cancelled.";
  } else if (setupInvalid_) {
    // Computed for a set-up the user has since made invalid: the errors stay on show.
    KVR_LOG(info) << "Preview computation finished for an earlier set-up";
  } else {
    showImage(previewStem(*world_));
    KVR_LOG(info) << "Preview computation finished";
  }
  endRenderer();
}

void ProjectionWidget::onPreviewError(const QString& message) {
  dropImageRequests();
  showInPlaceOfImage([] { return tr("Error while computing preview image, please check the log file."); });
  // Said once: a message the renderer logged where it failed is not logged again.
  if (!previewWorker_ || !previewWorker_->errorLogged())
    KVR_LOG(error) << "Error while computing the preview : " << message.toStdString();
  dialogs::warning(this, tr("Preview computation error"), tr("Error while computing the preview:\n") + message);
  endRenderer();
}

void ProjectionWidget::endRenderer() {
  projectionInfoWidget_->setPreviewRunning(false);
  workers::finish(previewWorker_);
  emit previewEnded();
}

void ProjectionWidget::showImage(const std::string& path) {
  imagePath_ = QString::fromStdString(path);
  imageReadWanted_ = true;
  scheduleImageRead();
}

void ProjectionWidget::scheduleImageRead() {
  // The running read's end, or the timer, comes back here for the newest request.
  if (imReadWorker_ || imageReadTimer_->isActive()) return;
  const qint64 wait = lastImageRead_.isValid() ? kImageReadIntervalMs - lastImageRead_.elapsed() : 0;
  if (wait > 0)
    imageReadTimer_->start(static_cast<int>(wait));
  else
    readNewestImage();
}

void ProjectionWidget::readNewestImage() {
  if (!imageReadWanted_ || imReadWorker_) return;
  imageReadWanted_ = false;
  const QString requested = imagePath_;
  // The preview being computed writes it, and its end asks for it again:
  // until then the viewer says it is loading, however long that takes. The
  // estimates of a Monte Carlo preview under way show as they come.
  const bool preview = world_ && requested == QString::fromStdString(previewStem(*world_));
  const bool monteCarlo = preview && isMonteCarloImage(world_->renderMode);
  const bool previewComing = preview && previewBeingComputed();
  if (preview && (requested == carriedPreview_ || carryPreview(requested))) return;
  // A set-up that cannot be computed has no preview: the viewer keeps saying why.
  if (preview && !monteCarlo && setupInvalid_) return;
  if (!imageFileExists(requested)) {
    if (previewComing && !monteCarlo) return;
    showInPlaceOfImage([preview, monteCarlo, requested] {
      return preview ? missingPreviewText(monteCarlo) : tr("File doesn't exist: ") + imageFileName(requested);
    });
    return;
  }
  imReadWorker_ = new ImReadWorker(requested);
  // A preview on disk made from another set-up is not shown as this one's.
  if (preview && !(monteCarlo && previewComing))
    imReadWorker_->setPreviewCheck([world = *world_] { return runs::previewQuestion(world); });
  ++imageReadsStarted_;
  lastImageRead_.start();
  imReadThread_ = workers::startOnThread(imReadWorker_, [this, clears = viewerClears_, requested](auto* worker) {
    // An image read before the viewer was cleared (another project, a
    // stopped run's deleted images) is not shown.
    connect(worker, &ImReadWorker::imLoaded, this, [this, clears, requested](MemoryImagePtr image) {
      if (clears != viewerClears_) return;
      const bool another = shownImage_ != requested;
      shownImage_ = requested;
      shownImageTime_ = imageFileTime(requested);
      if (another) emit shownFileChanged();
      onImageLoaded(std::move(image));
    });
    connect(worker, &ImReadWorker::error, this, [this, clears](const QString& message) {
      if (clears == viewerClears_) showInPlaceOfImage([message] { return message; });
    });
    connect(worker, &ImReadWorker::stale, this, [this, clears](const QString& reason) {
      if (clears == viewerClears_) showStalePreview(reason);
    });
    connect(worker, &ImReadWorker::finished, this, [this] {
      imReadWorker_ = nullptr;
      if (imageReadWanted_) scheduleImageRead();
    });
  });
}

// After Save as the project's folder is another, and the preview stayed in
// the folder left: it comes along, image and record, as the meshes do, on a
// thread of the pool (the old image stays on show meanwhile). Its record
// tells, as ever, whether it is this set-up's.
bool ProjectionWidget::carryPreview(const QString& requested) {
  const std::string from = std::exchange(previewProject_, world_->projectDirectory);
  if (from.empty() || from == world_->projectDirectory) return false;
  carriedPreview_ = requested;
  auto* watcher = new QFutureWatcher<bool>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, requested] {
    watcher->deleteLater();
    carriedPreview_.clear();
    // A check of the stored preview that ran with the copy read the folder
    // without the preview, or with half of it: its answer is void, and the
    // check is made again now.
    const bool checkAgain = std::exchange(checkedWhileCarrying_, false) || previewChecksRunning_ > 0;
    ++previewChecksAsked_;
    if (imagePath_ != requested) return;
    showImage(requested.toStdString());
    // Automatic previews: one of this set-up if the folder holds none (nothing
    // to carry, a preview of another set-up there already).
    previewMissing_ = true;
    if (isVisible() || checkAgain) computeMissingPreview();
  });
  watcher->setFuture(QtConcurrent::run([copy = previewcarry::copier(),
                                        image = previewImageStem(from, world_->renderMode) + ".tif",
                                        target = requested.toStdString() + ".tif"] { return copy(image, target); }));
  return true;
}

// Why no preview is there, and how to get one.
QString ProjectionWidget::missingPreviewText(bool monteCarlo) {
  return monteCarlo ? tr("No Monte Carlo preview of this set-up yet. Run one with \"Manually run a MCS\" on the "
                         "Scatter Simulation page.")
                    : tr("No preview of this set-up yet. Refresh the preview to compute it.");
}

bool ProjectionWidget::previewBeingComputed() const {
  if (!world_) return false;
  return isMonteCarloImage(world_->renderMode) ? runControl_->monteCarloPreviewRunning() : previewWorker_ != nullptr;
}

// A preview on disk made from another set-up (an edit lost in a crash,
// another project in the folder) is not shown as this one's: the viewer says
// why, unless a preview being computed replaces it.
void ProjectionWidget::showStalePreview(const QString& reason) {
  if (previewBeingComputed()) return;
  KVR_LOG(info) << "The stored preview is not shown: " << reason.toStdString();
  showOnlyMessage([] {
    return tr("The stored preview was computed for another set-up. Refresh the preview to compute it for this one.");
  });
}

// Filling and plotting a 1024 x 1024 image takes tens of milliseconds of the
// GUI thread: a hidden tab leaves it until it shows. The 3-D view's detector
// screen shows it meanwhile, in the contrast a plot gives (its range of
// finite values), until a plot gives one: the first image of a project comes
// while another tab is in front.
void ProjectionWidget::onImageLoaded(MemoryImagePtr image) {
  if (isVisible()) {
    unshownImage_.reset();
    plotImage(image);
  } else {
    unshownImage_ = image;
  }
  emit newProjection(image);
  if (contrastGiven_) return;
  if (const std::optional<std::pair<double, double>> range = finiteRange(*image))
    emit displayRange(range->first, range->second);
}

void ProjectionWidget::plotImage(const MemoryImagePtr& image) {
  radioViewer_->setImage(image);
  showRenderUnit();
  radioViewer_->replot();
}

void ProjectionWidget::showRenderUnit() {
  projectionStatusBarWidget_->unit = World::getRenderUnit(world_->renderMode);
  radioViewer_->colorScale->axis()->setLabel(World::getRenderUnitLabel(world_->renderMode));
}

// The unit of the image on show is the tab's text, not a form's.
void ProjectionWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange && world_) {
    showRenderUnit();
    if (viewerWords_) radioViewer_->setMessage(viewerWords_());
    radioViewer_->replot();
  }
  QFrame::changeEvent(event);
}

void ProjectionWidget::dropImageRequests() {
  imageReadWanted_ = false;
  imageReadTimer_->stop();
  unshownImage_.reset();
  ++viewerClears_;
}

void ProjectionWidget::showOnlyMessage(Words words) {
  imagePath_.clear();
  dropImageRequests();
  showInPlaceOfImage(std::move(words));
}

void ProjectionWidget::sayInViewer(Words words) {
  viewerWords_ = std::move(words);
  radioViewer_->setMessage(viewerWords_());
}

// The image asked for cannot be shown: whatever was on show goes, so that no
// other image's pixels stand under its name.
void ProjectionWidget::showInPlaceOfImage(Words words) {
  if (!shownImage_.isEmpty()) {
    shownImage_.clear();
    emit shownFileChanged();
  }
  emit imageGone();
  unshownImage_.reset();
  radioViewer_->setImage(nullptr);
  sayInViewer(std::move(words));
  radioViewer_->showMessage();
  projectionInfoWidget_->clearContrast();
  projectionStatusBarWidget_->clearPixelData();
}

// The file on disk an image stem names: a merged image's own name, else its
// TIFF, else its EDF; empty when none is there.
QString ProjectionWidget::existingImageFile(const QString& stem) {
  const QStringList candidates = ImReadWorker::namesMergedImage(stem) ? QStringList{stem}
                                                                      : QStringList{stem + ".tif", stem + ".edf"};
  for (const QString& path : candidates)
    if (QFileInfo::exists(path)) return path;
  return {};
}

bool ProjectionWidget::imageFileExists(const QString& stem) { return !existingImageFile(stem).isEmpty(); }

QDateTime ProjectionWidget::imageFileTime(const QString& stem) {
  const QString file = existingImageFile(stem);
  return file.isEmpty() ? QDateTime() : QFileInfo(file).lastModified();
}

QString ProjectionWidget::shownFile() const {
  if (shownImage_.isEmpty()) return {};
  const QString file = existingImageFile(shownImage_);
  return file.isEmpty() ? imageFileName(shownImage_) : file;
}

void ProjectionWidget::followFolders() {
  if (!world_ || !world_->projectLoaded || runUnderWay()) return;
  projectionInfoWidget_->followFolders();
  if (shownImage_.isEmpty()) return;
  if (!imageFileExists(shownImage_)) {
    // Another image asked for since (the preview of the folder Save as moved
    // to) takes its place: the deletion is not said over it.
    if (!imagePath_.isEmpty() && imagePath_ != shownImage_) return;
    dropDeletedImage();
  } else if (imageFileTime(shownImage_) != shownImageTime_ && imagePath_ == shownImage_) {
    showImage(shownImage_.toStdString());
  }
}

QString ProjectionWidget::imageFileName(const QString& stem) {
  return ImReadWorker::namesMergedImage(stem) ? stem : stem + ".tif";
}

void ProjectionWidget::dropDeletedImage() {
  if (shownImage_.isEmpty() || imageFileExists(shownImage_)) return;
  // The folder's listing may not know of the deletion yet (it is read again
  // off this thread): the panel follows the listing that comes.
  projectionInfoWidget_->followFolders();
  // A merged series made stale leaves the radiographs without scatter: they
  // take its place.
  if (projectionInfoWidget_->showSeriesLeft([](const QString& stem) { return imageFileExists(stem); })) return;
  KVR_LOG(info) << "The image shown has been deleted: " << kvr::excerpt(shownImage_.toStdString());
  showOnlyMessage(
      [gone = shownImage_] { return tr("The image shown has been deleted:\n%1").arg(imageFileName(gone)); });
}

void ProjectionWidget::showPreviewPage() { projectionInfoWidget_->showPreviewPage(); }

bool ProjectionWidget::isShowingSimulation() const { return projectionInfoWidget_->isShowingSimulation(); }

void ProjectionWidget::setPreviewAngle(double degrees) { projectionInfoWidget_->setPreviewAngle(degrees); }

void ProjectionWidget::setSimulationAngle(double degrees) { projectionInfoWidget_->setSimulationAngle(degrees); }

double ProjectionWidget::simulationAngle() const { return projectionInfoWidget_->simulationAngle(); }

bool ProjectionWidget::_isActive() { return previewWorker_ || runControl_->isActive(); }

RendererWorker* ProjectionWidget::rendererWorker() const {
  return runControl_->rendererWorker() ? runControl_->rendererWorker() : previewWorker_;
}

QThread* ProjectionWidget::rendererThread() const {
  return runControl_->rendererWorker() ? runControl_->rendererThread() : previewThread_.data();
}

void ProjectionWidget::cancelAll() {
  runControl_->cancelAll();
  if (previewWorker_) previewWorker_->cancel();
}

void ProjectionWidget::interruptAll() {
  interrupted_ = true;
  runControl_->interruptAll();
  if (previewWorker_) previewWorker_->cancel();
}

void ProjectionWidget::setHighlightSaturation(bool highlight) {
  if (!world_) return;
  highlightSaturation_ = highlight;
  radioViewer_->highlightSaturation = highlight;
  radioViewer_->saturationLevel = deliveredSaturation(*world_);
  radioViewer_->replot();
}
