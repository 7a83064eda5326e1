// The projection tab's runs: the full acquisition with its question, clean-up
// and renderer, its scatter chain, the Monte Carlo runs asked on their own,
// and the handlers of their ends (ProjectionRunControl.h).

#include "interface/tabs/projection/ProjectionRunControl.h"

#include <QDir>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <boost/filesystem.hpp>

#include <cmath>
#include <exception>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "common/core/ApplicationConstants.h"
#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/tabs/projection/ProjectionInfoWidget.h"
#include "interface/tabs/projection/ProjectionWidget.h"
#include "interface/viewers/image/ImageViewer.h"
#include "interface/widgets/DialogSeam.h"
#include "interface/widgets/WidgetHelpers.h"
#include "interface/workers/MergeWorker.h"
#include "interface/workers/MonteCarloWorker.h"
#include "interface/workers/RendererWorker.h"
#include "interface/workers/WorkerThread.h"
#include "runs/LeftWrites.h"
#include "runs/NewSeries.h"
#include "runs/ScatterRun.h"
#include "runs/RunChecks.h"
#include "runs/SetupFigures.h"
#include "runs/SeriesRecord.h"
#include "world/ResultFiles.h"

namespace projection {

AcquisitionProgress runProgress(int sum, int step, int n, int nRefs, int nDarks, double elapsedSeconds) {
  AcquisitionProgress p;
  p.all = n + nRefs + nDarks;
  p.done = sum + (step >= 1 ? n : 0) + (step >= 2 ? nRefs : 0);
  p.percent = p.all > 0 ? p.done * 100 / p.all : 0;
  // Nothing done yet gives no estimate.
  p.remainingSeconds = p.done > 0 ? std::trunc((p.all - p.done) * elapsedSeconds / p.done) : -1.0;
  return p;
}

}  // namespace projection

namespace {

QString stepText(int step) {
  switch (step) {
    case 0:
      return ProjectionRunControl::tr("Computing projections");
    case 1:
      return ProjectionRunControl::tr("Computing reference images");
    case 2:
      return ProjectionRunControl::tr("Computing dark images");
    default:
      return {};
  }
}

// The title of every box that refuses a run's start: the run has not begun,
// and nothing of the folder was touched.
QString notStartedTitle() { return ProjectionRunControl::tr("Simulation not started"); }

// What a new series replaces or deletes, folder by folder, as its question
// names it: the kinds the records that vouched for each file give, and how
// many of those a user counts.
struct StaleKinds {
  int seriesImages = 0;    // of the previous series, replaced or deleted
  int bandImages = 0;      // the band images of the previous series' images, deleted
  int replacedImages = 0;  // of an earlier series, which the previous run was writing over
  std::vector<std::string> unrecorded;  // at names the new run writes, written over, no record vouching for them
  int reconstructions = 0;
  int otherMade = 0;       // made by this project, of no kind named here
  int records = 0;         // records whose files have gone or changed
  bool scatter = false;    // the merged series and its scatter images
  bool means = false;
  bool stacks = false;
};

void count(StaleKinds& kinds, runs::MadeKind kind) {
  using runs::MadeKind;
  switch (kind) {
    case MadeKind::SeriesImages:
      ++kinds.seriesImages;
      break;
    case MadeKind::BandImages:
      ++kinds.bandImages;
      break;
    case MadeKind::ReplacedImages:
      ++kinds.replacedImages;
      break;
    case MadeKind::MergedSeries:
    case MadeKind::ScatterImages:
      kinds.scatter = true;
      break;
    case MadeKind::MeanImages:
      kinds.means = true;
      break;
    case MadeKind::PreprocessedStack:
      kinds.stacks = true;
      break;
    case MadeKind::Reconstruction:
      ++kinds.reconstructions;
      break;
    case MadeKind::Preview:
    case MadeKind::OtherMade:
      ++kinds.otherMade;
      break;
    case MadeKind::Record:
      ++kinds.records;
      break;
    case MadeKind::UnfinishedWrite:
      break;  // nobody is asked about them
  }
}

std::map<std::string, StaleKinds> staleKinds(const runs::StaleBeforeANewSeries& stale) {
  std::map<std::string, StaleKinds> folders;
  const auto at = [&folders](const std::string& path) -> StaleKinds& {
    return folders[boost::filesystem::path(path).parent_path().string()];
  };
  for (const runs::Vouched& image : stale.rewrittenImages) count(at(image.file), image.kind);
  for (const std::string& path : stale.rewrittenUnrecorded) at(path).unrecorded.push_back(path);
  for (const runs::Vouched& file : stale.files(true)) count(at(file.file), file.kind);
  return folders;
}

// What goes of one folder, in the question's words; the images of a run
// killed mid-way are that run's, not of a series.
QStringList staleWords(const StaleKinds& kinds, bool unfinished) {
  QStringList what;
  if (kinds.seriesImages > 0)
    what << (unfinished ? ProjectionRunControl::tr("images of the previous run, which did not finish (its program was "
                                               "ended): %1")
                        : ProjectionRunControl::tr("images of the previous series (radiographs, reference and dark "
                                               "images): %1"))
                .arg(kinds.seriesImages);
  if (kinds.bandImages > 0)
    what << ProjectionRunControl::tr("band images of the previous series' images: %1").arg(kinds.bandImages);
  if (kinds.replacedImages > 0)
    what << ProjectionRunControl::tr("images of an earlier series, which the previous run was replacing: %1")
                .arg(kinds.replacedImages);
  // Whose they are is not known: nothing tells a copy from an image of an earlier version.
  if (!kinds.unrecorded.empty())
    what << ProjectionRunControl::tr("files at names the new run writes that no record lists (copied in, or of an "
                                 "earlier version: whose they are is not known), which the new run writes over: %1 "
                                 "(%2)")
                .arg(int(kinds.unrecorded.size()))
                .arg(QString::fromStdString(runs::someNames(kinds.unrecorded)));
  if (kinds.scatter) what << ProjectionRunControl::tr("the radiographs with scatter and their scatter images");
  if (kinds.means) what << ProjectionRunControl::tr("the mean flat and dark images");
  if (kinds.stacks) what << ProjectionRunControl::tr("the preprocessed projections");
  if (kinds.reconstructions > 0)
    what << ProjectionRunControl::tr("reconstructions made from the previous series: %1").arg(kinds.reconstructions);
  if (kinds.otherMade > 0)
    what << ProjectionRunControl::tr("other files made from the previous series: %1").arg(kinds.otherMade);
  // A record alone: the files it stood for have changed or gone.
  if (what.isEmpty() && kinds.records > 0)
    what << ProjectionRunControl::tr("records of earlier results: %1").arg(kinds.records);
  return what;
}

// The question before a run replaces the results of an earlier one: every
// folder and every kind of file that goes.
QString cleanUpQuestion(const runs::StaleBeforeANewSeries& stale) {
  QStringList lines;
  for (const auto& [folder, kinds] : staleKinds(stale))
    lines << QString::fromStdString(folder) + ": " + staleWords(kinds, stale.oldRunUnfinished).join(", ");
  return ProjectionRunControl::tr("Files of an earlier run were found. Would you like to run a new simulation? These "
                              "files will be replaced or deleted; your other files stay.") +
         "\n" + lines.join("\n");
}

}  // namespace

