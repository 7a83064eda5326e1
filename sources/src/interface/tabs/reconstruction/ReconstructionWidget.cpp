#include "interface/tabs/reconstruction/ReconstructionWidget.h"

#include "interface/document/SeriesWords.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QSignalBlocker>
#include <QFutureWatcher>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <limits>
#include <memory>
#include <cmath>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "common/core/Errors.h"
#include "common/core/UserMessage.h"
#include "common/core/Log.h"
#include "common/image/ImageFileUtils.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/document/RunState.h"
#include "interface/tabs/reconstruction/ReconstructionInfoWidget.h"
#include "interface/tabs/reconstruction/ReconstructionStatusBarWidget.h"
#include "interface/tabs/reconstruction/ResultNames.h"
#include "interface/viewers/image/ImageViewer.h"
#include "interface/viewers/image/SaturationColorMap.h"
#include "interface/widgets/DialogSeam.h"
#include "interface/widgets/RemainingTime.h"
#include "interface/workers/ReconstructionWorker.h"
#include "interface/workers/WorkerThread.h"
#include "interface/document/ProjectionFiles.h"
#include "runs/ProjectionSeries.h"
#include "runs/ReconstructionSetup.h"
#include "runs/SeriesRecord.h"
#include "ui_ReconstructionForm.h"
#include "world/World.h"

namespace fs = boost::filesystem;

using namespace recontab;

QString reconstructionProgressText(int stepNumber, const QString& step, float remaining) {
  const QString text = ReconstructionWidget::tr("Step %1: %2").arg(stepNumber).arg(step) + "\n";
  if (!(remaining >= 0.0f) || !std::isfinite(remaining)) return text;
  return text + ReconstructionWidget::tr("Time remaining in this step: %1").arg(durationText(remaining, 1));
}

ReconstructionWidget::ReconstructionWidget(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::ReconstructionForm>()) {
  if (objectName().isEmpty()) setObjectName("ReconstructionForm");
  ui->setupUi(this);
  // The series being reconstructed is named by its record: never markup.
  ui->reconstructionProgressLabel->setTextFormat(Qt::PlainText);
  // The results page: the series a result was reconstructed from, above its slice.
  auto* resultsPage = new QWidget();
  resultsPage->setObjectName("resultsPage");
  auto* resultsLayout = new QVBoxLayout(resultsPage);
  resultsLayout->setContentsMargins(0, 0, 0, 0);
  resultsLayout->setSpacing(2);
  seriesLabel = new QLabel(resultsPage);
  seriesLabel->setObjectName("resultSeriesLabel");
  seriesLabel->setWordWrap(true);
  // A record's words and the folder's paths, never markup.
  seriesLabel->setTextFormat(Qt::PlainText);
  sliceViewer = new ImageViewer();
  sliceViewer->setViewerName("sliceViewerWidget");
  sliceViewer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  resultsLayout->addWidget(seriesLabel, 0);
  resultsLayout->addWidget(sliceViewer, 1);
  ui->stackedWidget->addWidget(resultsPage);
  blankLabel = new QLabel(ui->page);
  blankLabel->setObjectName("blankPageLabel");
  blankLabel->setTextFormat(Qt::PlainText);
  blankLabel->setAlignment(Qt::AlignCenter);
  blankLabel->setWordWrap(true);
  // Takes the page's height: its text stands in the middle, where an image would.
  static_cast<QVBoxLayout*>(ui->page->layout())->insertWidget(0, blankLabel, 1);
  ui->stackedWidget->setCurrentIndex(kBlankPage);
  connectParts();
}

ReconstructionWidget::~ReconstructionWidget() {
  // A run still under way goes on with its own share of the engine; its
  // worker is deleted once its thread has ended.
  if (!worker) return;
  if (workerThread && !workerThread->isFinished()) {
    connect(workerThread, &QThread::finished, worker, &QObject::deleteLater);
    // The folders stay held until the engine is done with them.
    auto held = std::make_shared<RunState::RunMark>(std::move(mark));
    connect(workerThread, &QThread::finished, worker, [held] { held->release(); }, Qt::DirectConnection);
  } else {
    worker->deleteLater();
  }
}

