#include "interface/tabs/reconstruction/ReconstructionRunControl.h"

#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStringList>
#include <QThread>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/document/ProjectHistory.h"
#include "interface/document/ProjectionFiles.h"
#include "interface/document/SeriesWords.h"
#include "interface/tabs/reconstruction/ResultNames.h"
#include "interface/widgets/DialogSeam.h"
#include "interface/document/RecordWords.h"
#include "interface/widgets/RemainingTime.h"
#include "interface/workers/ReconstructionWorker.h"
#include "interface/workers/WorkerThread.h"
#include "runs/ProjectionSeries.h"
#include "runs/Removal.h"
#include "runs/ReconstructionSetup.h"
#include "world/World.h"

using namespace recontab;

QString reconstructionProgressText(int stepNumber, const QString& step, float remaining) {
  const QString text = ReconstructionRunControl::tr("Step %1: %2").arg(stepNumber).arg(step) + "\n";
  if (!(remaining >= 0.0f) || !std::isfinite(remaining)) return text;
  return text + ReconstructionRunControl::tr("Time remaining in this step: %1").arg(durationText(remaining, 1));
}

ReconstructionRunControl::ReconstructionRunControl(QWidget* tab, QStackedWidget* stack, QLabel* label,
                                                   QProgressBar* bar)
    : QObject(tab), tab_(tab), stack_(stack), label_(label), bar_(bar) {
  setObjectName("reconstructionRunControl");
  // The series being reconstructed is named by its record: never markup.
  label_->setTextFormat(Qt::PlainText);
}

ReconstructionRunControl::~ReconstructionRunControl() {
  if (!worker_) return;
  if (workerThread_ && !workerThread_->isFinished()) {
    // A question the run asks from now on has nobody to answer it.
    worker_->stopAsking();
    connect(workerThread_, &QThread::finished, worker_, &QObject::deleteLater);
    // The folders stay held until the engine is done with them.
    auto held = std::make_shared<RunState::RunMark>(std::move(mark_));
    connect(workerThread_, &QThread::finished, worker_, [held] { held->release(); }, Qt::DirectConnection);
  } else {
    worker_->deleteLater();
  }
}

bool ReconstructionRunControl::holdsProgressPage() const { return worker_ || waiting_; }

void ReconstructionRunControl::request(int sliceId) {
  if (interrupted_) return;
  if (worker_) {
    worker_->cancel();
    return;
  }
  if (waiting_ || waitingForListing_ || pressWaitsForDigest_) {
    endWait();
    return;
  }
  // Before the save: saving makes the pages the project's set-up, and the
  // box must name what differs while undo can still bring it back.
  if (!world_) return;
  const std::optional<QString> refusal = refusalOverAnotherSetUp();
  if (!refusal) {
    waitingSliceId_ = sliceId;
    pressWaitsForDigest_ = true;
    showProgressPage(tr("Reading the projections folder..."));
    return;
  }
  if (!refusal->isEmpty()) {
    KVR_LOG(warning) << "The reconstruction does not start: " << refusal->toStdString();
    refuseStart(*refusal);
    return;
  }
  // The run reads the pages' set-up: the file is made to hold it, and the
  // user is told that the unsaved changes went into it.
  const bool unsaved = unsaved_ && unsaved_();
  WorldAccessor::notifySaveProject();
  if (unsaved) {
    KVR_LOG(info) << "The project had unsaved changes: it is saved before the reconstruction starts";
    savedNote_ = tr("The project had unsaved changes: it is saved before the reconstruction starts.");
  }
  start(sliceId);
}