ProjectionRunControl::ProjectionRunControl(Tab tab, QObject* parent) : QObject(parent), tab_(std::move(tab)) {
  connect(WorldAccessor::instance(), &WorldAccessor::onRunMonteCarlo, this, &ProjectionRunControl::runMonteCarlo);
}

ProjectionRunControl::~ProjectionRunControl() {
  // A full run's chain holds the folders until its running stage has ended;
  // the mark outlives the run state it came from.
  std::function<void()> releaseMark;
  if (runMark_) {
    auto mark = std::make_shared<RunState::RunMark>(std::move(runMark_));
    releaseMark = [mark] { mark->release(); };
  }
  const bool scattering = monteCarloWorker_ && monteCarloChained_;
  workers::releaseOnEnd(rendererWorker_, rendererThread_, releaseMark);
  workers::releaseOnEnd(monteCarloWorker_, monteCarloThread_, scattering ? releaseMark : nullptr);
  workers::releaseOnEnd(mergeWorker_, mergeThread_, mergeWorker_ ? releaseMark : nullptr);
}

void ProjectionRunControl::setRunState(RunState* state) {
  runState_ = state;
  connect(state, &RunState::removalsDone, this, &ProjectionRunControl::removalsDone);
  connect(state, &RunState::removalProgress, this, &ProjectionRunControl::showCleanUpProgress);
}

bool ProjectionRunControl::reportMissingWorld() {
  if (world_) return false;
  const char* text = QT_TR_NOOP("Couldn't process simulation, no simulation setup found.");
  KVR_LOG(warning) << text;
  dialogs::warning(nullptr, tr("Simulation error"), tr(text));
  return true;
}

bool ProjectionRunControl::checkParameters() { return world_ && checkParameters(*world_); }

bool ProjectionRunControl::checkParameters(const World& world) { return showParameterErrors(world.getErrors()); }

bool ProjectionRunControl::showParameterErrors(const std::map<std::string, std::string>& errors) {
  if (errors.empty()) return true;
  QString text;
  for (const auto& entry : errors) text += QString::fromStdString(entry.second) + "\n";
  dialogs::warning(nullptr, tr("Parameter error"), text);
  return false;
}