void ReconstructionWidget::connectParts() {
  connect(WorldAccessor::instance(), &WorldAccessor::onProjectionFilesListed, this,
          &ReconstructionWidget::followListed);
  ReconstructionInfoWidget* panel = ui->reconstructionInfoWidget;
  ReconstructionStatusBarWidget* bar = ui->reconstructionStatusBarWidget;
  connect(panel, &ReconstructionInfoWidget::onStopReconstruction, this, &ReconstructionWidget::stopReconstruction);
  connect(panel, &ReconstructionInfoWidget::onRunReconstruction, this, &ReconstructionWidget::onRunRequest);
  connect(panel, &ReconstructionInfoWidget::onContrastChanged, [this](double low, double high) {
    sliceViewer->setContrastWindow(low, high);
  });
  connect(sliceViewer, &ImageViewer::pixelData,
          [bar](int available, int xid, int yid, float value, float posX, float posY) {
            if (available == 1) {
              bar->setPixelValue(xid, yid, value);
            } else if (available == 2) {
              bar->setPixelPosition(xid, yid, posX, posY, value);
            } else {
              bar->clearPixelData();
            }
          });
  connect(bar, &ReconstructionStatusBarWidget::imageSelectionChanged, this,
          &ReconstructionWidget::onImageSelectionChanged);
  connect(bar, &ReconstructionStatusBarWidget::volumeSliceIdChanged, this,
          &ReconstructionWidget::onVolumeSliceIdChanged);
  connect(this, &ReconstructionWidget::doChange, this, &ReconstructionWidget::refresh);
  connect(sliceViewer, &ImageViewer::valueRangeChanged,
          [panel](double min, double max) { panel->setContrastLines(min, max); });
  connect(sliceViewer, &ImageViewer::histogramChanged,
          [panel](std::pair<std::vector<float>, std::vector<long long>> histogram) {
            panel->setHistogram(std::move(histogram));
          });
  connect(this, &ReconstructionWidget::finished, panel, &ReconstructionInfoWidget::showStartPage);
  connect(panel, &ReconstructionInfoWidget::generateHistogram, sliceViewer, &ImageViewer::generateHistogram);
}

void ReconstructionWidget::setWorld(const World* w) {
  if (world) KVR_THROW(std::runtime_error, "setWorld should be called only once.");
  if (!w) KVR_THROW(std::invalid_argument, "ReconstructionWidget.setWorld: no World given");
  world = w;
  if (!projectionFiles) keepOwnListing();
  ui->reconstructionInfoWidget->setWorld(w);
}

void ReconstructionWidget::setProjectionFiles(ProjectionFileState* files) {
  projectionFiles = files;
  // A start waiting for the folder to be read goes on with its listing.
  connect(files, &ProjectionFileState::listed, this, &ReconstructionWidget::followListed, Qt::UniqueConnection);
  ui->reconstructionInfoWidget->setProjectionFiles(files);
}

// A tab on its own keeps a listing of its own, read off the window's thread
// as the document's is, listed again after the removals and whenever the
// folders may have changed.
void ReconstructionWidget::keepOwnListing() {
  auto* own = new ProjectionFileState(this);
  connect(own, &ProjectionFileState::listed, ui->reconstructionInfoWidget,
          &ReconstructionInfoWidget::updateStartButtons);
  setProjectionFiles(own);
}

bool ReconstructionWidget::ownsListing() const { return projectionFiles && projectionFiles->parent() == this; }

void ReconstructionWidget::followListed() {
  // The set-up the series was computed from may have changed with it.
  if (!labelledStem.empty()) labelSeries();
  if (waitingForListing && currentListing()) {
    waitingForListing = false;
    listingFresh = true;
    launch(waitingSliceId);
  }
}