namespace {

// What brings the series' set-up back, as the user does it: "Undo your last
// change", "Redo 3 changes".
QString stepsBack(const document::HistoryReach& reach) {
  const qlonglong n = reach.count();
  if (reach.undo())
    return n == 1 ? ReconstructionRunControl::tr("Undo your last change (Ctrl+Z)")
                  : ReconstructionRunControl::tr("Undo your last %1 changes (Ctrl+Z %1 times)").arg(n);
  return n == 1 ? ReconstructionRunControl::tr("Redo 1 change (Ctrl+Y)")
                : ReconstructionRunControl::tr("Redo %1 changes (Ctrl+Y %1 times)").arg(n);
}

QString overAnotherSetUp(const QString& folder, runs::ReconstructionMismatch mismatch,
                         const document::HistoryReach& reach) {
  using Mismatch = runs::ReconstructionMismatch;
  QString differs;
  switch (mismatch) {
    case Mismatch::Matrices:
      differs = ReconstructionRunControl::tr("the projection or transformation matrices");
      break;
    case Mismatch::Geometry:
      differs = ReconstructionRunControl::tr(
          "the geometry or the detector (distances, angles, detector size or pixel size)");
      break;
    case Mismatch::Beam:
      differs = ReconstructionRunControl::tr("the source, the filters or the detector, whose mean energy the phase "
                                             "retrieval reads");
      break;
    case Mismatch::Unknown:
      differs = ReconstructionRunControl::tr("what their record, of an earlier version, does not tell");
      break;
    case Mismatch::Nothing:
      return QString();
  }
  if (reach.reached())
    return ReconstructionRunControl::tr("The projections in %1 were computed from another set-up than the one shown, "
                                        "which differs in %2. %3 to reconstruct them, or run the simulation again in "
                                        "the Projections tab.")
        .arg(folder, differs, stepsBack(reach));
  // No state of the history holds that set-up (the project was opened so,
  // or the states that held it were edited away): no step brings it back.
  return ReconstructionRunControl::tr("The projections in %1 were computed from another set-up than the one shown, "
                                      "which differs in %2, and no undo or redo brings it back. Run the simulation "
                                      "again in the Projections tab to reconstruct this set-up.")
      .arg(folder, differs);
}

}  // namespace

std::optional<QString> ReconstructionRunControl::refusalOverAnotherSetUp() const {
  const ProjectionListing* listed = projectionFiles_ ? projectionFiles_->listingFor(*world_) : nullptr;
  if (!listed || projectionFiles_->going(*world_)) return QString();
  if (!judged(*listed)) return std::nullopt;
  const runs::ReconstructionMismatch mismatch = *projectionFiles_->reconstructionMismatch(*world_);
  if (mismatch == runs::ReconstructionMismatch::Nothing) return QString();
  return overAnotherSetUp(QString::fromStdString(kvr::excerpt(world_->projectionsDirectory)), mismatch, *historyReach(*listed));
}

// Every state's digests were taken when it was made, off this thread, and
// are kept with it: none is taken here.
std::optional<document::HistoryReach> ReconstructionRunControl::historyReach(const ProjectionListing& listed) const {
  if (!history_) return document::HistoryReach{};
  return document::historyReach(*history_, listed.series);
}

bool ReconstructionRunControl::judged(const ProjectionListing& listed) const {
  const std::optional<runs::ReconstructionMismatch> mismatch = projectionFiles_->reconstructionMismatch(*world_);
  if (!mismatch || !projectionFiles_->series(*world_)) return false;
  return *mismatch == runs::ReconstructionMismatch::Nothing || historyReach(listed).has_value();
}

void ReconstructionRunControl::start(int sliceId) {
  if (!world_ || worker_ || waiting_ || waitingForListing_ || interrupted_) return;
  // The run's images, its merged series and the preprocessing stack change
  // until its chain ends: nothing is reconstructed from them meanwhile.
  if (refuseDuringRun()) return;
  isRunning = true;
  // A projection run may be rewriting the images, or a removal deleting a
  // preprocessing file the engine would take for current.
  if (runState_ && runState_->busy()) {
    waitingSliceId_ = sliceId;
    showWaitText();
    waiting_ = true;
    return;
  }
  launch(sliceId);
}

void ReconstructionRunControl::showWaitText() {
  showProgressPage(runState_ && runState_->removalsRunning() > 0
                       ? tr("Waiting for the previous results to be deleted...")
                       : tr("Waiting for the running simulation to end..."));
}

void ReconstructionRunControl::showProgressPage(const QString& text) {
  label_->setText(text + "\n");
  bar_->setValue(0);
  bar_->setFormat("%p%");
  stack_->setCurrentIndex(kProgressPage);
}

void ReconstructionRunControl::busyEnded() {
  if (waiting_ && runState_ && runState_->busy()) showWaitText();
  if (!waiting_ || (runState_ && runState_->busy())) return;
  waiting_ = false;
  launch(waitingSliceId_);
}

void ReconstructionRunControl::listed() {
  if (std::exchange(pressWaitsForDigest_, false)) {
    stack_->setCurrentIndex(kBlankPage);
    request(waitingSliceId_);
    return;
  }
  if (!waitingForListing_ || !currentListing()) return;
  waitingForListing_ = false;
  listingFresh_ = true;
  launch(waitingSliceId_);
}