bool ProjectionRunControl::refuseWhileLoading(const World& world) {
  const std::string loading = projection::firstUnloadedObject(world);
  if (loading.empty()) return false;
  KVR_LOG(warning) << "The meshes of " << kvr::excerpt(loading) << " are still being read.";
  dialogs::warning(tab_.widget, tr("Simulation error"),
                   tr("The meshes of %1 are still being read. Start again once they are loaded.").arg(shownName(loading)));
  return true;
}

void ProjectionRunControl::runSimulation() {
  if (!beginRun()) endPendingStart();
}

bool ProjectionRunControl::beginRun() {
  // The program ends by a signal: no run starts (nor one a preview's end would start).
  if (interrupted_) return false;
  if (reportMissingWorld()) return false;
  // The Monte Carlo stage or the merge of a run under way: that run goes on.
  if (runWorld_ && !rendererWorker_) {
    KVR_LOG(warning) << "Simulation already running.";
    return true;
  }
  if (!checkParameters() || refuseWhileLoading(*world_)) return false;
  if (rendererWorker_ || tab_.previewRunning()) {
    KVR_LOG(warning) << "Simulation already running.";
    if (dialogs::question(tab_.widget, tr("Simulation already running"),
                          tr("A simulation is already running. Do you want to stop it?")) != QMessageBox::Yes)
      return false;
    // A run cancelled deletes its projections; a preview gives way at once.
    if (rendererWorker_) {
      rendererWorker_->cancel();
      waitForRemovals(StartWait::Removals);
    } else {
      tab_.runAfterPreview();
    }
    return true;
  }
  // The window hands every tab the document's before a project can be run.
  if (!runState_) {
    KVR_LOG(error) << "No run state holds the result folders: the simulation is not started.";
    return false;
  }
  // A second request while this one waits: it is the same run.
  if (startWait_ != StartWait::None) {
    KVR_LOG(info) << "The simulation is already starting.";
    return true;
  }
  // The checks take the set-up's spectrum, which the document computes off
  // this thread: the start goes on once it has come.
  if (spectrumReader_ && spectrumReader_().pending) {
    KVR_LOG(info) << "The simulation starts once the set-up's spectrum is computed.";
    startWait_ = StartWait::Spectrum;
    return true;
  }
  // Once its clean-up is done the start holds the folders already.
  if (!runMark_) {
    if (refuseDuringReconstruction()) return false;
    if (runState_->busy()) {
      waitForRemovals(StartWait::Removals);
      return true;
    }
  }
  if (!folderCleaned_) {
    switch (prepareProjectionsFolder()) {
      case FolderState::Refused:
        return false;
      case FolderState::Stale:
        // The clean-up is the chain's first stage: nothing starts on the
        // folders between it and the renderer.
        if (!takeRunMark()) return !refuseDuringReconstruction();
        startCleanUp();
        return true;
      case FolderState::Ready:
        break;
    }
  }
  if (!createProjectionsFolder() || !lockProjectionsFolder()) return false;
  // Counts that are not numbers and series beyond the disk, as the console program refuses them.
  // The set-up's spectrum as its owner computed it, or its failure, which the
  // checks show as the set-up's error: nothing is computed again here.
  const SetupSpectrum shown = spectrumReader_ ? spectrumReader_() : SetupSpectrum();
  const std::string failure = shown.error.isEmpty() ? "The spectrum was not computed" : shown.error.toStdString();
  runs::SpectrumOnce spectrum =
      shown.spectrum    ? runs::SpectrumOnce(*world_, *shown.spectrum)
      : spectrumReader_ ? runs::SpectrumOnce(*world_, std::make_exception_ptr(std::runtime_error(failure)))
                        : runs::SpectrumOnce(*world_);
  if (!showParameterErrors(runs::renderErrors(*world_, world_->projectionsDirectory, spectrum))) return false;
  // A removal of stale files asked for since the check goes first.
  if (!takeRunMark()) return !refuseDuringReconstruction();
  folderCleaned_ = false;
  startRenderer();
  return true;
}

// A box may have let work start since the first look (a reconstruction, a
// removal): the start then waits for the removals or is refused.
bool ProjectionRunControl::takeRunMark() {
  if (runMark_) return true;
  runMark_ = runState_->tryStartRun();
  if (runMark_) return true;
  if (runState_->work() != RunState::Work::Reconstruction) waitForRemovals(StartWait::Removals);
  return false;
}

bool ProjectionRunControl::refuseDuringReconstruction() {
  if (runState_->work() != RunState::Work::Reconstruction) return false;
  KVR_LOG(warning) << "A reconstruction is running: the simulation does not start.";
  dialogs::warning(tab_.widget, tr("Simulation error"),
                   tr("A reconstruction is running. Start the simulation once it has ended, or stop it in the "
                      "Reconstruction tab."));
  return true;
}