void ReconstructionWidget::setRunState(RunState* state) {
  runState = state;
  if (ownsListing()) followRemovals(*projectionFiles, *state);
  connect(state, &RunState::removalsDone, this, &ReconstructionWidget::busyEnded);
  connect(state, &RunState::removalEnded, this, &ReconstructionWidget::dropDeletedResult);
}

void ReconstructionWidget::onRunRequest(int sliceId) {
  if (worker) {
    worker->cancel();
    return;
  }
  if (waiting || waitingForListing) {
    endWait();
    return;
  }
  // Before the save: saving makes the pages the project's set-up, and the
  // box must name what differs while undo can still bring it back.
  if (!world) return;
  if (const QString refusal = refusalOverAnotherSetUp(); !refusal.isEmpty()) {
    KVR_LOG(warning) << "The reconstruction does not start: " << refusal.toStdString();
    refuseStart(refusal);
    return;
  }
  WorldAccessor::notifySaveProject();
  startReconstruction(sliceId);
}

namespace {

QString overAnotherSetUp(const QString& folder, runs::ReconstructionMismatch mismatch) {
  using Mismatch = runs::ReconstructionMismatch;
  QString differs;
  switch (mismatch) {
    case Mismatch::Matrices:
      differs = ReconstructionWidget::tr("the projection or transformation matrices");
      break;
    case Mismatch::Geometry:
      differs = ReconstructionWidget::tr("the geometry or the detector (distances, angles, detector size or pixel size)");
      break;
    case Mismatch::Beam:
      differs = ReconstructionWidget::tr("the source, the filters or the detector, whose mean energy the phase "
                                         "retrieval reads");
      break;
    case Mismatch::Unknown:
      differs = ReconstructionWidget::tr("what their record, of an earlier version, does not tell");
      break;
    case Mismatch::Nothing:
      return QString();
  }
  return ReconstructionWidget::tr("The projections in %1 were computed from another set-up than the one shown, which "
                                  "differs in %2. Undo your changes to reconstruct them, or run the simulation "
                                  "again in the Projections tab.")
      .arg(folder, differs);
}

}  // namespace

QString ReconstructionWidget::refusalOverAnotherSetUp() const {
  const ProjectionListing* listed = projectionFiles ? projectionFiles->listingFor(*world) : nullptr;
  if (!listed || projectionFiles->going(*world)) return QString();
  return overAnotherSetUp(QString::fromStdString(world->projectionsDirectory),
                          runs::reconstructionMismatch(listed->series, *world));
}

void ReconstructionWidget::startReconstruction(int sliceId) {
  if (!world || worker || waiting || waitingForListing) return;
  // The run's images, its merged series and the preprocessing stack change
  // until its chain ends: nothing is reconstructed from them meanwhile.
  if (refuseDuringRun()) return;
  isRunning = true;
  // A projection run may be rewriting the images, or a removal deleting a
  // preprocessing file the engine would take for current.
  if (runState && runState->busy()) {
    waitingSliceId = sliceId;
    showWaitText();
    ui->reconstructionProgressBar->setValue(0);
    ui->reconstructionProgressBar->setFormat("%p%");
    ui->stackedWidget->setCurrentIndex(kProgressPage);
    waiting = true;
    return;
  }
  launch(sliceId);
}

void ReconstructionWidget::showWaitText() {
  const QString text = runState && runState->removalsRunning() > 0
                           ? tr("Waiting for the previous results to be deleted...")
                           : tr("Waiting for the running simulation to end...");
  ui->reconstructionProgressLabel->setText(text + "\n");
}

void ReconstructionWidget::busyEnded() {
  if (waiting && runState && runState->busy()) showWaitText();
  if (!waiting || (runState && runState->busy())) return;
  waiting = false;
  launch(waitingSliceId);
}