bool ReconstructionRunControl::refuseDuringRun() {
  if (!runState_ || runState_->work() != RunState::Work::RunChain) return false;
  KVR_LOG(warning) << "A simulation is running: the reconstruction does not start.";
  refuseStart(tr("A simulation is running. Start the reconstruction once it has ended."));
  return true;
}

void ReconstructionRunControl::endWait() {
  savedNote_.clear();
  waiting_ = false;
  waitingForListing_ = false;
  pressWaitsForDigest_ = false;
  mark_.release();
  isRunning = false;
  stack_->setCurrentIndex(kBlankPage);
  emit finished();
}

void ReconstructionRunControl::refuseStart(const QString& text) {
  savedNote_.clear();
  dialogs::warning(tab_, tr("Reconstruction not started"), text, QMessageBox::Ok);
  isRunning = false;
  emit refused(text);
  emit finished();
}

const ProjectionListing* ReconstructionRunControl::currentListing() const {
  const ProjectionListing* listed = projectionFiles_ ? projectionFiles_->listingFor(*world_) : nullptr;
  return listed && !projectionFiles_->going(*world_) ? listed : nullptr;
}

void ReconstructionRunControl::waitForListing(int sliceId) {
  waitingSliceId_ = sliceId;
  waitingForListing_ = true;
  // Read again off this thread; the listing there is believed meanwhile.
  if (projectionFiles_ && projectionFiles_->listingFor(*world_)) projectionFiles_->refresh();
  showProgressPage(tr("Reading the projections folder..."));
}

void ReconstructionRunControl::waitForDigests(int sliceId) {
  waitingSliceId_ = sliceId;
  waitingForListing_ = true;
  showProgressPage(tr("Reading the projections folder..."));
}