void ProjectionRunControl::startRenderer() {
  runWorld_ = std::make_unique<World>(*world_);
  if (!startFramed_) emit processing();
  startFramed_ = false;
  emit projectionsWriting();
  tab_.viewer->saturationLevel = projection::deliveredSaturation(*runWorld_);
  rendererWorker_ = new RendererWorker(*runWorld_);
  // The document's, of the World just copied: the run computes none of its own.
  if (spectrumReader_)
    if (const SetupSpectrum shown = spectrumReader_(); shown.spectrum) rendererWorker_->setSpectrum(*shown.spectrum);
  ++renderersStarted_;
  rendererWorker_->setAcquisitionFolder(runWorld_->projectionsDirectory);
  // The record the clean-up began lists what the run replaces already.
  if (runRecord_ && *runRecord_)
    rendererWorker_->setRecorder(std::move(*runRecord_));
  else
    rendererWorker_->setReplacing(runs::imagesAmong(replacedOnYes_));
  runRecord_.reset();
  rendererWorker_->setPlan(runPlan_);
  if (digestsReader_)
    if (const setup::SetUpDigests* digests = digestsReader_()) rendererWorker_->setDigests(*digests);
  rendererWorker_->setImageFormat("tif");
  KVR_LOG(info) << "Starting simulation process";
  elapsedRunTime_ = 0.0;
  lastShownProjection_ = -1;
  // Said once the worker exists and before its thread starts.
  WorldAccessor::notifySimulationProgress("Initializing", 0, -1);
  const int n = runWorld_->n, nRefs = runWorld_->Nrefs, nDarks = runWorld_->Ndarks;
  rendererThread_ = workers::startOnThread(rendererWorker_, [this, n, nRefs, nDarks](RendererWorker* worker) {
    connect(worker, &RendererWorker::progress, this,
            [this, n, nRefs, nDarks](int current, int sum, int total, double runTime, int step) {
              onRendererProgress(current, sum, total, runTime, step, n, nRefs, nDarks);
            });
    connect(worker, &RendererWorker::finished, this, &ProjectionRunControl::onSimulationFinished);
    connect(worker, &RendererWorker::error, this, &ProjectionRunControl::onSimulationError);
  });
}

void ProjectionRunControl::waitForRemovals(StartWait wait) {
  if (wait == StartWait::Removals) KVR_LOG(warning) << "Waiting for the projections to be deleted before starting.";
  startWait_ = wait;
}

// The previous results go on the run state's threads, and the run starts
// once they are gone. Meanwhile the run's page shows the progress and Stop.
void ProjectionRunControl::startCleanUp() {
  KVR_LOG(info) << "Removing the previous results before the simulation starts";
  if (!startFramed_) {
    startFramed_ = true;
    emit processing();
  }
  WorldAccessor::notifySimulationProgress(cleanUpStep(), 0, -1);
  waitForRemovals(StartWait::CleanUp);
  // The very list the question was worded from (the console program's, with
  // the reconstructions): its yes covers no more, and each file goes only
  // while it is still the one listed. The run's record is made here, of the
  // state's digests when they are taken already, and begun before the first
  // removal: the renderer goes on with it.
  const std::string folder = world_->projectionsDirectory;
  const runs::StaleBeforeANewSeries stale = staleAsked_.value_or(runs::StaleBeforeANewSeries());
  const setup::SetUpDigests* digests = digestsReader_ ? digestsReader_() : nullptr;
  auto record = std::make_shared<std::shared_ptr<runs::SeriesRecorder>>();
  runRecord_ = record;
  runState_->removeListed(
      ResultKind::Projections, folder,
      [next = *world_, folder, stale, record,
       digests = digests ? std::optional<setup::SetUpDigests>(*digests) : std::nullopt] {
        *record = digests ? std::make_shared<runs::SeriesRecorder>(next, folder, APPLICATION_NAME, *digests)
                          : std::make_shared<runs::SeriesRecorder>(next, folder, APPLICATION_NAME);
        // The record begun here is the run's own: its plan learns it.
        if (stale.plan)
          (*record)->onRecordWritten([plan = stale.plan](const std::string& file) { plan->committed(file); });
        return runs::beginCleanUp(stale, folder, **record, true);
      },
      &runMark_);
  replacedOnYes_ = stale.replacedOnYes();
  staleAsked_.reset();
}

QString ProjectionRunControl::cleanUpStep() { return tr("Removing the previous results"); }

void ProjectionRunControl::showCleanUpProgress(int done, int total) {
  if (startWait_ != StartWait::CleanUp || total <= 0) return;
  WorldAccessor::notifySimulationProgress(cleanUpStep(), 100.0 * done / total, -1);
}