bool ReconstructionWidget::refuseDuringRun() {
  if (!runState || runState->work() != RunState::Work::RunChain) return false;
  KVR_LOG(warning) << "A simulation is running: the reconstruction does not start.";
  refuseStart(tr("A simulation is running. Start the reconstruction once it has ended."));
  return true;
}

void ReconstructionWidget::endWait() {
  waiting = false;
  waitingForListing = false;
  mark.release();
  isRunning = false;
  ui->stackedWidget->setCurrentIndex(kBlankPage);
  emit finished();
}

void ReconstructionWidget::refuseStart(const QString& text) {
  dialogs::warning(this, tr("Reconstruction not started"), text, QMessageBox::Ok);
  isRunning = false;
  showPage(displayedImage ? kViewerPage : kBlankPage);
  emit finished();
}

const ProjectionListing* ReconstructionWidget::currentListing() const {
  const ProjectionListing* listed = projectionFiles ? projectionFiles->listingFor(*world) : nullptr;
  return listed && !projectionFiles->going(*world) ? listed : nullptr;
}

void ReconstructionWidget::waitForListing(int sliceId) {
  waitingSliceId = sliceId;
  waitingForListing = true;
  // Read again off this thread; the listing there is believed meanwhile.
  if (projectionFiles && projectionFiles->listingFor(*world)) projectionFiles->refresh();
  ui->reconstructionProgressLabel->setText(tr("Reading the projections folder...") + "\n");
  ui->reconstructionProgressBar->setValue(0);
  ui->reconstructionProgressBar->setFormat("%p%");
  ui->stackedWidget->setCurrentIndex(kProgressPage);
}

QString ReconstructionWidget::checkInputs(const ProjectionListing* listed) {
  const World& w = *world;
  try {
    const runs::ReconstructionSetup setup(w);
    if (listed) {
      const runs::ReconstructionImages images =
          setup.prepare(listed->series, w.scatterSimulationEnabled ? listed->scattered : listed->plain);
      inputSeries = QString::fromStdString(images.series);
    } else {
      setup.checkFolders();
    }
  } catch (const runs::ReconstructionSetupError& e) {
    const QString path = QString::fromStdString(e.path());
    using Reason = runs::ReconstructionSetupError::Reason;
    switch (e.reason()) {
      case Reason::OutputFolder:
        KVR_LOG(error) << "Failed to create reconstruction directory \"" << e.path() << "\"";
        return tr("Failed to create reconstruction directory") + path;
      case Reason::NoProjectionsFolder:
        return tr("Projections not found, please process projections before use");
      case Reason::EmptyFolder:
        return tr("No run has written into the projections folder %1: run the simulation first in the Projections "
                  "tab.")
            .arg(path);
      case Reason::NoReferences:
        return tr("No reference images found. Please check in general settings that you simulated more than zero "
                  "reference images.");
      case Reason::NoDarks:
        return tr("No dark images found. Please check in general settings that you simulated more than zero dark "
                  "images.");
      case Reason::NoProjections:
        return tr("%1 projection images were found in the projections folder, but the set-up has %2 projections. "
                  "Please run the simulation again in the Projections tab.")
            .arg(0)
            .arg(w.n);
      case Reason::CountMismatch:
        return tr("%1 projection images were found in the projections folder, but the set-up has %2 projections. "
                  "Please run the simulation again in the Projections tab.")
            .arg(QString::fromStdString(e.detail()))
            .arg(w.n);
      case Reason::FolderInUse:
        return tr("The reconstruction cannot start while another program writes into the projections folder "
                  "%1 (%2). It can start once that run has ended.")
            .arg(path, SeriesWords::of(e.series()));
      case Reason::NotOneSeries:
        return tr("The projections folder %1 holds no whole series: %2. Please run the simulation again in the "
                  "Projections tab.")
            .arg(path, SeriesWords::of(e.series()));
      case Reason::UnvouchedImages:
        return tr("The projections folder %1 holds images of the series' names that the record of its series does "
                  "not list (%2), left by an earlier run or copied in. Delete them, then start the reconstruction "
                  "again.")
            .arg(path, QString::fromStdString(e.detail()));
      case Reason::OtherSetUp:
        return overAnotherSetUp(path, e.mismatch());
    }
  } catch (const std::exception& e) {
    KVR_LOG(error) << "Failed to set up the reconstruction: " << kvr::messageForUser(e.what());
    return tr("Failed to set up the reconstruction:\n") + QString::fromStdString(kvr::messageForUser(e.what()));
  }
  const auto positive = [](float v) { return v > 0.0f && std::isfinite(v); };
  if (w.volumeSize_x < 1 || w.volumeSize_y < 1 || w.volumeSize_z < 1 || !positive(w.voxelSize_x) ||
      !positive(w.voxelSize_y) || !positive(w.voxelSize_z))
    return tr("The reconstructed volume needs at least one voxel in each direction and voxel sizes above zero. "
              "Please check the reconstruction settings.");
  return QString();
}