QString ReconstructionRunControl::checkInputs(const ProjectionListing* listed) {
  const World& w = *world_;
  try {
    const runs::ReconstructionSetup setup(w);
    if (listed) {
      // Known (judged): only a whole series is told by them.
      const setup::SetUpDigests digests = projectionFiles_->digestsOf(w).value_or(setup::SetUpDigests());
      const runs::ReconstructionImages images =
          setup.prepare(listed->series, w.scatterSimulationEnabled ? listed->scattered : listed->plain, digests);
      inputSeries_ = images.series;
    } else {
      setup.checkFolders();
    }
  } catch (const runs::ReconstructionSetupError& e) {
    const QString path = QString::fromStdString(kvr::excerpt(e.path()));
    using Reason = runs::ReconstructionSetupError::Reason;
    switch (e.reason()) {
      case Reason::OutputFolder:
        // Logged by the set-up, naming the folder and why.
        return tr("Failed to create reconstruction directory") + " " + path + ": " + QString::fromStdString(e.detail());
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
      case Reason::UnvouchedImages:
        return SeriesWords::noSeries(e.noSeries());
      case Reason::OtherSetUp:
        return overAnotherSetUp(path, e.mismatch(),
                                listed ? historyReach(*listed).value_or(document::HistoryReach{})
                                       : document::HistoryReach{});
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

void ReconstructionRunControl::launch(int sliceId) {
  // A wait that ends after the stop (the listing came, a removal ended) ends there.
  if (interrupted_) {
    endWait();
    return;
  }
  // Taken before the inputs are listed: no run's clean-up deletes them from now on.
  if (runState_ && !mark_) {
    mark_ = runState_->tryStartReconstruction();
    if (!mark_) {
      if (refuseDuringRun()) return;
      // A removal asked for meanwhile goes first.
      start(sliceId);
      return;
    }
  }
  const ProjectionListing* listed = std::exchange(listingFresh_, false) ? currentListing() : nullptr;
  // The series is judged by the digests kept with the states, taken off this
  // thread: the start waits for them as for the listing.
  if (listed && !judged(*listed)) {
    waitForDigests(sliceId);
    return;
  }
  const QString refusal = checkInputs(listed);
  if (!refusal.isEmpty()) {
    mark_.release();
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
  const int sizeX = world_->volumeSize_x, sizeY = world_->volumeSize_y, sizeZ = world_->volumeSize_z;
  worker_ = new ReconstructionWorker(*world_, sliceId);
  emit workerCreated(worker_);
  // Which projections are reconstructed: with scatter or without.
  KVR_LOG(info) << "Reconstructing from: " << inputSeries_;
  showProgressText(sliceId < 0 ? tr("Volume reconstruction")
                               : tr("Single slice reconstruction for slice %1").arg(sliceId));
  currentStep_.clear();
  stepNumber_ = 0;
  bar_->setValue(0);
  // The bar is the step's, as the time remaining is.
  bar_->setFormat(tr("%p% of this step"));
  stack_->setCurrentIndex(kProgressPage);
  workerThread_ = workers::startOnThread(worker_.data(), [&](ReconstructionWorker* w) {
    // The control's own handlers first, then the forwarding: each end of a
    // run is handled (which emits finished()) and then forwarded once more.
    connect(w, &ReconstructionWorker::finished, this, [this, sliceId, sizeX, sizeY, sizeZ](bool cancelled) {
      onFinished(cancelled, sliceId, sizeX, sizeY, sizeZ);
    });
    connect(w, &ReconstructionWorker::error, this, &ReconstructionRunControl::onError);
    connect(w, &ReconstructionWorker::replaceAsked, this, &ReconstructionRunControl::askToReplace);
    connect(w, &ReconstructionWorker::progress, this, &ReconstructionRunControl::showProgress);
    connect(w, &ReconstructionWorker::finished, this, &ReconstructionRunControl::finished);
    connect(w, &ReconstructionWorker::error, this, &ReconstructionRunControl::finished);
  });
}

void ReconstructionRunControl::interrupt() {
  interrupted_ = true;
  stop();
}

void ReconstructionRunControl::stop() {
  if (waiting_ || waitingForListing_) {
    endWait();
    return;
  }
  if (worker_) worker_->cancel();
  stack_->setCurrentIndex(kBlankPage);
}

void ReconstructionRunControl::showProgress(float value, float remaining, const QString& step) {
  if (step != currentStep_) {
    currentStep_ = step;
    ++stepNumber_;
  }
  const double percent = double(value) * 100.0;
  bar_->setValue(std::isfinite(percent) ? static_cast<int>(std::trunc(percent)) : 0);
  showProgressText(reconstructionProgressText(stepNumber_, step, remaining));
}

void ReconstructionRunControl::showProgressText(const QString& text) {
  QStringList lines;
  if (!savedNote_.isEmpty()) lines << savedNote_;
  if (!inputSeries_.empty()) lines << RecordWords::series(inputSeries_);
  label_->setText((lines << text).join("\n"));
}

void ReconstructionRunControl::onFinished(bool cancelled, int sliceId, int sizeX, int sizeY, int sizeZ) {
  // The run is over: the results page may take the viewer's page again.
  dropWorker();
  if (cancelled) KVR_LOG(info) << "Reconstruction has been cancelled by user";
  emit runEnded(cancelled, sliceId, sizeX, sizeY, sizeZ);
  endRun();
}

// The run waits, holding the folder's lock and having written nothing, for
// the answer: No keeps every byte of the files named.
void ReconstructionRunControl::askToReplace(const QStringList& files) {
  std::vector<std::string> paths;
  for (const QString& file : files) paths.push_back(file.toStdString());
  const QString text =
      tr("Files that no record vouches for as an earlier reconstruction's stand at names this reconstruction "
         "writes (copied in, changed since, or of an earlier version: whose they are is not known): %1 file(s) in "
         "%2 (%3). Would you like to replace them? No keeps them, and the reconstruction does not start.")
          .arg(files.size())
          .arg(QString::fromStdString(runs::theirFolders(paths)), QString::fromStdString(runs::someNames(paths)));
  const bool yes = dialogs::warning(tab_, tr("Replace files at the reconstruction's names?"), text,
                                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  if (worker_) worker_->answerReplace(yes);
}

void ReconstructionRunControl::onError(const QString& message) {
  // Said once: a message the run logged where it failed is not logged again.
  const bool logged = worker_ && worker_->errorLogged();
  dropWorker();
  if (!logged) KVR_LOG(error) << "Error while computing reconstruction : " << message.toStdString();
  emit runFailed(message);
  // Ended before the box: its event loop may bring another start.
  endRun();
  dialogs::warning(tab_, tr("Reconstruction error"), tr("Error while computing the reconstruction:\n") + message,
                   QMessageBox::Ok);
}

void ReconstructionRunControl::dropWorker() {
  if (worker_) worker_->deleteLater();
  worker_ = nullptr;
}

void ReconstructionRunControl::endRun() {
  savedNote_.clear();
  mark_.release();
  workerThread_ = nullptr;
  isRunning = false;
  emit released();
  emit finished();
}