void ProjectionRunControl::removalsDone() {
  if (startWait_ != StartWait::Removals && startWait_ != StartWait::CleanUp) return;
  const bool cleanUp = startWait_ == StartWait::CleanUp;
  startWait_ = StartWait::None;
  if (cleanUp) {
    // A folder that is not clean gets no run: its old images would mix with the new ones.
    const QStringList failures = runState_->failures();
    if (!failures.isEmpty()) {
      endPendingStart();
      reportCleanUpFailure(failures);
      return;
    }
    folderCleaned_ = true;
  }
  runSimulation();
}

void ProjectionRunControl::spectrumArrived() {
  if (startWait_ != StartWait::Spectrum) return;
  startWait_ = StartWait::None;
  runSimulation();
}

void ProjectionRunControl::reportCleanUpFailure(const QStringList& failures) {
  constexpr int kShown = 10;
  QStringList shown = failures.mid(0, kShown);
  if (failures.size() > kShown) shown << tr("... and %1 more").arg(failures.size() - kShown);
  KVR_LOG(error) << "The previous results could not all be deleted; the simulation does not start: "
                 << failures.join("; ").toStdString();
  dialogs::critical(tab_.widget, notStartedTitle(),
                    tr("The previous results could not all be deleted, the simulation does not start:\n") +
                        shown.join("\n"));
}

// A start that began its clean-up said processing(); it ends with finished().
void ProjectionRunControl::endPendingStart() {
  folderCleaned_ = false;
  replacedOnYes_.clear();
  runRecord_.reset();
  if (!runWorld_) runPlan_.reset();
  // The folders held for a start that will not run; a chain under way keeps them.
  if (!runWorld_) releaseFolders();
  if (!startFramed_) return;
  startFramed_ = false;
  tab_.panel->showPreviewPage();
  emit finished();
}

bool ProjectionRunControl::cancelPendingStart() {
  if (!startPending()) return false;
  KVR_LOG(info) << "The start of the simulation has been cancelled by the user";
  startWait_ = StartWait::None;
  endPendingStart();
  return true;
}