void ReconstructionWidget::launch(int sliceId) {
  // Taken before the inputs are listed: no run's clean-up deletes them from now on.
  if (runState && !mark) {
    mark = runState->tryStartReconstruction();
    if (!mark) {
      if (refuseDuringRun()) return;
      // A removal asked for meanwhile goes first.
      startReconstruction(sliceId);
      return;
    }
  }
  const ProjectionListing* listed = std::exchange(listingFresh, false) ? currentListing() : nullptr;
  const QString refusal = checkInputs(listed);
  if (!refusal.isEmpty()) {
    mark.release();
    refuseStart(refusal);
    return;
  }
  if (!listed) {
    waitForListing(sliceId);
    return;
  }
  emit processing();
  // The run works on its own copy of the World; its result is named after
  // the sizes it was started with.
  const int sizeX = world->volumeSize_x, sizeY = world->volumeSize_y, sizeZ = world->volumeSize_z;
  worker = new ReconstructionWorker(*world, sliceId);
  emit workerCreated(worker);
  // Which projections are reconstructed: with scatter or without.
  KVR_LOG(info) << "Reconstructing from: " << inputSeries.toStdString();
  showProgressText(sliceId < 0 ? tr("Volume reconstruction")
                               : tr("Single slice reconstruction for slice %1").arg(sliceId));
  currentStep.clear();
  stepNumber = 0;
  ui->reconstructionProgressBar->setValue(0);
  // The bar is the step's, as the time remaining is.
  ui->reconstructionProgressBar->setFormat(tr("%p% of this step"));
  ui->stackedWidget->setCurrentIndex(kProgressPage);
  // The result on show is out of sight while the run goes: its histogram,
  // contrast and read-out are no figures of what the page shows.
  ui->reconstructionInfoWidget->clearContrast();
  ui->reconstructionStatusBarWidget->clearPixelData();
  workerThread = workers::startOnThread(worker.data(), [&](ReconstructionWorker* w) {
    // The tab's own handlers first, then the forwarding: each end of a run
    // is handled (which emits finished()) and then forwarded once more.
    connect(w, &ReconstructionWorker::finished, this, [this, sliceId, sizeX, sizeY, sizeZ](bool cancelled) {
      onReconstructionFinished(cancelled, sliceId, sizeX, sizeY, sizeZ);
    });
    connect(w, &ReconstructionWorker::error, this, &ReconstructionWidget::onReconstructionError);
    connect(w, &ReconstructionWorker::progress, this, &ReconstructionWidget::onReconstructionProgress);
    connect(w, &ReconstructionWorker::finished, this, &ReconstructionWidget::finished);
    connect(w, &ReconstructionWorker::error, this, &ReconstructionWidget::finished);
  });
}

void ReconstructionWidget::stopReconstruction() {
  if (waiting || waitingForListing) {
    endWait();
    return;
  }
  if (worker) worker->cancel();
  ui->stackedWidget->setCurrentIndex(kBlankPage);
}

void ReconstructionWidget::onReconstructionProgress(float value, float remaining, const QString& step) {
  if (step != currentStep) {
    currentStep = step;
    ++stepNumber;
  }
  const double percent = double(value) * 100.0;
  ui->reconstructionProgressBar->setValue(std::isfinite(percent) ? static_cast<int>(std::trunc(percent)) : 0);
  showProgressText(reconstructionProgressText(stepNumber, step, remaining));
}

void ReconstructionWidget::showProgressText(const QString& text) {
  ui->reconstructionProgressLabel->setText(inputSeries.isEmpty() ? text : inputSeries + "\n" + text);
}

void ReconstructionWidget::onReconstructionFinished(bool cancelled, int sliceId, int sizeX, int sizeY, int sizeZ) {
  // The run is over: the display may take the viewer's page again.
  QPointer<ReconstructionWorker> ended = worker;
  worker = nullptr;
  try {
    if (cancelled) {
      KVR_LOG(info) << "Reconstruction has been cancelled by user";
      updateResultList("");
    } else {
      const std::string stem =
          sliceId < 0 ? volumeStem(sizeX, sizeY, sizeZ) : "slice_" + std::to_string(sliceId) + sliceSuffix(sizeX, sizeY);
      labelledStem.clear();  // the result shown may be the one just replaced
      // The selector covers the volume just made, whatever it covered before.
      if (sliceId < 0) ui->reconstructionStatusBarWidget->setVolumeSliceCount(sizeZ);
      // Listing the results selects the new one; a volume is shown at its
      // middle slice, away from the edge noise.
      updateResultList(stem);
      if (sliceId < 0) ui->reconstructionStatusBarWidget->selectVolumeSlice(sizeZ / 2);
    }
  } catch (const std::exception& e) {
    KVR_LOG(error) << "Failed to show the reconstruction: " << kvr::messageForUser(e.what());
  }
  if (ended) ended->deleteLater();
  endRun();
}

void ReconstructionWidget::onReconstructionError(const QString& message) {
  QPointer<ReconstructionWorker> ended = worker;
  worker = nullptr;
  KVR_LOG(error) << "Error while computing reconstruction : " << message.toStdString();
  try {
    updateResultList("");
  } catch (const std::exception& e) {
    KVR_LOG(error) << "Failed to list the reconstructions: " << kvr::messageForUser(e.what());
  }
  if (ended) ended->deleteLater();
  // Ended before the box: its event loop may bring another start.
  endRun();
  dialogs::warning(this, tr("Reconstruction error"), tr("Error while computing the reconstruction:\n") + message,
                   QMessageBox::Ok);
}

void ReconstructionWidget::endRun() {
  mark.release();
  workerThread = nullptr;
  isRunning = false;
  if (ui->stackedWidget->currentIndex() == kProgressPage) {
    showPage(displayedImage ? kViewerPage : kBlankPage);
    // The result kept on show (after a failure) takes its histogram and contrast back.
    if (displayedImage) sliceViewer->setImage(displayedImage, false, true);
  }
  emit finished();
}

void ReconstructionWidget::showPage(int index) {
  if (worker || waiting) return;
  ui->stackedWidget->setCurrentIndex(index);
  // The stack shows a page it switches to, not one it is on already.
  if (index == kViewerPage) sliceViewer->show();
}

void ReconstructionWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    setWindowTitle(QCoreApplication::translate("ReconstructionForm", "Form"));
    labelColourScale();
    // The result's label in the new language.
    if (!labelledStem.empty()) labelSeries();
  }
  QWidget::changeEvent(event);
}

void ReconstructionWidget::labelColourScale() {
  if (sliceViewer) sliceViewer->colorScale->axis()->setLabel(tr("Attenuation coefficient (%1)").arg(kReconstructedUnit));
}