// The folder is chosen first, so that the question about the files in it is
// asked about the folder the run will write into.
ProjectionRunControl::FolderState ProjectionRunControl::prepareProjectionsFolder() {
  if (world_->projectionsDirectory.empty()) {
    const QString chosen = dialogs::getExistingDirectory(tab_.widget, tr("Select projections directory"),
                                                         QString::fromStdString(world_->projectDirectory));
    if (chosen.isEmpty()) {
      KVR_LOG(warning) << "User didn't select an output directory for the simulation.";
      return FolderState::Refused;
    }
    const std::string folder = chosen.toStdString();
    WorldAccessor::change(*world_, [folder](World& w) { w.projectionsDirectory = folder; });
    // The run button saved the project before the folder was chosen: the
    // file names the folder the run writes.
    WorldAccessor::notifySaveProject();
  }
  const std::string& folder = world_->projectionsDirectory;
  // Before its files are looked at: another run may be writing them.
  if (QDir(QString::fromStdString(folder)).exists() && !lockProjectionsFolder()) return FolderState::Refused;
  // What the new series replaces, and what its records say was made from
  // it, whichever program wrote them: the list the console program removes,
  // with the reconstructions, which only the user's yes removes, and the
  // images the run writes over. Nothing else goes: the user's own files,
  // and nothing through a link inside the folders.
  std::optional<runs::StaleBeforeANewSeries> listed = listStale(folder);
  if (!listed) return FolderState::Refused;
  // What the look found at each name the run writes: its commits are held to it.
  runPlan_ = listed->plan;
  if (listed->nothing()) {
    if (listed->unfinishedWrites.empty()) {
      runs::sayWhatStays(*listed, folder);
      return FolderState::Ready;
    }
    // The temporary files a killed run left, which its record names, go unasked.
    staleAsked_ = std::move(listed);
    return FolderState::Stale;
  }
  if (dialogs::warning(tab_.widget, tr("Replace the files of the earlier run?"), cleanUpQuestion(*listed),
                       QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return FolderState::Refused;
  staleAsked_ = std::move(listed);
  return FolderState::Stale;
}

// On a pool thread: the records, and the digests of a copied series, are
// never read on the window's thread. The window keeps painting meanwhile and
// holds the user's input until the list is there.
std::optional<runs::StaleBeforeANewSeries> ProjectionRunControl::listStale(const std::string& folder) {
  struct Listed {
    runs::StaleBeforeANewSeries stale;
    std::string failure;
    // A file of the user's at a name of the Monte Carlo engine's: the whole run does not start.
    bool refused = false;
  };
  QFutureWatcher<Listed> watcher;
  QEventLoop loop;
  connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
  // What a run killed outright while it held the lock left half-written
  // goes first, unasked, whatever the user answers then.
  std::optional<kvr::FolderLock::Holder> left = folderLock_ ? folderLock_->left() : std::nullopt;
  watcher.setFuture(QtConcurrent::run([next = *world_, folder, left = std::move(left)]() -> Listed {
    try {
      runs::removeWritesLeftBy(left, next, folder);
      if (next.scatterSimulationEnabled) runs::refuseUsersFilesAtTheEnginesNames(next);
      return {runs::staleBeforeANewSeries(next, folder), std::string()};
    } catch (const runs::RunRefused& e) {
      return {runs::StaleBeforeANewSeries(), e.what(), true};
    } catch (const std::exception& e) {
      return {runs::StaleBeforeANewSeries(), e.what()};
    }
  }));
  if (!watcher.isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  const Listed listed = watcher.result();
  if (listed.failure.empty()) return listed.stale;
  if (listed.refused) {
    KVR_LOG(error) << listed.failure;
    dialogs::critical(tab_.widget, notStartedTitle(), QString::fromStdString(listed.failure));
    return std::nullopt;
  }
  KVR_LOG(error) << "The projections folder could not be looked at before the run: " << listed.failure;
  dialogs::critical(tab_.widget, notStartedTitle(),
                    tr("The files of the projections folder could not be looked at, the simulation does not start:\n") +
                        QString::fromStdString(listed.failure));
  return std::nullopt;
}

bool ProjectionRunControl::createProjectionsFolder() {
  namespace fs = boost::filesystem;
  const std::string& folder = world_->projectionsDirectory;
  boost::system::error_code status;
  boost::system::error_code failure;
  if (!fs::exists(folder, status) || status)
    fs::create_directories(folder, failure);
  else if (!fs::is_directory(folder, status))
    // A file in its place: the run could write nothing, and the clean-up of
    // its partial files nothing either.
    failure = boost::system::errc::make_error_code(boost::system::errc::not_a_directory);
  if (!failure) return true;
  dialogs::critical(tab_.widget, notStartedTitle(),
                    tr("Error while creating projections directory:\n") + QString::fromStdString(failure.message()));
  return false;
}

bool ProjectionRunControl::lockProjectionsFolder() {
  const std::string& folder = world_->projectionsDirectory;
  if (folderLock_ && folderLock_->folder() == folder) return true;
  folderLock_.reset();
  try {
    folderLock_ = std::make_unique<kvr::FolderLock>(folder, APPLICATION_NAME,
                                                    runs::writesOf(*world_, folder, runs::kAcquisitionRun));
    return true;
  } catch (const std::exception& e) {
    KVR_LOG(error) << kvr::messageForUser(e.what());
    dialogs::critical(tab_.widget, notStartedTitle(), QString::fromStdString(e.what()));
    return false;
  }
}

void ProjectionRunControl::onRendererProgress(int current, int sum, int total, double runTime, int step, int n, int nRefs,
                                          int nDarks) {
  Q_UNUSED(total);
  elapsedRunTime_ += runTime;
  const projection::AcquisitionProgress p = projection::runProgress(sum, step, n, nRefs, nDarks, elapsedRunTime_);
  WorldAccessor::notifySimulationProgress(stepText(step), p.percent, p.remainingSeconds);
  // Images end out of order on several threads: only a newer one replaces the shown one.
  if (step != 0 || current <= lastShownProjection_) return;
  lastShownProjection_ = current;
  const World& run = runWorld_ ? *runWorld_ : *world_;
  tab_.showImage(run.projectionsDirectory + "/" + seriesFileName("proj_", current, ""));
}

void ProjectionRunControl::onSimulationFinished(bool cancelled) {
  runWritten_ = rendererWorker_->written();
  workers::finish(rendererWorker_);
  // A run whose end comes after the signal that ends the program goes no further.
  if (cancelled || interrupted_) {
    dropStoppedRun("Simulation has been cancelled by the user");
    endChain();
  } else if (!runWorld_->scatterSimulationEnabled) {
    completeRun();
  } else {
    WorldAccessor::notifyRunMonteCarlo(false, true);
  }
}

void ProjectionRunControl::onSimulationError(const QString& message) {
  runWritten_ = rendererWorker_->written();
  // Said once: a message the run logged where it failed is not logged again.
  const bool logged = rendererWorker_->errorLogged();
  workers::finish(rendererWorker_);
  removeRunsImages();
  tab_.showOnlyMessage([] { return tr("Error while running the simulation, please check the log file."); });
  if (!logged) KVR_LOG(error) << "Error while running the simulation: " << message.toStdString();
  tab_.panel->showPreviewPage();
  endChain();
  dialogs::warning(tab_.widget, tr("Simulation error"), tr("Error while computing the simulation:\n") + message);
}

// A stopped run's images are deleted: the viewer no longer shows one of them
// and says why.
void ProjectionRunControl::dropStoppedRun(const char* logText) {
  if (interrupted_) {
    KVR_LOG(info) << "The simulation was interrupted: the images it finished stay, their record says how it ended";
    return;
  }
  removeRunsImages();
  tab_.panel->showPreviewPage();
  KVR_LOG(info) << logText;
  tab_.showOnlyMessage([] { return tr("Simulation stopped: its images have been removed."); });
}

// The folder is resolved on the removal's thread, as every removal's is;
// the removal waits for the run's end, which lets the folders go.
void ProjectionRunControl::removeRunsImages() {
  const std::string folder = (runWorld_ ? *runWorld_ : *world_).projectionsDirectory;
  runState_->removeListed(ResultKind::Projections, folder,
                          [folder, written = std::move(runWritten_), agreed = std::move(replacedOnYes_)] {
                            std::vector<runs::Vouched> files =
                                runs::writtenByTheRun(runs::ProjectFolders::projectionsIn(folder), written);
                            files.insert(files.end(), agreed.begin(), agreed.end());
                            return files;
                          });
  runWritten_.clear();
  replacedOnYes_.clear();
  ++runRemovalsAsked_;
}

void ProjectionRunControl::completeRun() {
  KVR_LOG(info) << "Simulation done";
  tab_.panel->showNewResults();
  // The results replace the last projection rendered: with scatter, the merged one.
  tab_.panel->showSelectedProjection();
  emit projectionsComputed();
  endChain();
}

// The folder's lock first: a removal waiting for the mark takes the lock as
// soon as the mark goes, and would find it still held (by a holder it cannot
// name while the lock's name file goes) and delete nothing.
void ProjectionRunControl::releaseFolders() {
  folderLock_.reset();
  runMark_.release();
}

void ProjectionRunControl::endChain() {
  runWorld_.reset();
  runRecord_.reset();
  runPlan_.reset();
  runWritten_.clear();
  replacedOnYes_.clear();
  // The stopped or failed run's images go once the chain has let the folders go.
  releaseFolders();
  emit projectionsWritingEnded();
  emit finished();
}

void ProjectionRunControl::runMonteCarlo(bool drawPhotons, bool fullTomography) {
  if (!world_ || interrupted_) return;
  // The scatter of a full run is that of its own copy of the set-up.
  const bool chained = fullTomography && runWorld_;
  const World& source = chained ? *runWorld_ : *world_;
  if (!checkParameters(source) || refuseWhileLoading(source)) {
    if (chained) endChainAfterMonteCarloRefusal();
    return;
  }
  if (drawPhotons && fullTomography) {
    dialogs::warning(
        nullptr, tr("MCS error"),
        tr("Photon trajectories can't be drawn in the 3D view while running a full tomography simulation."));
    return;
  }
  // A Monte Carlo tomography adds the scatter to the series of the full run
  // under way, on that run's plan of names: it never starts alone.
  if (fullTomography && !chained) {
    KVR_LOG(error) << "A Monte Carlo tomography was asked for outside a full run: it runs only as the scatter "
                      "stage of a full run with the scatter simulation on; nothing was started";
    return;
  }
  if (monteCarloWorker_ || mergeWorker_) {
    KVR_LOG(warning) << "MCS already running";
    if (chained) {
      dialogs::warning(tab_.widget, tr("MCS error"), tr("Error while running MCS:\n") + tr("MCS already running"));
      endChainAfterMonteCarloRefusal();
    }
    return;
  }
  if (!drawPhotons) {
    if (!fullTomography && !projection::isMonteCarloImage(tab_.panel->renderMode()))
      tab_.panel->setRenderMode(World::MCS_total);
    emit processing();
  }
  monteCarloChained_ = chained;
  monteCarloWorker_ = new MonteCarloWorker(source);
  ++monteCarloRunsStarted_;
  monteCarloWorker_->drawPhotons = drawPhotons;
  monteCarloWorker_->fullTomography = fullTomography;
  if (chained) monteCarloWorker_->plan = runPlan_;
  emit monteCarloWorkerCreated(monteCarloWorker_);
  monteCarloThread_ = workers::startOnThread(monteCarloWorker_, [this, drawPhotons,
                                                                 fullTomography](MonteCarloWorker* worker) {
    connect(worker, &MonteCarloWorker::finished, this, [this, drawPhotons, fullTomography](bool cancelled) {
      onMonteCarloFinished(cancelled, drawPhotons, fullTomography);
    });
    connect(worker, &MonteCarloWorker::error, this, &ProjectionRunControl::onMonteCarloError);
    connect(worker, &MonteCarloWorker::progress, this, [](float progress, float remaining, const QString& step) {
      WorldAccessor::notifySimulationProgress(step, progress, remaining);
    });
  });
}

// A full run whose scatter stage cannot start ends as a failed Monte Carlo
// run: its analytical projections stay.
void ProjectionRunControl::endChainAfterMonteCarloRefusal() {
  showPreviewAfterFailedRun();
  endChain();
}

// The preview page shows the set-up's preview, never the last image the
// failed run put in the viewer.
void ProjectionRunControl::showPreviewAfterFailedRun() {
  tab_.panel->showPreviewPage();
  tab_.showImage(projection::previewStem(*world_));
}

void ProjectionRunControl::onMonteCarloFinished(bool cancelled, bool drawPhotons, bool fullTomography) {
  // The run's scatter images are its own as its projections are: a stop
  // removes them with the rest.
  std::optional<World> scatterWorld;
  if (fullTomography) {
    const std::vector<kvr::FileIdentity>& scatter = monteCarloWorker_->written();
    runWritten_.insert(runWritten_.end(), scatter.begin(), scatter.end());
    scatterWorld = monteCarloWorker_->world();
  }
  workers::finish(monteCarloWorker_);
  if (drawPhotons) WorldAccessor::notifyRefresh3D();
  if (!fullTomography) {
    tab_.panel->showPreviewPage();
    // The images are whole on disk only now: the last one shown during the
    // run may be that of an earlier batch.
    if (!drawPhotons && projection::isMonteCarloImage(world_->renderMode))
      tab_.showImage(projection::previewStem(*world_));
    emit finished();
  } else if (cancelled || interrupted_) {
    dropStoppedRun("Simulation has been cancelled by the user during MCS");
    endChain();
  } else {
    startMerge(*scatterWorld);
  }
}

void ProjectionRunControl::startMerge(const World& scatter) {
  mergeFailed_ = false;
  // The scatter run's own copy of the set-up: the World shown may have
  // changed while it ran. What the scatter is of, the merge takes from the
  // scatter images' record.
  mergeWorker_ = new MergeWorker(scatter);
  if (runWorld_) mergeWorker_->setPlan(runPlan_);
  emit mergeWorkerCreated(mergeWorker_);
  mergeThread_ = workers::startOnThread(mergeWorker_, [this](MergeWorker* worker) {
    connect(worker, &MergeWorker::finished, this, &ProjectionRunControl::onMergeFinished);
    connect(worker, &MergeWorker::error, this, &ProjectionRunControl::onMergeError);
    connect(worker, &MergeWorker::progress, this, [](float progress, float remaining) {
      WorldAccessor::notifySimulationProgress(tr("Adding scatter component to projections"), progress, remaining);
    });
  });
}

// The box's event loop delivers what the workers sent meanwhile: the state
// is that of the ended stage before the box shows.
void ProjectionRunControl::onMonteCarloError(const QString& message) {
  if (!monteCarloWorker_ || !monteCarloWorker_->errorLogged())
    KVR_LOG(error) << "Error while running MCS: " << message.toStdString();
  // A failed scatter stage's images go with their record, as a stopped
  // one's do: a series its record calls unfinished is of no use to the
  // merge. The analytical projections stay.
  if (monteCarloChained_ && monteCarloWorker_ && !monteCarloWorker_->written().empty()) {
    runWritten_ = monteCarloWorker_->written();
    removeRunsImages();
  }
  workers::finish(monteCarloWorker_);
  // A preview asked while a full run renders leaves that run going, and its images on show.
  if (monteCarloChained_ || !runWorld_)
    showPreviewAfterFailedRun();
  else
    tab_.panel->showPreviewPage();
  if (monteCarloChained_)
    endChain();
  else
    emit finished();
  dialogs::warning(tab_.widget, tr("MCS error"), tr("Error while running MCS:\n") + message);
}

void ProjectionRunControl::onMergeError(const QString& message) {
  if (!mergeWorker_ || !mergeWorker_->errorLogged())
    KVR_LOG(error) << "Error while running MCS merge with analytical simulation: " << message.toStdString();
  // The merge's finished() may come while the box is open.
  mergeFailed_ = true;
  dialogs::warning(tab_.widget, tr("MCS error"), tr("Error while running MCS:\n") + message);
}

// A merge that failed leaves projections partly without their scatter: the
// run has failed, though the analytical projections stay.
void ProjectionRunControl::onMergeFinished(bool cancelled) {
  const std::vector<kvr::FileIdentity>& merged = mergeWorker_->written();
  runWritten_.insert(runWritten_.end(), merged.begin(), merged.end());
  workers::finish(mergeWorker_);
  if (cancelled) {
    dropStoppedRun("Simulation has been cancelled by the user");
  } else if (mergeFailed_) {
    showPreviewAfterFailedRun();
  } else {
    completeRun();
    return;
  }
  endChain();
}

void ProjectionRunControl::interruptAll() {
  interrupted_ = true;
  cancelAll();
}

void ProjectionRunControl::cancelAll() {
  cancelPendingStart();
  if (rendererWorker_) rendererWorker_->cancel();
  if (monteCarloWorker_) monteCarloWorker_->cancel();
  if (mergeWorker_) mergeWorker_->cancel();
}
