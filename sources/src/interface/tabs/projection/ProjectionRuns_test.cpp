// The projection tab's full acquisition and scatter chain on the real
// renderer and Monte Carlo engine (CPU, 16 x 16 detector, 12 projections, 2
// reference and 2 dark images, 10^3 photons): the signals that frame a run,
// the files left on disk after a done, cancelled or failed run in each stage,
// the progress display, the Monte Carlo requests of the settings page, and
// the run copy that drives the whole chain.

#include <QDir>
#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cctype>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/core/FolderLock.h"
#include "common/core/Log.h"
#include "common/image/ImageFileUtils.h"
#include "common/image/MadeFrom.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/document/HeldRemoval_test.h"
#include "interface/document/SetupSpectrum.h"
#include "interface/tabs/projection/ProjectionInfoWidget.h"
#include "interface/tabs/projection/ProjectionTabTestSupport_test.h"
#include "runs/SetupFigures.h"
#include "interface/testing/ErrorLines.h"
#include "interface/testing/EventWait.h"
#include "interface/testing/Gate.h"
#include "interface/testing/QtPrinters.h"
#include "interface/workers/MergeWorker.h"
#include "interface/workers/MonteCarloWorker.h"
#include "interface/workers/RendererWorker.h"
#include "runs/CleanUpCases_test.h"
#include "runs/LeftWritesCases_test.h"
#include "world/DigestThreads_test.h"
#include "runs/RunChecks.h"
#include "runs/SeriesRecord.h"
#include "runs/SeriesText.h"
#include "runs/SeriesTestSupport_test.h"
#include "world/ResultFiles.h"
#include "world/elements/BadMaterialDocuments_test.h"

namespace {

namespace fs = boost::filesystem;

// The title of the question asked before a run replaces an earlier one's files.
const QString kRunQuestion = "Replace the files of the earlier run?";

// Runs `act` on the GUI thread as soon as `when` holds, checking at every
// turn of the event loop.
class Watcher {
public:
  Watcher(std::function<bool()> when, std::function<void()> act) : when_(std::move(when)), act_(std::move(act)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (done_ || !when_()) return;
      done_ = true;
      act_();
    });
    timer_.start(0);
  }
  bool done() const { return done_; }

private:
  QTimer timer_;
  std::function<bool()> when_;
  std::function<void()> act_;
  bool done_ = false;
};

// Holds the stages named ("render", "scatter", "merge") of the tab's next
// runs at every report until the test lets them go: the renderer (fastened
// when the tab says "Initializing", before its thread starts), the Monte
// Carlo worker and the merge (fastened when the tab has made them). Each
// thread of a held stage stops at its first report, so a held renderer has
// written at most one image per rendering thread. A stage held is under way
// however late a Watcher looks: it cannot end between two of its looks, and
// held() says when one of its reports waits.
class StageHolds {
public:
  StageHolds(ProjectionWidget& tab, std::set<std::string> stages) : stages_(std::move(stages)) {
    QObject::connect(WorldAccessor::instance(), &WorldAccessor::onSimulationProgress, &tab,
                     [this, &tab](const QString& step) {
                       if (step == "Initializing" && tab.rendererWorker())
                         hold(tab.rendererWorker(), &RendererWorker::progress, "render");
                     },
                     Qt::DirectConnection);
    QObject::connect(&tab, &ProjectionWidget::monteCarloWorkerCreated, &tab,
                     [this](MonteCarloWorker* worker) { hold(worker, &MonteCarloWorker::progress, "scatter"); });
    QObject::connect(&tab, &ProjectionWidget::mergeWorkerCreated, &tab,
                     [this](MergeWorker* worker) { hold(worker, &MergeWorker::progress, "merge"); });
  }
  StageHolds(const StageHolds&) = delete;
  StageHolds& operator=(const StageHolds&) = delete;
  // Whether a report of the stage has come to its hold.
  bool held(const std::string& stage) const {
    const auto found = holds_.find(stage);
    return found != holds_.end() && found->second.reached;
  }
  // A held stage goes on, and so do its later runs.
  void release(const std::string& stage) { holds_[stage].gate.open(); }
  ~StageHolds() {
    for (auto& [stage, hold] : holds_) hold.gate.open();
  }

private:
  struct Hold {
    kvr::test::Gate gate;
    std::atomic<bool> reached{false};
  };

  // A hold never let go opens at the first report that has waited in vain:
  // the test fails on its own, one wait later.
  template <class Worker, class... Args>
  void hold(Worker* worker, void (Worker::*signal)(Args...), const std::string& stage) {
    if (!stages_.count(stage)) return;
    Hold& hold = holds_[stage];
    QObject::connect(
        worker, signal, worker,
        [&hold](Args...) {
          hold.reached = true;
          if (!hold.gate.waitFor(std::chrono::milliseconds(kvr::test::kPatientMs))) hold.gate.open();
        },
        Qt::DirectConnection);
  }

  std::set<std::string> stages_;
  std::map<std::string, Hold> holds_;
};

class ProjectionRunTest : public projectiontab::test::ProjectionTabTest {
protected:
  void SetUp() override {
    ProjectionTabTest::SetUp();
    // A cone beam onto 1 mm pixels, as the Monte Carlo engine's tests use it.
    world.d0 = world.d1 = 0.05;
    world.detector.screen.pixelSize_X = world.detector.screen.pixelSize_Y = 1e-3;
    world.sampleComponents[0] = runs::test::sphereOf("H2O", 1000.0, 3.0f, 8, 16);
    world.sampleComponents[0].name = "Sphere";
    world.n = 12;
    world.Nrefs = 2;
    world.Ndarks = 2;
    world.Nparticles = 1000;
    world.angularSubsampling = 10;
    // A box lets the workers' queued ends through while it is open, as a real one does.
    dialogs.turnEventLoopBeforeAnswering();
    processing = std::make_unique<QSignalSpy>(tab.get(), &ProjectionWidget::processing);
    finished = std::make_unique<QSignalSpy>(tab.get(), &ProjectionWidget::finished);
    computed = std::make_unique<QSignalSpy>(tab.get(), &ProjectionWidget::projectionsComputed);
  }

  // Starts a full run and waits for its end.
  ::testing::AssertionResult runToEnd() {
    tab->runSimulation();
    return ended();
  }
  ::testing::AssertionResult ended(int finishedCount = 1) {
    if (!QTest::qWaitFor([&] { return finished->count() == finishedCount; }, kvr::test::kPatientMs))
      return ::testing::AssertionFailure() << "the run has not finished";
    return idle();
  }

  // The projections folder's file names, sorted.
  QStringList files() const {
    return QDir(QString::fromStdString(world.projectionsDirectory)).entryList(QDir::Files, QDir::Name);
  }
  QStringList filesMatching(const QString& pattern) const {
    return QDir(QString::fromStdString(world.projectionsDirectory)).entryList({pattern}, QDir::Files, QDir::Name);
  }
  int linesContaining(const kvr::log::CaptureSink& log, const std::string& text) const {
    int count = 0;
    for (const auto& record : log.records()) count += record.message == text ? 1 : 0;
    return count;
  }
  // A projection of an earlier run: a new run asks before it goes.
  void leaveOldResult() {
    fs::create_directories(world.projectionsDirectory);
    std::ofstream(world.projectionsDirectory + "/proj_0000.tif") << "old";
  }
  // A directory with a file in it under the name a stage writes: that stage
  // fails. It is no file of an earlier run: the start asks nothing and
  // removes nothing.
  void blockOutput(const std::string& name) {
    plantFolderAt(name);
  }
  void plantFolderAt(const std::string& name) {
    fs::create_directories(world.projectionsDirectory + "/" + name);
    std::ofstream(world.projectionsDirectory + "/" + name + "/keep") << "x";
  }
  // The same at an image's name, which the checks before a run refuse: it
  // comes once they have passed, before the first image is written.
  void blockImageOnceTheRunStarts(const std::string& name) {
    QObject::connect(tab.get(), &ProjectionWidget::projectionsWriting, &listener,
                     [this, name] { plantFolderAt(name); });
  }
  // The title of the results page's projection choice.
  QString seriesTitle() const {
    auto* group = tab->findChild<QGroupBox*>("groupBox_2");
    return group ? group->title() : QString("no projection choice");
  }
  // Waits until the viewer shows the pixels of `image`.
  ::testing::AssertionResult showsPixels(const MemoryImagePtr& image) {
    const auto same = [&] {
      const MemoryImagePtr shown = tab->viewer()->image();
      return shown && image && shown->getByteSize() == image->getByteSize() &&
             std::memcmp(shown->data, image->data, image->getByteSize()) == 0;
    };
    if (QTest::qWaitFor(same, kvr::test::kPatientMs)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the viewer does not show the image";
  }
  // After a failed run the preview page shows the set-up's preview (none is
  // computed in these tests), never the run's last projection.
  ::testing::AssertionResult showsThePreviewNotTheRunsImage() {
    const QString none = "No preview of this set-up yet.";
    if (!QTest::qWaitFor([&] { return tab->viewer()->message().startsWith(none); }, kvr::test::kPatientMs))
      return ::testing::AssertionFailure() << "the viewer says: " << tab->viewer()->message().toStdString();
    if (tab->viewer()->image()) return ::testing::AssertionFailure() << "an image of the run is still shown";
    return ::testing::AssertionSuccess();
  }
  // The run's Monte Carlo error box, answered.
  void expectMcsErrorBox() { dialogs.answerMessageBox(QMessageBox::Ok, "MCS error"); }

  QObject listener;
  std::unique_ptr<QSignalSpy> processing, finished, computed;
};

const QStringList kRenderedSeries = [] {
  QStringList names;
  for (int i = 0; i < 2; ++i) names << QString("dark_%1.tif").arg(i, 4, 10, QChar('0'));
  for (int i = 0; i < 12; ++i) names << QString("proj_%1.tif").arg(i, 4, 10, QChar('0'));
  for (int i = 0; i < 2; ++i) names << QString("ref_%1.tif").arg(i, 4, 10, QChar('0'));
  // What the run was and how it ended, beside its images.
  names << "series.key";
  return names;
}();

const QString kStoppedMessage = "Simulation stopped: its images have been removed.";

// The run button during a preview: the project is saved, the preview gives
// way and the run renders the projections once it has ended.
TEST_F(ProjectionRunTest, TheRunButtonDuringAPreviewRunsOnceThePreviewHasEnded) {
  QSignalSpy saves(WorldAccessor::instance(), &WorldAccessor::onSaveProject);
  QPushButton* run = tab->findChild<QPushButton*>("runSimulationButton");
  ASSERT_NE(run, nullptr);
  world.renderMode = World::attenuation;
  tab->makePreview();
  ASSERT_NE(tab->rendererWorker(), nullptr);
  const int started = tab->renderersStarted();
  run->click();
  tab->makePreview();  // an edit meanwhile: the run still comes first
  EXPECT_EQ(saves.count(), 1);
  ASSERT_TRUE(ended());
  EXPECT_EQ(tab->renderersStarted(), started + 1);
  EXPECT_EQ(processing->count(), 1);
  EXPECT_EQ(world.renderMode, World::proj);
  EXPECT_EQ(files(), kRenderedSeries);
  EXPECT_TRUE(tab->isShowingSimulation());
}

// A preview asked while a full run goes, in each of its stages (the debounced
// state of an edit made just before the run button, a turn of the preview
// angle), is dropped: the run is not cancelled and its series is whole.
TEST_F(ProjectionRunTest, APreviewAskedDuringARunLeavesTheRunGoing) {
  for (const bool scatter : {false, true}) {
    SCOPED_TRACE(scatter ? "with scatter" : "without scatter");
    world.scatterSimulationEnabled = scatter;
    if (scatter) dialogs.answerMessageBox(QMessageBox::Yes, kRunQuestion);
    const int started = tab->renderersStarted();
    const int ends = finished->count();
    tab->runSimulation();
    // Once while the start cleans the folder, then every 5 ms of the run (a
    // short run may end before the timer's first turn).
    ASSERT_TRUE(tab->_isActive());
    tab->makePreview();
    int asked = 1;
    QTimer again;
    QObject::connect(&again, &QTimer::timeout, [&] {
      if (!tab->_isActive()) return;
      tab->makePreview();
      ++asked;
    });
    again.start(5);
    ASSERT_TRUE(ended(ends + 1));
    again.stop();
    EXPECT_EQ(tab->renderersStarted(), started + 1) << asked << " previews asked, one rendered during the run";
    EXPECT_EQ(computed->count(), scatter ? 2 : 1) << "the run did not complete";
    EXPECT_EQ(filesMatching("proj_*.tif").size(), 12);
    EXPECT_TRUE(tab->isShowingSimulation());
  }
}

TEST_F(ProjectionRunTest, DoneRunWithoutScatterLeavesTheSeriesAndShowsTheResults) {
  kvr::log::CaptureSink log;
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(processing->count(), 1);
  EXPECT_EQ(finished->count(), 1);
  EXPECT_EQ(computed->count(), 1);
  EXPECT_EQ(files(), kRenderedSeries);
  EXPECT_EQ(linesContaining(log, "Simulation done"), 1);
  EXPECT_TRUE(tab->isShowingSimulation());
  EXPECT_FALSE(runState.runInProgress());
  EXPECT_FALSE(tab->_isActive());
  EXPECT_EQ(seriesTitle(), "Projection selection: without scatter");
  EXPECT_TRUE(showsPixels(readFromTiffFile(world.projectionsDirectory + "/proj_0000.tif", -1, -1)));
}

// The set-up's spectrum is the project document's, computed off the window's
// thread: a start while it is computed waits for it, then checks the set-up
// with it and runs.
TEST_F(ProjectionRunTest, AStartWaitsForTheSpectrumBeingComputed) {
  SetupSpectrum shown{nullptr, {}, true};
  tab->setSpectrumReader([&shown] { return shown; });
  tab->runSimulation();
  kvr::test::deliverPostedEvents();
  EXPECT_EQ(tab->renderersStarted(), 0) << "started before the spectrum came";
  EXPECT_EQ(processing->count(), 0);
  const Spectrum spectrum = runs::setupSpectrum(world);
  shown = {&spectrum, {}, false};
  tab->spectrumArrived();
  ASSERT_TRUE(ended());
  EXPECT_EQ(tab->renderersStarted(), 1);
  EXPECT_EQ(files(), kRenderedSeries);
}

// A spectrum that failed is not computed again on the window's thread: the
// start is refused with its failure among the set-up's errors.
TEST_F(ProjectionRunTest, AStartAfterAFailedSpectrumShowsTheFailureAndRunsNothing) {
  const SetupSpectrum shown{nullptr, "No photon leaves the source", false};
  tab->setSpectrumReader([&shown] { return shown; });
  dialogs.answerMessageBox(QMessageBox::Ok, "Parameter error");
  tab->runSimulation();
  ASSERT_EQ(dialogs.asked().size(), 1u);
  const QString said = dialogs.asked()[0].text;
  EXPECT_TRUE(said.contains("No photon leaves the source")) << said.toStdString();
  EXPECT_EQ(tab->renderersStarted(), 0);
  EXPECT_EQ(processing->count(), 0);
}

// The panel's run button: the project is saved, then the projections are
// rendered whatever image the preview showed.
TEST_F(ProjectionRunTest, TheRunButtonSavesAndRunsTheProjections) {
  int saves = 0;
  QObject::connect(WorldAccessor::instance(), &WorldAccessor::onSaveProject, &listener, [&saves] { ++saves; });
  world.renderMode = World::attenuation;
  auto* run = tab->findChild<QPushButton*>("runSimulationButton");
  ASSERT_NE(run, nullptr);
  run->click();
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(world.renderMode, World::RenderMode(0));
  ASSERT_TRUE(ended());
  EXPECT_EQ(files(), kRenderedSeries);
  EXPECT_TRUE(tab->isShowingSimulation());
}

// A run started while the drop-down shows a Monte Carlo image: from the
// first stage to the merge, the drop-down names the mode the World holds and
// no stored preview image takes the viewer.
TEST_F(ProjectionRunTest, ARunStartedOnAMonteCarloModeShowsItsProjectionsInEveryStage) {
  world.scatterSimulationEnabled = true;
  world.renderMode = World::MCS_total;
  tab->panel()->updateFromWorld();
  ASSERT_EQ(tab->panel()->renderMode(), World::MCS_total);
  tab->viewer()->setMessage(QString());
  QStringList stages, disagreeing, previewShown;
  QObject::connect(WorldAccessor::instance(), &WorldAccessor::onSimulationProgress, &listener,
                   [&](const QString& step, double, double) {
                     if (!stages.contains(step)) stages << step;
                     if (tab->panel()->renderMode() != world.renderMode && !disagreeing.contains(step))
                       disagreeing << step;
                     if (tab->viewer()->message().contains("preview_") && !previewShown.contains(step))
                       previewShown << step;
                   });
  auto* run = tab->findChild<QPushButton*>("runSimulationButton");
  ASSERT_NE(run, nullptr);
  run->click();
  ASSERT_TRUE(ended());
  for (const char* stage : {"Computing projections", "Computing reference images", "Computing dark images",
                            "Adding scatter component to projections"})
    EXPECT_TRUE(stages.contains(stage)) << stage << " not seen in " << stages.join(", ").toStdString();
  EXPECT_GT(stages.size(), 4) << "no Monte Carlo step seen";
  EXPECT_TRUE(disagreeing.isEmpty()) << disagreeing.join(", ").toStdString();
  EXPECT_TRUE(previewShown.isEmpty()) << previewShown.join(", ").toStdString();
  EXPECT_EQ(tab->panel()->renderMode(), World::proj);
  EXPECT_EQ(world.renderMode, World::proj);
}

TEST_F(ProjectionRunTest, DoneRunWithScatterMergesTheSampledScatterIntoEveryProjection) {
  world.scatterSimulationEnabled = true;
  // Enough photons for some scatter to reach the panel.
  world.Nparticles = 30000;
  kvr::log::CaptureSink log;
  std::vector<QString> activeStages;
  StageHolds holds(*tab, {"render", "scatter"});
  Watcher renderer([&] { return tab->rendererWorker() != nullptr; }, [&] {
    activeStages.push_back("render");
    holds.release("render");
  });
  Watcher monteCarlo([&] { return tab->monteCarloWorker() != nullptr && tab->_isActive(); }, [&] {
    activeStages.push_back("scatter");
    holds.release("scatter");
  });
  ASSERT_TRUE(runToEnd());
  // One for the run, one for its scatter stage.
  EXPECT_EQ(processing->count(), 2);
  EXPECT_EQ(finished->count(), 1);
  EXPECT_EQ(computed->count(), 1);
  EXPECT_EQ(linesContaining(log, "Simulation done"), 1);
  // Every tenth angle and the last one.
  EXPECT_EQ(filesMatching("MCS_*"), (QStringList{"MCS_scatter.key", "MCS_scatter_filtered_0000.tif",
                                                 "MCS_scatter_filtered_0010.tif", "MCS_scatter_filtered_0011.tif"}));
  EXPECT_EQ(filesMatching("*.raw").size(), 12);
  EXPECT_EQ(filesMatching("*.raw").first(), "proj_000016x16x1.raw");
  EXPECT_EQ(activeStages, (std::vector<QString>{"render", "scatter"}));
  EXPECT_TRUE(tab->isShowingSimulation());
  // The results are the merged images: shown, named in the title and the log.
  EXPECT_EQ(seriesTitle(), "Projection selection: with scatter");
  EXPECT_EQ(linesContaining(log, "Projections shown: Projections with scatter (12 merged images)"), 1);
  const std::string merged = world.projectionsDirectory + "/proj_000016x16x1.raw";
  const MemoryImagePtr withScatter = readFromRawFile(merged, ImageDataType::Float32, 16, 16, 1, 0, 1);
  const MemoryImagePtr without = readFromTiffFile(world.projectionsDirectory + "/proj_0000.tif", -1, -1);
  ASSERT_EQ(withScatter->getByteSize(), without->getByteSize());
  EXPECT_NE(std::memcmp(withScatter->data, without->data, without->getByteSize()), 0) << "no scatter was added";
  EXPECT_TRUE(showsPixels(withScatter));
}

// A merge that did not reach every projection is not shown: the results are
// the projections without scatter, and the title says why.
TEST_F(ProjectionRunTest, IncompleteMergeShowsTheProjectionsWithoutScatter) {
  world.scatterSimulationEnabled = true;
  ASSERT_TRUE(runToEnd());
  ASSERT_EQ(filesMatching("*.raw").size(), 12);
  fs::remove(world.projectionsDirectory + "/proj_000716x16x1.raw");
  kvr::log::CaptureSink log;
  auto* panel = tab->findChild<ProjectionInfoWidget*>();
  ASSERT_NE(panel, nullptr);
  // As when another program deletes it: the folder is listed again.
  listing.reread();
  panel->updateFromFiles();
  ASSERT_TRUE(idle());
  EXPECT_EQ(seriesTitle(), "Projection selection: without scatter, scatter merge incomplete");
  EXPECT_EQ(linesContaining(log, "Projections shown: Projections without scatter: the scatter merge is incomplete "
                                 "(11 of 12 merged images)"),
            1);
  EXPECT_TRUE(showsPixels(readFromTiffFile(world.projectionsDirectory + "/proj_0000.tif", -1, -1)));
}

TEST_F(ProjectionRunTest, CancelWhileRenderingDeletesTheProjectionsAndEndsTheRun) {
  kvr::log::CaptureSink log;
  tab->runSimulation();
  tab->cancelAll();
  ASSERT_TRUE(ended());
  EXPECT_EQ(processing->count(), 1);
  EXPECT_EQ(computed->count(), 0);
  EXPECT_EQ(tab->runRemovalsAsked(), 1);
  EXPECT_TRUE(files().isEmpty()) << files().join(" ").toStdString();
  EXPECT_TRUE(log.contains("Simulation has been cancelled by the user"));
  EXPECT_FALSE(tab->isShowingSimulation());
  EXPECT_FALSE(runState.runInProgress());
  EXPECT_FALSE(tab->viewer()->image());
  EXPECT_EQ(tab->viewer()->message(), kStoppedMessage);
}

TEST_F(ProjectionRunTest, CancelDuringTheScatterStagesDeletesTheProjectionsAndEndsTheRun) {
  struct Case {
    const char* stage;
    std::function<bool(ProjectionWidget&)> running;
    std::string logLine;
  };
  const Case cases[] = {
      {"scatter", [](ProjectionWidget& t) { return t.monteCarloWorker() != nullptr; },
       "Simulation has been cancelled by the user during MCS"},
      {"merge", [](ProjectionWidget& t) { return t.mergeWorker() != nullptr; },
       "Simulation has been cancelled by the user"},
  };
  world.scatterSimulationEnabled = true;
  int runs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    kvr::log::CaptureSink log;
    if (!filesMatching("*").isEmpty()) dialogs.answerMessageBox(QMessageBox::Yes, kRunQuestion);
    // The stage is held at its first report: the cancel lands while it runs.
    StageHolds holds(*tab, {c.stage});
    Watcher cancel([&] { return c.running(*tab); }, [&] {
      tab->cancelAll();
      holds.release(c.stage);
    });
    tab->runSimulation();
    ASSERT_TRUE(ended(++runs));
    EXPECT_TRUE(cancel.done());
    EXPECT_EQ(computed->count(), 0);
    EXPECT_EQ(tab->runRemovalsAsked(), runs);
    EXPECT_TRUE(filesMatching("proj_*").isEmpty()) << files().join(" ").toStdString();
    // A cancel lets the batch under way write its images: the run's scatter
    // images go with its projections, as the viewer says.
    EXPECT_TRUE(filesMatching("MCS_*").isEmpty()) << files().join(" ").toStdString();
    EXPECT_TRUE(log.contains(c.logLine));
    EXPECT_FALSE(log.contains("Simulation done"));
    // The projections shown while rendering are gone from the viewer too.
    EXPECT_FALSE(tab->viewer()->image());
    EXPECT_EQ(tab->viewer()->message(), kStoppedMessage);
  }
}

TEST_F(ProjectionRunTest, RendererFailureEndsTheRunWithItsMessage) {
  blockImageOnceTheRunStarts("proj_0003.tif");
  dialogs.answerMessageBox(QMessageBox::Ok, "Simulation error");
  kvr::log::CaptureSink log;
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(processing->count(), 1);
  EXPECT_EQ(computed->count(), 0);
  EXPECT_EQ(tab->runRemovalsAsked(), 1);
  EXPECT_EQ(tab->viewer()->message(), "Error while running the simulation, please check the log file.");
  ASSERT_EQ(dialogs.asked().size(), 1u);
  const QString box = "Error while computing the simulation:\n";
  ASSERT_TRUE(dialogs.asked()[0].text.startsWith(box));
  // Said once in the log, where it failed or by the tab.
  const std::string message = dialogs.asked()[0].text.mid(box.size()).toStdString();
  EXPECT_EQ(kvr::test::errorLinesSaying(log, message, "Error while running the simulation: "), 1) << message;
  EXPECT_TRUE(filesMatching("proj_*.tif").isEmpty()) << files().join(" ").toStdString();
  EXPECT_FALSE(runState.runInProgress());
}

TEST_F(ProjectionRunTest, AFileInPlaceOfTheProjectionsFolderIsRefused) {
  world.projectionsDirectory = inProject("not_a_folder");
  std::ofstream(world.projectionsDirectory) << "x";
  dialogs.answerMessageBox(QMessageBox::Ok, "Simulation not started");
  tab->runSimulation();
  ASSERT_EQ(dialogs.asked().size(), 1u);
  EXPECT_TRUE(dialogs.asked()[0].text.startsWith("Error while creating projections directory:\n"));
  EXPECT_EQ(processing->count(), 0);
  EXPECT_EQ(tab->renderersStarted(), 0);
}

// Another run writing into the projections folder (a console run) keeps a
// run out, with a box naming the folder and that run; a run holds the folder
// itself until its chain ends.
TEST_F(ProjectionRunTest, AFolderAnotherRunHoldsIsRefusedAndARunHoldsItsOwn) {
  const std::string folder = world.projectionsDirectory;
  fs::create_directories(folder);
  {
    const kvr::FolderLock console(folder, "Pelorix_cmd");
    dialogs.answerMessageBox(QMessageBox::Ok, "Simulation not started");
    tab->runSimulation();
    ASSERT_EQ(dialogs.asked().size(), 1u);
    const std::string text = dialogs.asked()[0].text.toStdString();
    EXPECT_NE(text.find("The output folder " + folder + " is in use by another run (Pelorix_cmd, process "),
              std::string::npos)
        << text;
    EXPECT_EQ(processing->count(), 0);
    EXPECT_EQ(tab->renderersStarted(), 0);
  }
  std::string holder;
  StageHolds holds(*tab, {"render"});
  const Watcher during([this] { return tab->renderersStarted() == 1; },
                       [&] {
                         try {
                           const kvr::FolderLock console(folder, "Pelorix_cmd");
                         } catch (const kvr::FolderInUse& e) {
                           holder = e.holder().text();
                         }
                         holds.release("render");
                       });
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(holder.rfind("Pelorix, process ", 0), 0u) << holder;
  EXPECT_NO_THROW(kvr::FolderLock after(folder, "Pelorix_cmd"));
}

// A file of the user's at a name the Monte Carlo engine writes while it runs
// (its running sums, its phase-space file, their records) refuses a run with
// scatter before its first write, naming the file, not once the analytical
// projections are written; the file keeps every byte.
struct EngineName {
  const char* name;
  bool phaseSpace;  // the run saves the phase space
};

class UsersFileAtAnEnginesName : public ProjectionRunTest, public ::testing::WithParamInterface<EngineName> {};

TEST_P(UsersFileAtAnEnginesName, RefusesTheRunBeforeItsFirstWrite) {
  world.scatterSimulationEnabled = true;
  world.savePhaseSpace = GetParam().phaseSpace;
  const std::string users = inProject(GetParam().name);
  kvr::test::writeFile(users, "mine");
  dialogs.answerMessageBox(QMessageBox::Ok, "Simulation not started");
  tab->runSimulation();
  ASSERT_EQ(dialogs.asked().size(), 1u);
  const std::string text = dialogs.asked()[0].text.toStdString();
  EXPECT_NE(text.find("The Monte Carlo simulation"), std::string::npos) << text;
  EXPECT_NE(text.find(GetParam().name), std::string::npos) << text;
  EXPECT_EQ(tab->renderersStarted(), 0);
  EXPECT_EQ(processing->count(), 0);
  EXPECT_TRUE(filesMatching("proj_*.tif").empty());
  EXPECT_EQ(kvr::test::readFile(users), "mine");
}

const EngineName kEngineNames[] = {
    {"MCS_total.tif", false},
    {"MCS_scatter.tif", false},
    {"MCS_total.tif.key", false},
    {"phasespace.csv", true},
    {"phasespace.csv.key", true},
};

INSTANTIATE_TEST_SUITE_P(Table, UsersFileAtAnEnginesName, ::testing::ValuesIn(kEngineNames),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// A scatter stage that fails at its first image removes the record it wrote
// ahead of it; the analytical projections stay.
TEST_F(ProjectionRunTest, ScatterFailureKeepsTheAnalyticalProjectionsAndEndsTheRun) {
  world.scatterSimulationEnabled = true;
  blockOutput("MCS_scatter_filtered_0000.tif");
  expectMcsErrorBox();
  kvr::log::CaptureSink log;
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(finished->count(), 1);
  EXPECT_EQ(computed->count(), 0);
  EXPECT_EQ(tab->runRemovalsAsked(), 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !fs::exists(world.projectionsDirectory + "/MCS_scatter.key"); },
                              kvr::test::kPatientMs));
  EXPECT_EQ(filesMatching("proj_*.tif").size(), 12);
  ASSERT_EQ(dialogs.asked().size(), 1u);
  const std::string message = dialogs.asked()[0].text.mid(QString("Error while running MCS:\n").size()).toStdString();
  EXPECT_EQ(kvr::test::errorLinesSaying(log, message, "Error while running MCS: "), 1) << message;
  EXPECT_FALSE(tab->isShowingSimulation());
  EXPECT_TRUE(showsThePreviewNotTheRunsImage());

  // A new Monte Carlo run works after the failure.
  fs::remove_all(world.projectionsDirectory + "/MCS_scatter_filtered_0000.tif");
  WorldAccessor::notifyRunMonteCarlo(false, false);
  ASSERT_TRUE(ended(2));
  EXPECT_TRUE(exists(inProject("preview_MCS_total_0000.tif")));
  EXPECT_EQ(world.renderMode, World::MCS_total);
}

// A scatter stage that fails once some of its images are written removes
// them and then their record, as a stopped one does: the merge would refuse
// a series its record calls unfinished. The analytical projections stay.
TEST_F(ProjectionRunTest, ScatterFailureAfterItsFirstImagesRemovesThem) {
  world.scatterSimulationEnabled = true;
  blockOutput("MCS_scatter_filtered_0011.tif");
  expectMcsErrorBox();
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(computed->count(), 0);
  EXPECT_EQ(tab->runRemovalsAsked(), 1);
  EXPECT_EQ(filesMatching("proj_*.tif").size(), 12);
  // The record goes last, after its images.
  EXPECT_TRUE(QTest::qWaitFor([&] { return filesMatching("MCS_*").isEmpty(); }, kvr::test::kPatientMs))
      << files().join(" ").toStdString();
  EXPECT_TRUE(fs::is_directory(world.projectionsDirectory + "/MCS_scatter_filtered_0011.tif"));
}

TEST_F(ProjectionRunTest, MergeFailureEndsTheRunAsFailed) {
  world.scatterSimulationEnabled = true;
  blockOutput("proj_000516x16x1.raw");
  expectMcsErrorBox();
  kvr::log::CaptureSink log;
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(finished->count(), 1);
  EXPECT_EQ(computed->count(), 0);
  // Said once: where the merge failed (its cause), or by the tab.
  ASSERT_EQ(dialogs.asked().size(), 1u);
  const QString merging = "Error while merging the analytical and scatter images:\n";
  const QString message = dialogs.asked()[0].text.mid(QString("Error while running MCS:\n").size());
  ASSERT_TRUE(message.startsWith(merging)) << message.toStdString();
  EXPECT_EQ(kvr::test::errorLinesSaying(log, message.mid(merging.size()).toStdString(), "") +
                kvr::test::errorLinesSaying(log, message.toStdString(),
                                            "Error while running MCS merge with analytical simulation: "),
            1)
      << message.toStdString();
  EXPECT_FALSE(log.contains("Simulation done"));
  EXPECT_FALSE(tab->isShowingSimulation());
  EXPECT_EQ(filesMatching("proj_*.tif").size(), 12);
  EXPECT_TRUE(showsThePreviewNotTheRunsImage());
}

TEST_F(ProjectionRunTest, FailedScatterPreviewDuringARunLeavesTheRunGoing) {
  for (const char* image : {"direct", "scatter", "scatter_filtered", "total"}) {
    const std::string blocked = inProject(std::string("preview_MCS_") + image + "_0000.tif");
    fs::create_directories(blocked);
    std::ofstream(blocked + "/keep") << "x";
  }
  expectMcsErrorBox();
  tab->runSimulation();
  WorldAccessor::notifyRunMonteCarlo(false, false);
  ASSERT_TRUE(ended(2));
  EXPECT_EQ(computed->count(), 1);
  EXPECT_EQ(filesMatching("proj_*.tif").size(), 12);
}

// A Monte Carlo preview writes the project folder's preview images only; a
// full run's renderer writes the projections folder, from its start to the
// end of the run.
TEST_F(ProjectionRunTest, OnlyARunSaysItWritesTheProjectionsFolder) {
  QSignalSpy writing(tab.get(), &ProjectionWidget::projectionsWriting);
  QSignalSpy written(tab.get(), &ProjectionWidget::projectionsWritingEnded);
  WorldAccessor::notifyRunMonteCarlo(false, false);
  ASSERT_TRUE(ended());
  EXPECT_EQ(processing->count(), 1);
  EXPECT_EQ(writing.count(), 0);
  EXPECT_EQ(written.count(), 0);

  tab->runSimulation();
  EXPECT_EQ(writing.count(), 1);
  EXPECT_EQ(written.count(), 0);
  ASSERT_TRUE(ended(2));
  EXPECT_EQ(computed->count(), 1);
  EXPECT_EQ(written.count(), 1);
}

TEST_F(ProjectionRunTest, ProgressCountsEarlierSeriesAndTheTimeLeft) {
  std::vector<std::tuple<QString, double, double>> reports;
  QObject::connect(WorldAccessor::instance(), &WorldAccessor::onSimulationProgress, &listener,
                   [&](const QString& step, double percent, double left) { reports.emplace_back(step, percent, left); });
  // The 10th reference image of 300 projections, 30 reference and 30 dark
  // images, 155 s summed: 310 of 360 done, 50 x 155 / 310 s left.
  tab->onRendererProgress(9, 10, 30, 155.0, 1, 300, 30, 30);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(std::get<0>(reports[0]), "Computing reference images");
  EXPECT_EQ(std::get<1>(reports[0]), 86.0);
  EXPECT_EQ(std::get<2>(reports[0]), 25.0);

  const auto p = projection::runProgress(0, 2, 300, 30, 30, 10.0);
  EXPECT_EQ(p.done, 330);
  EXPECT_EQ(projection::runProgress(0, 0, 300, 30, 30, 0.0).remainingSeconds, -1.0);
}

TEST_F(ProjectionRunTest, OnlyANewerProjectionReplacesTheShownOne) {
  fs::create_directories(world.projectionsDirectory);
  for (int i : {11, 12}) {
    std::vector<float> voxels(16, float(i));
    writeToTiffFile(world.projectionsDirectory + "/proj_00" + std::to_string(i) + ".tif",
                    *wrapMemoryImage(voxels.data(), 4, 4, 1));
  }
  tab->onRendererProgress(12, 1, 300, 1.0, 0, 300, 30, 30);
  tab->onRendererProgress(11, 2, 300, 1.0, 0, 300, 30, 30);
  ASSERT_TRUE(QTest::qWaitFor([this] { return tab->viewer()->image() != nullptr; }, kvr::test::kPatientMs));
  // Nothing is read or asked for any more: no other image can come.
  ASSERT_TRUE(idle());
  EXPECT_EQ(static_cast<const float*>(tab->viewer()->image()->data)[0], 12.0f);
  EXPECT_EQ(tab->imageReadsStarted(), 1);
}

TEST_F(ProjectionRunTest, MonteCarloRequestsThatAreRefused) {
  dialogs.answerMessageBox(QMessageBox::Ok, "MCS error");
  WorldAccessor::notifyRunMonteCarlo(true, true);
  EXPECT_EQ(tab->monteCarloRunsStarted(), 0);
  EXPECT_EQ(processing->count(), 0);
  ASSERT_EQ(dialogs.asked().size(), 1u);
  EXPECT_EQ(dialogs.asked()[0].text,
            "Photon trajectories can't be drawn in the 3D view while running a full tomography simulation.");

  kvr::log::CaptureSink log;
  // A tomography without the full run it belongs to starts nothing, and says so.
  WorldAccessor::notifyRunMonteCarlo(false, true);
  EXPECT_EQ(tab->monteCarloRunsStarted(), 0);
  EXPECT_EQ(processing->count(), 0);
  EXPECT_TRUE(log.contains("A Monte Carlo tomography was asked for outside a full run"));

  // A request while the merge of a full run works only logs.
  world.scatterSimulationEnabled = true;
  StageHolds holds(*tab, {"merge"});
  Watcher request([this] { return tab->mergeWorker() != nullptr; }, [&] {
    WorldAccessor::notifyRunMonteCarlo(false, false);
    holds.release("merge");
  });
  ASSERT_TRUE(runToEnd());
  EXPECT_TRUE(request.done());
  EXPECT_TRUE(log.contains("MCS already running"));
  EXPECT_EQ(tab->monteCarloRunsStarted(), 1);
  EXPECT_EQ(computed->count(), 1);
}

TEST_F(ProjectionRunTest, TheRunCopyDrivesTheChainWhateverTheUserEdits) {
  world.scatterSimulationEnabled = true;
  tab->runSimulation();
  ASSERT_TRUE(tab->_isActive());
  world.n = 20;
  world.angularSubsampling = 3;
  world.sampleComponents.push_back(runs::test::sphereOf("Fe", 7870.0, 1.0f, 8, 16));
  world.scatterSimulationEnabled = false;
  ASSERT_TRUE(ended());
  EXPECT_EQ(computed->count(), 1);
  EXPECT_EQ(filesMatching("proj_*.tif").size(), 12);
  EXPECT_EQ(filesMatching("*.raw").size(), 12);
  EXPECT_EQ(filesMatching("MCS_*").size(), 4);
}

TEST_F(ProjectionRunTest, TabDeletedMidChainLeavesNoWorkerOrThread) {
  struct Case {
    const char* stage;
    std::function<QObject*(ProjectionWidget&)> worker;
    std::function<QThread*(ProjectionWidget&)> thread;
  };
  const Case cases[] = {
      {"render", [](ProjectionWidget& t) { return static_cast<QObject*>(t.rendererWorker()); },
       [](ProjectionWidget& t) { return t.rendererThread(); }},
      {"scatter", [](ProjectionWidget& t) { return static_cast<QObject*>(t.monteCarloWorker()); },
       [](ProjectionWidget& t) { return t.monteCarloThread(); }},
  };
  world.scatterSimulationEnabled = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    tab = std::make_unique<ProjectionWidget>();
    tab->setWorld(&world);
    tab->setRunState(&runState);
    QPointer<QObject> worker;
    QPointer<QThread> thread;
    StageHolds holds(*tab, {c.stage});
    Watcher remove([&] { return c.worker(*tab) != nullptr; }, [&] {
      worker = c.worker(*tab);
      thread = c.thread(*tab);
      tab.reset();
      holds.release(c.stage);
    });
    if (!filesMatching("*.tif").isEmpty()) dialogs.answerMessageBox(QMessageBox::Yes, kRunQuestion);
    tab->runSimulation();
    ASSERT_TRUE(QTest::qWaitFor([&] { return remove.done(); }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return worker.isNull() && thread.isNull(); }, 60000));
    EXPECT_FALSE(runState.runInProgress());
  }
}

// A read cannot be cancelled: the tab's end waits for it, or the process
// could end while its thread still reads.
TEST_F(ProjectionRunTest, TabDeletedMidImageReadLeavesNoReadingThread) {
  fs::create_directories(world.projectionsDirectory);
  constexpr int kSide = 2048;
  std::vector<float> voxels(std::size_t(kSide) * kSide, 1.0f);
  writeToTiffFile(world.projectionsDirectory + "/proj_0001.tif", *wrapMemoryImage(voxels.data(), kSide, kSide, 1));
  tab->onRendererProgress(1, 1, 300, 1.0, 0, 300, 30, 30);
  const QPointer<QThread> reading = tab->imageReadThread();
  ASSERT_FALSE(reading.isNull());
  tab.reset();
  EXPECT_TRUE(reading.isNull() || reading->isFinished());
}

TEST_F(ProjectionRunTest, FolderIsChosenBeforeTheQuestionAboutItsFiles) {
  const std::string chosen = inProject("chosen");
  fs::create_directories(chosen);
  std::ofstream(chosen + "/notes.txt") << "mine";
  std::ofstream(chosen + "/proj_0000.tif") << "old";
  world.projectionsDirectory.clear();
  dialogs.answerExistingFolder(QString::fromStdString(chosen), "Select projections directory");
  dialogs.answerMessageBox(QMessageBox::Yes, kRunQuestion);
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(dialogs.askedTitles(), (QStringList{"Select projections directory", kRunQuestion}));
  EXPECT_TRUE(dialogs.asked()[1].text.contains(QString::fromStdString(chosen)));
  EXPECT_EQ(world.projectionsDirectory, chosen);
  EXPECT_TRUE(exists(chosen + "/notes.txt"));
  EXPECT_EQ(computed->count(), 1);
}

// Nothing of an earlier run goes: no question, and nothing is deleted. The
// user's files stay, and so does a file under a name of this program's that
// no record vouches for (a mean flat image: the reconstruction makes its own
// again by its record) and a file at a temporary name that no record names
// the writer of, said in the log; the lock file of the run is no file of the
// folder's.
TEST_F(ProjectionRunTest, AFolderOfTheUsersFilesAloneIsNotAskedAbout) {
  fs::create_directories(world.projectionsDirectory);
  std::ofstream(world.projectionsDirectory + "/notes.txt") << "mine";
  std::ofstream(world.projectionsDirectory + "/meanFlat_4x4.raw") << "stale";
  std::ofstream(world.projectionsDirectory + "/proj_0003.tif.4242-1.part") << "cut";
  const kvr::log::CaptureSink log;
  ASSERT_TRUE(runToEnd());
  EXPECT_TRUE(dialogs.asked().empty()) << dialogs.askedTitles().join(", ").toStdString();
  EXPECT_TRUE(exists(world.projectionsDirectory + "/notes.txt"));
  EXPECT_TRUE(exists(world.projectionsDirectory + "/meanFlat_4x4.raw"));
  EXPECT_TRUE(exists(world.projectionsDirectory + "/proj_0003.tif.4242-1.part"));
  EXPECT_TRUE(log.contains("stay (proj_0003.tif.4242-1.part): their names carry no writer's mark"));
  EXPECT_EQ(computed->count(), 1);
}

// A run killed outright left temporary files, which its record names by
// their mark: the next run removes them without a question, says so in the
// log, and leaves a user's file at such a name.
TEST_F(ProjectionRunTest, TheTemporaryFilesOfAKilledRunGoUnasked) {
  // Killed while it wrote its first image: its record, written ahead, lists none.
  fs::create_directories(world.projectionsDirectory);
  runs::SeriesRecorder(world, world.projectionsDirectory, "Pelorix_cmd").aboutToWrite();
  const std::string killed = runs::test::projectPath(world, runs::test::unfinishedWrite("P/proj_0000.tif", 1));
  const std::string users = world.projectionsDirectory + "/proj_0001.tif.4242-1.part";
  std::ofstream(killed) << "cut";
  std::ofstream(users) << "mine";
  const kvr::log::CaptureSink log;
  ASSERT_TRUE(runToEnd());
  EXPECT_TRUE(dialogs.asked().empty()) << dialogs.askedTitles().join(", ").toStdString();
  EXPECT_FALSE(exists(killed));
  EXPECT_EQ(kvr::test::readFile(users), "mine");
  EXPECT_TRUE(log.contains("Deleting 1 unfinished write(s) in"));
  EXPECT_EQ(computed->count(), 1);
  const runs::SeriesState state = runs::seriesCheck(world.projectionsDirectory, world);
  EXPECT_EQ(state.kind, runs::SeriesState::Kind::Whole) << runs::seriesStateText(state);
}

// A run killed outright while it held the projections folder's lock, an
// acquisition or a reconstruction: the run that takes the lock next removes
// its half-written files from every folder it wrote, unasked, and says what
// kind of run left them.
TEST_F(ProjectionRunTest, TheWritesOfARunKilledHoldingTheLockGoWhateverKindItWas) {
  bool seriesThere = false;
  for (const runs::test::KilledHolder& holder : runs::test::kKilledHolders) {
    SCOPED_TRACE(holder.kind);
    const runs::test::LeftWrites planted =
        runs::test::plantKilledHolder(world.projectionsDirectory, world.temporaryDirectory(),
                                      runs::test::projectPath(world, "R/rec-then"), holder);
    // The question names the earlier round's series alone: the killed run's files go unasked.
    if (seriesThere) dialogs.answerMessageBox(QMessageBox::Yes, kRunQuestion);
    const kvr::log::CaptureSink log;
    const std::size_t asked = dialogs.asked().size();
    ASSERT_TRUE(runToEnd());
    runs::test::expectLeftWritesGone(planted, runs::test::loggedLines(log), holder);
    EXPECT_EQ(dialogs.asked().size(), asked + (seriesThere ? 1 : 0)) << dialogs.askedTitles().join(", ").toStdString();
    for (const std::string& file : planted.stay) fs::remove(file);
    seriesThere = true;
  }
}

// The question names every folder and kind that goes: the reconstructions
// only when some were made from the series replaced (their records say so),
// whichever program wrote that series.
TEST_F(ProjectionRunTest, TheQuestionNamesTheReconstructionsOnlyWhenSomeWereMadeFromTheSeries) {
  runs::test::fakeRun(world, world.projectionsDirectory, 1.0f, runs::SeriesEnd::Whole);
  const std::string volume = world.reconstructionDirectory + "/rec_4x4x4.raw";
  for (const bool madeFromIt : {false, true}) {
    SCOPED_TRACE(madeFromIt);
    fs::create_directories(world.reconstructionDirectory);
    std::ofstream(volume) << "old";
    kvr::MadeFrom made;
    made.input("radiographs", madeFromIt ? world.projectionsDirectory + "/proj_0000.tif" : inProject("elsewhere.tif"));
    kvr::writeRecord(kvr::recordPathOf(volume), made.output(volume));
    const std::size_t before = dialogs.asked().size();
    dialogs.answerMessageBox(QMessageBox::No, kRunQuestion);
    tab->runSimulation();
    ASSERT_EQ(dialogs.asked().size(), before + 1);
    const QString text = dialogs.asked().back().text;
    EXPECT_TRUE(text.contains(QString::fromStdString(world.projectionsDirectory) +
                              ": images of the previous series (radiographs, reference and dark images): 16"))
        << text.toStdString();
    EXPECT_EQ(text.contains(QString::fromStdString(world.reconstructionDirectory) +
                            ": reconstructions made from the previous series: 1"),
              madeFromIt)
        << text.toStdString();
    EXPECT_TRUE(exists(volume)) << "No keeps it";
  }
}

// The question says whose images it replaces: those of a run killed
// outright as that unfinished run's, band images as the series' own.
TEST_F(ProjectionRunTest, TheQuestionTellsAKilledRunsImagesAndBandImagesForWhatTheyAre) {
  const std::string folder = world.projectionsDirectory;
  World banded = world;
  banded.saveImageComponentsSeparately = true;
  banded.components = 2;
  const struct {
    const char* name;
    std::function<void()> plant;
    const char* says;
  } cases[] = {
      {"killed", [&] { runs::test::killedRun(world, folder, 1.0f, 2, 4); },
       ": images of the previous run, which did not finish (its program was ended): 4\n"},
      {"bands", [&] { runs::test::fakeRun(banded, folder, 1.0f, runs::SeriesEnd::Whole); },
       ": images of the previous series (radiographs, reference and dark images): 16, band images of the previous "
       "series' images: 28\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    c.plant();
    dialogs.answerMessageBox(QMessageBox::No, kRunQuestion);
    const std::size_t before = dialogs.asked().size();
    tab->runSimulation();
    ASSERT_EQ(dialogs.asked().size(), before + 1);
    const QString text = dialogs.asked().back().text + "\n";
    EXPECT_TRUE(text.contains(QString::fromStdString(folder) + c.says)) << text.toStdString();
  }
}

// The desktop program's clean-up on the table both programs share: after
// its question's yes, what the records vouch for goes, as the console
// program's run removes it, with what the question names besides; nothing
// goes through a link.
class DesktopCleanUp : public ProjectionRunTest, public ::testing::WithParamInterface<runs::test::CleanUpCase> {};

TEST_P(DesktopCleanUp, RemovesAfterItsQuestionTheConsolesListAndWhatTheQuestionNames) {
  const runs::test::CleanUpCase& c = GetParam();
  runs::test::fakeRun(world, world.projectionsDirectory, 1.0f, runs::SeriesEnd::Whole);
  c.plant(world);
  // A folder that holds nothing of this project's earlier runs asks nothing.
  const bool earlierRun = fs::exists(runs::seriesRecordPath(world.projectionsDirectory));
  if (earlierRun) dialogs.answerMessageBox(QMessageBox::Yes, kRunQuestion);
  const kvr::log::CaptureSink log;
  ASSERT_TRUE(runToEnd());
  ASSERT_EQ(computed->count(), 1);
  ASSERT_EQ(dialogs.askedTitles(), earlierRun ? QStringList{kRunQuestion} : QStringList{});
  const QString question = earlierRun ? dialogs.asked()[0].text : QString();
  for (const std::string& file : c.askedFor) {
    const std::string path = runs::test::projectPath(world, file);
    EXPECT_TRUE(question.contains(QString::fromStdString(fs::path(path).parent_path().string()) + ": "))
        << file << " in " << question.toStdString();
  }
  for (const auto* list : {&c.gone, &c.askedFor})
    for (const std::string& file : *list) EXPECT_FALSE(exists(runs::test::projectPath(world, file))) << file;
  for (const std::string& file : c.kept) EXPECT_TRUE(exists(runs::test::projectPath(world, file))) << file;
  // The question named what the yes let the run write over, and the log says so; nothing gone or written over
  // is said to stay.
  if (!c.writtenOver.empty())
    EXPECT_TRUE(question.contains(QString("which the new run writes over: %1").arg(c.writtenOver.size())))
        << question.toStdString();
  // Each by its name.
  for (const std::string& file : c.writtenOver)
    EXPECT_TRUE(question.contains(QString::fromStdString(boost::filesystem::path(file).filename().string())))
        << question.toStdString();
  for (const std::string& file : c.writtenOver) {
    const std::string path = runs::test::projectPath(world, file);
    EXPECT_NE(kvr::test::readFile(path), runs::test::kUsersContent) << file;
    EXPECT_TRUE(log.contains("The new series writes over 1 image(s) in " + fs::path(path).parent_path().string() +
                             " that no record vouches for (" + fs::path(path).filename().string() + ")"));
  }
  for (const auto* list : {&c.gone, &c.askedFor, &c.writtenOver})
    for (const std::string& file : *list)
      EXPECT_FALSE(log.contains(fs::path(file).filename().string() + " stays")) << file;
  // An image no record vouches for stays beside the new series, which is then no series alone.
  const bool unvouchedStays = std::any_of(c.kept.begin(), c.kept.end(), [](const std::string& file) {
    return file[0] == 'P' && isSeriesImageName(file.substr(2));
  });
  const runs::SeriesState state = runs::seriesCheck(world.projectionsDirectory, world);
  EXPECT_EQ(state.kind, unvouchedStays ? runs::SeriesState::Kind::NotOneRun : runs::SeriesState::Kind::Whole)
      << runs::seriesStateText(state);
}

INSTANTIATE_TEST_SUITE_P(Folders, DesktopCleanUp, ::testing::ValuesIn(runs::test::cleanUpCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The identity of every file of a folder, to tell that nothing was touched.
std::map<std::string, kvr::FileIdentity> identities(const std::string& folder) {
  std::map<std::string, kvr::FileIdentity> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    files[entry.path().filename().string()] = kvr::FileIdentity::of(entry.path());
  return files;
}

// The images kept on another disk behind a link: the run asks before it
// writes over them, as in a real folder, and No keeps every byte.
TEST_F(ProjectionRunTest, AProjectionsFolderThatIsALinkIsAskedAboutAndNoKeepsEveryByte) {
  const std::string real = inProject("disk");
  runs::test::fakeRun(world, real, 1.0f, runs::SeriesEnd::Whole);
  fs::create_directory_symlink(real, world.projectionsDirectory);
  const auto before = identities(real);
  dialogs.answerMessageBox(QMessageBox::No, kRunQuestion);
  tab->runSimulation();
  ASSERT_EQ(dialogs.askedTitles(), QStringList{kRunQuestion});
  EXPECT_TRUE(dialogs.asked()[0].text.contains(QString::fromStdString(world.projectionsDirectory) +
                                               ": images of the previous series (radiographs, reference and dark "
                                               "images): 16"))
      << dialogs.asked()[0].text.toStdString();
  EXPECT_EQ(tab->renderersStarted(), 0);
  EXPECT_EQ(identities(real), before);
}

// Stop after a run over a stored series the user agreed to replace: what
// the run wrote goes, and what is left as it was of the series the yes
// covered; the user's files and an image no record vouches for stay.
TEST_F(ProjectionRunTest, StopAfterARunOverAStoredSeriesRemovesTheRunAndTheSeriesItReplaced) {
  runs::test::fakeRun(world, world.projectionsDirectory, 1.0f, runs::SeriesEnd::Whole);
  runs::test::userFile(world, "P/notes.txt");
  runs::test::userFile(world, "P/proj_0099.tif");
  const auto before = identities(world.projectionsDirectory);
  dialogs.answerMessageBox(QMessageBox::Yes, kRunQuestion);
  // Held once its first image is written: its clean-up has ended and its
  // record has replaced the earlier one.
  StageHolds holds(*tab, {"render"});
  Watcher cancel([&] { return holds.held("render"); }, [&] {
    tab->cancelAll();
    holds.release("render");
  });
  ASSERT_TRUE(runToEnd());
  EXPECT_TRUE(cancel.done());
  EXPECT_EQ(computed->count(), 0);
  EXPECT_EQ(tab->runRemovalsAsked(), 1);
  // The removal runs off the window's thread.
  ASSERT_TRUE(QTest::qWaitFor([&] { return runState.removalsRunning() == 0; }, kvr::test::kPatientMs));
  const auto after = identities(world.projectionsDirectory);
  for (const char* kept : {"notes.txt", "proj_0099.tif"}) {
    ASSERT_TRUE(after.count(kept)) << kept;
    EXPECT_EQ(after.at(kept), before.at(kept)) << kept;
  }
  for (const auto& [name, identity] : after)
    EXPECT_TRUE(name == "notes.txt" || name == "proj_0099.tif" || name[0] == '.') << name << " stays";
}

// A run killed outright, then files copied in with their times kept (cp -p)
// and a user's radiograph linked in: the question counts the killed run's
// four images alone as its own, the files at names the new run writes as
// files no record lists, and its yes takes nothing at a name the new run
// does not write.
TEST_F(ProjectionRunTest, TheQuestionNamesAsAKilledRunsOnlyTheImagesItProvablyWrote) {
  const std::string folder = world.projectionsDirectory;
  runs::test::killedRun(world, folder, 1.0f, 2, 4);
  runs::test::copyKeepingTimes(folder + "/proj_0001.tif", folder + "/proj_0006.tif");
  runs::test::copyKeepingTimes(folder + "/proj_0001.tif", folder + "/proj_0500.tif");
  runs::test::writeFakeImage(world, inProject("mine.tif"), 7.0f);
  fs::create_hard_link(inProject("mine.tif"), folder + "/proj_0007.tif");
  const std::string copied = kvr::test::readFile(folder + "/proj_0500.tif");
  dialogs.answerMessageBox(QMessageBox::Yes, kRunQuestion);
  ASSERT_TRUE(runToEnd());
  ASSERT_EQ(dialogs.askedTitles(), QStringList{kRunQuestion});
  const QString text = dialogs.asked()[0].text + "\n";
  EXPECT_TRUE(text.contains(QString::fromStdString(folder) +
                            ": images of the previous run, which did not finish (its program was ended): 4, files "
                            "at names the new run writes that no record lists (copied in, or of an earlier version: "
                            "whose they are is not known), which the new run writes over: 2 (proj_0006.tif, "
                            "proj_0007.tif)\n"))
      << text.toStdString();
  ASSERT_TRUE(exists(folder + "/proj_0500.tif"));
  EXPECT_TRUE(kvr::test::readFile(folder + "/proj_0500.tif") == copied);
  EXPECT_TRUE(exists(inProject("mine.tif")));
}

// The program ends by a signal during a run over a stored series the user
// agreed to replace: nothing is deleted, and the series' images the run had
// not written over stay listed by its record, as those it was replacing,
// never left for a file no record lists. The next question says so.
TEST_F(ProjectionRunTest, AnInterruptedRunOverAStoredSeriesLeavesWhatItReplacedListed) {
  runs::test::fakeRun(world, world.projectionsDirectory, 1.0f, runs::SeriesEnd::Whole);
  dialogs.answerMessageBox(QMessageBox::Yes, kRunQuestion);
  // Fewer rendering threads than projections, each held at its first image:
  // the interruption lands mid-series, whatever the machine.
  world.setNcpu(4, false);
  StageHolds holds(*tab, {"render"});
  Watcher interrupt([&] { return holds.held("render"); }, [&] {
    tab->interruptAll();
    holds.release("render");
  });
  ASSERT_TRUE(runToEnd());
  EXPECT_TRUE(interrupt.done());
  EXPECT_EQ(tab->runRemovalsAsked(), 0);
  const runs::SeriesFolder read = runs::readSeriesFolder(world.projectionsDirectory);
  EXPECT_EQ(read.state.ending, runs::SeriesState::Ending::Interrupted) << runs::seriesStateText(read.state);
  EXPECT_TRUE(read.unvouched.empty()) << ::testing::PrintToString(read.unvouched);
  const runs::SeriesState::Tally& projections = read.state.tallies[runs::SeriesState::Radiographs];
  EXPECT_EQ(projections.ofRun + projections.replaced, 12) << runs::seriesStateText(read.state);
  EXPECT_GT(projections.replaced, 0) << runs::seriesStateText(read.state);

  // The signal ends the program: its tab starts nothing more. The next
  // program's question says what the interrupted run left.
  tab->runSimulation();
  ASSERT_EQ(dialogs.askedTitles(), QStringList{kRunQuestion});
  ASSERT_NO_FATAL_FAILURE(makeTab());
  dialogs.answerMessageBox(QMessageBox::No, kRunQuestion);
  tab->runSimulation();
  ASSERT_EQ(dialogs.askedTitles(), (QStringList{kRunQuestion, kRunQuestion}));
  const QString text = dialogs.asked()[1].text;
  EXPECT_TRUE(text.contains("images of an earlier series, which the previous run was replacing: "))
      << text.toStdString();
  EXPECT_FALSE(text.contains("no record lists")) << text.toStdString();
}

// A run over a stored series makes its record once, in the clean-up that
// begins it, and hands it to the renderer. With the state's digests handed
// over by the project's owner (to the run and the listing, as the window
// does) nothing digests the set-up again; while they are still being taken,
// the run's record takes them once, off the window's thread (a tab of no
// window has its listing digest them there).
TEST_F(ProjectionRunTest, ARunOverAStoredSeriesDigestsTheSetUpAtMostOnce) {
  kvr::test::TempDir elsewhere;
  int perRecord = 0;
  {
    const setup::test::DigestThreads one;
    runs::SeriesRecorder record(world, elsewhere.path().string(), "Pelorix");
    perRecord = one.all();
  }
  ASSERT_GT(perRecord, 0);
  const setup::SetUpDigests stateDigests = setup::digestsOf(world);
  for (const bool handed : {false, true}) {
    SCOPED_TRACE(handed ? "the state's digests handed over" : "none taken yet");
    if (handed) {
      tab->setDigestsReader([&] { return &stateDigests; });
      listing.setDigests([&](const World&) { return std::optional<setup::SetUpDigests>(stateDigests); });
    }
    runs::test::fakeRun(world, world.projectionsDirectory, 1.0f, runs::SeriesEnd::Whole);
    dialogs.answerMessageBox(QMessageBox::Yes, kRunQuestion);
    const setup::test::DigestThreads digests;
    tab->runSimulation();
    ASSERT_TRUE(ended(handed ? 2 : 1));
    EXPECT_EQ(digests.all() - digests.here(), handed ? 0 : perRecord);
    if (handed) EXPECT_EQ(digests.here(), 0);
    const runs::SeriesFolder read = runs::readSeriesFolder(world.projectionsDirectory);
    EXPECT_EQ(read.state.kind, runs::SeriesState::Kind::Whole) << runs::seriesStateText(read.state);
    EXPECT_TRUE(read.unvouched.empty()) << ::testing::PrintToString(read.unvouched);
  }
}

// Nothing of an earlier run: no question, and the run deletes nothing, the
// reconstructions of another series included.
TEST_F(ProjectionRunTest, WithoutAnEarlierRunNothingIsAskedAndNothingDeleted) {
  runs::test::madeFile(world, "R/rec_4x4x4.raw", {"P/proj_0000.tif"});
  ASSERT_TRUE(runToEnd());
  EXPECT_TRUE(dialogs.asked().empty()) << dialogs.askedTitles().join(", ").toStdString();
  EXPECT_TRUE(exists(runs::test::projectPath(world, "R/rec_4x4x4.raw")));
  EXPECT_EQ(computed->count(), 1);
}

TEST_F(ProjectionRunTest, AnsweringNoKeepsTheFilesAndStartsNothing) {
  fs::create_directories(world.projectionsDirectory);
  leaveOldResult();
  dialogs.answerMessageBox(QMessageBox::No, kRunQuestion);
  tab->runSimulation();
  EXPECT_EQ(processing->count(), 0);
  EXPECT_EQ(tab->renderersStarted(), 0);
  EXPECT_TRUE(exists(world.projectionsDirectory + "/proj_0000.tif"));
}

// A mesh still being read, or mesh files still being copied into the project
// before they are attached to the object.
TEST_F(ProjectionRunTest, MeshStillLoadingRefusesEveryRun) {
  const struct {
    const char* name;
    std::function<std::shared_ptr<void>(ObjectSample&)> load;
  } cases[] = {
      {"mesh being read",
       [](ObjectSample& object) {
         object.addMesh("still_reading.stl", std::make_shared<Mesh>());
         return std::shared_ptr<void>();
       }},
      {"files being copied", [](ObjectSample& object) { return object.holdLoading(); }},
  };
  const World before = world;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world = before;
    const std::shared_ptr<void> hold = c.load(world.sampleComponents[0].objectSample);
    const std::size_t asked = dialogs.asked().size();
    dialogs.answerMessageBox(QMessageBox::Ok, "Simulation error");
    dialogs.answerMessageBox(QMessageBox::Ok, "Simulation error");
    tab->runSimulation();
    WorldAccessor::notifyRunMonteCarlo(false, false);
    EXPECT_EQ(processing->count(), 0);
    EXPECT_EQ(tab->renderersStarted() + tab->monteCarloRunsStarted(), 0);
    ASSERT_EQ(dialogs.asked().size(), asked + 2);
    EXPECT_TRUE(dialogs.asked()[asked].text.contains("Sphere"));
    EXPECT_EQ(dialogs.asked()[asked].text,
              "The meshes of Sphere are still being read. Start again once they are loaded.");
  }
}

TEST_F(ProjectionRunTest, SetUpErrorsShowTheParameterBoxInKeyOrder) {
  SampleComponent faulty;
  faulty.name = "Faulty";
  world.sampleComponents.push_back(faulty);
  dialogs.answerMessageBox(QMessageBox::Ok, "Parameter error");
  tab->runSimulation();
  ASSERT_EQ(dialogs.asked().size(), 1u);
  QString expected;
  for (const auto& entry : world.getErrors()) expected += QString::fromStdString(entry.second) + "\n";
  EXPECT_EQ(dialogs.asked()[0].text, expected);
  EXPECT_EQ(processing->count(), 0);
}

// A body whose material names a document of no matter: the run is refused
// before it starts, the box naming the material and its file.
TEST_F(ProjectionRunTest, AMaterialDocumentWithoutMatterIsRefusedNamingItsFile) {
  kvr::test::TempDir folder;
  const elements::test::InWorkingFolder working(folder.path());
  for (const elements::test::BadMaterialDocument& bad : elements::test::kBadMaterialDocuments) {
    SCOPED_TRACE(bad.name);
    kvr::test::writeFile(folder.file("steel"), bad.document);
    world.sampleComponents[0].objectSample.setMaterialFormula("steel");
    dialogs.answerMessageBox(QMessageBox::Ok, "Parameter error");
    tab->runSimulation();
    ASSERT_FALSE(dialogs.asked().empty());
    EXPECT_EQ(dialogs.asked().back().text.toStdString(),
              "Object Sphere: steel is not a valid composition: " +
                  elements::test::badMaterialDocumentFault(working.path(), bad) + "\n");
  }
  EXPECT_EQ(dialogs.asked().size(), std::size(elements::test::kBadMaterialDocuments));
  EXPECT_EQ(processing->count(), 0);
  EXPECT_EQ(tab->renderersStarted(), 0);
}

// The console program's refusals of what only a run can tell, with the same texts.
TEST_F(ProjectionRunTest, SeriesBeyondTheDiskAndCountsThatAreNotNumbersAreRefusedAsByTheConsoleProgram) {
  const std::function<void(World&)> edits[] = {[](World& w) { w.Nrefs = 2147483647; },
                                               [](World& w) { w.exposureTime = 1e300; }};
  for (const auto& edit : edits) {
    World before = world;
    edit(world);
    ASSERT_TRUE(world.getErrors().empty());
    const auto errors = runs::renderErrors(world, world.projectionsDirectory);
    ASSERT_EQ(errors.size(), 1u);
    dialogs.answerMessageBox(QMessageBox::Ok, "Parameter error");
    tab->runSimulation();
    ASSERT_FALSE(dialogs.asked().empty());
    EXPECT_EQ(dialogs.asked().back().text, QString::fromStdString(errors.begin()->second) + "\n");
    EXPECT_EQ(processing->count(), 0);
    EXPECT_EQ(tab->renderersStarted(), 0);
    world = before;
  }
}

// The run waits while the folders are held; the news that the removals are
// done starts it (nothing polls meanwhile).
TEST_F(ProjectionRunTest, RunWaitsWhileTheFoldersAreHeld) {
  RunState::RunMark other = runState.tryStartRun();
  kvr::log::CaptureSink log;
  tab->runSimulation();
  EXPECT_EQ(tab->renderersStarted(), 0);
  EXPECT_TRUE(log.contains("Waiting for the projections to be deleted before starting."));
  QTest::qWait(250);
  EXPECT_EQ(tab->renderersStarted(), 0);
  other.release();
  tab->removalsDone();
  ASSERT_TRUE(ended());
  EXPECT_EQ(tab->renderersStarted(), 1);
  EXPECT_EQ(computed->count(), 1);
  tab->removalsDone();  // no run waits any more
  EXPECT_EQ(tab->renderersStarted(), 1);
}

using document::test::HeldRemoval;

// From its clean-up to the end of its merge a run holds the folders: no
// removal, reconstruction or other run starts between its stages.
TEST_F(ProjectionRunTest, TheWholeChainHoldsTheFolders) {
  world.scatterSimulationEnabled = true;
  leaveOldResult();
  HeldRemoval cleanUp;
  runState.setListedRemoval(cleanUp.listedRemoval());
  dialogs.answerMessageBox(QMessageBox::Yes, kRunQuestion);
  std::map<std::string, RunState::Work> held;
  std::map<std::string, bool> reconstructionRefused;
  const auto look = [&](const char* stage) {
    held[stage] = runState.work();
    RunState::RunMark reconstruction = runState.tryStartReconstruction();
    reconstructionRefused[stage] = !reconstruction;
  };
  StageHolds holds(*tab, {"scatter", "merge"});
  Watcher monteCarlo([&] { return tab->monteCarloWorker() != nullptr; }, [&] {
    look("Monte Carlo");
    holds.release("scatter");
  });
  Watcher merge([&] { return tab->mergeWorker() != nullptr; }, [&] {
    look("merge");
    holds.release("merge");
  });
  tab->runSimulation();
  ASSERT_TRUE(QTest::qWaitFor([&] { return cleanUp.started() == 1; }, kvr::test::kPatientMs));
  look("clean-up");
  cleanUp.release();
  ASSERT_TRUE(ended());
  ASSERT_EQ(computed->count(), 1);
  for (const char* stage : {"clean-up", "Monte Carlo", "merge"}) {
    SCOPED_TRACE(stage);
    EXPECT_EQ(held[stage], RunState::Work::RunChain);
    EXPECT_TRUE(reconstructionRefused[stage]);
  }
  EXPECT_EQ(runState.work(), RunState::Work::None) << "released at the end of the chain";
}

// A removal asked during the Monte Carlo stage (an edit, another instance)
// waits for the end of the chain: the merge still finds every projection.
TEST_F(ProjectionRunTest, ARemovalAskedDuringTheScatterStageWaitsForTheEndOfTheChain) {
  world.scatterSimulationEnabled = true;
  bool asked = false;
  StageHolds holds(*tab, {"scatter"});
  Watcher monteCarlo([&] { return tab->monteCarloWorker() != nullptr; }, [&] {
    asked = runState.remove(ResultKind::Projections, world.projectionsDirectory);
    holds.release("scatter");
  });
  kvr::log::CaptureSink log;
  ASSERT_TRUE(runToEnd());
  ASSERT_TRUE(asked);
  EXPECT_EQ(computed->count(), 1);
  EXPECT_FALSE(log.contains("Error while running MCS merge with analytical simulation: "));
  // The run's own clean-up is a removal too: what is waited for is the end
  // of every removal, not a count of their ends.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return runState.removalsRunning() == 0 && filesMatching("proj_*.tif").isEmpty(); },
      kvr::test::kPatientMs))
      << "the removal goes once the chain has ended";
}

// A run asked while a reconstruction holds the folders would delete its
// preprocessing stack: it is refused, saying why, and starts nothing.
TEST_F(ProjectionRunTest, ARunIsRefusedWhileAReconstructionRuns) {
  RunState::RunMark reconstruction = runState.tryStartReconstruction();
  ASSERT_TRUE(reconstruction);
  leaveOldResult();
  dialogs.answerMessageBox(QMessageBox::Ok, "Simulation error");
  tab->runSimulation();
  kvr::test::deliverPostedEvents();
  EXPECT_EQ(tab->renderersStarted(), 0);
  EXPECT_FALSE(tab->_isActive());
  ASSERT_EQ(dialogs.asked().size(), 1u);
  EXPECT_TRUE(dialogs.asked().back().text.startsWith("A reconstruction is running."));
  EXPECT_EQ(filesMatching("proj_*.tif").size(), 1) << "the earlier results stay";
}

// Results of an earlier run in the folder: the start asks, then deletes them
// on the run state's threads while the GUI thread goes on turning; the run
// starts once they are gone, however often Run is pressed meanwhile.
TEST_F(ProjectionRunTest, TheCleanUpBeforeARunLeavesTheWindowFreeAndTheRunWaitsForIt) {
  leaveOldResult();
  HeldRemoval held;
  runState.setListedRemoval(held.listedRemoval());
  QSignalSpy progress(WorldAccessor::instance(), &WorldAccessor::onSimulationProgress);
  dialogs.answerMessageBox(QMessageBox::Yes, kRunQuestion);
  tab->runSimulation();
  ASSERT_TRUE(QTest::qWaitFor([&] { return held.started() == 1; }, kvr::test::kPatientMs))
      << "the clean-up runs elsewhere";
  int turns = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
  ticker.start(10);
  // The clean-up is held: the event loop turns meanwhile, and the removal's
  // report of its progress reaches the run's page.
  EXPECT_TRUE(QTest::qWaitFor([&] { return turns > 5; }, kvr::test::kPatientMs))
      << "the event loop turns during the clean-up";
  EXPECT_TRUE(QTest::qWaitFor([&] { return !progress.isEmpty() && progress.last().at(1).toDouble() > 0.0; },
                              kvr::test::kPatientMs))
      << "no report of the clean-up's progress";
  EXPECT_EQ(processing->count(), 1) << "the run's page shows the clean-up";
  EXPECT_TRUE(tab->_isActive());
  ASSERT_FALSE(progress.isEmpty());
  EXPECT_EQ(progress.last().at(0).toString(), "Removing the previous results");
  EXPECT_DOUBLE_EQ(progress.last().at(1).toDouble(), 50.0);
  tab->runSimulation();  // pressed again: still the one run
  EXPECT_EQ(tab->renderersStarted(), 0) << "no run before its folder is clean";

  held.release();
  ASSERT_TRUE(ended());
  EXPECT_EQ(tab->renderersStarted(), 1);
  EXPECT_EQ(held.started(), 1) << "one list of what the earlier run left";
  EXPECT_EQ(processing->count(), 1);
  EXPECT_EQ(computed->count(), 1);
  EXPECT_EQ(dialogs.asked().size(), 1u) << "the question is asked once";
}

// Stop while the folder is cleaned: the start is dropped, the run's frame
// closes, and the end of the clean-up starts nothing.
TEST_F(ProjectionRunTest, StopDuringTheCleanUpCancelsTheStart) {
  leaveOldResult();
  HeldRemoval held;
  runState.setListedRemoval(held.listedRemoval());
  QSignalSpy done(&runState, &RunState::removalsDone);
  dialogs.answerMessageBox(QMessageBox::Yes, kRunQuestion);
  tab->runSimulation();
  ASSERT_EQ(processing->count(), 1);
  WorldAccessor::notifyStopSimulation();
  EXPECT_EQ(finished->count(), 1);
  EXPECT_FALSE(tab->_isActive());
  held.release();
  ASSERT_TRUE(done.wait(kvr::test::kPatientMs));
  // The news of the removals' end has been delivered: nothing starts from it.
  kvr::test::deliverPostedEvents();
  EXPECT_EQ(tab->renderersStarted(), 0);
  EXPECT_EQ(finished->count(), 1);
}

// The listing of the projections folder still under way when Run is pressed:
// when it arrives during the clean-up, the run keeps its page, with Stop, and
// no earlier image is asked for.
TEST_F(ProjectionRunTest, AListingThatArrivesDuringTheStartLeavesTheRunsPage) {
  std::optional<bool> complete;  // none while the folder is being listed
  struct HeldListing {
    explicit HeldListing(std::optional<bool>& complete) {
      WorldAccessor::setProjectionFilesQuery(this, [&complete](const World&) { return complete; });
    }
    ~HeldListing() { WorldAccessor::resetProjectionFilesQuery(this); }
  } listing(complete);
  tab->panel()->updateFromFiles();
  leaveOldResult();
  HeldRemoval held;
  runState.setListedRemoval(held.listedRemoval());
  dialogs.answerMessageBox(QMessageBox::Yes, kRunQuestion);
  tab->runSimulation();
  auto* runStop = tab->findChild<QStackedWidget*>("stackedRunStopButton");
  ASSERT_NE(runStop, nullptr);
  ASSERT_EQ(runStop->currentIndex(), 1) << "Stop shows";
  QSignalSpy images(tab->panel(), &ProjectionInfoWidget::onSimulationImageChanged);

  for (const bool present : {false, true}) {
    complete = present;
    WorldAccessor::notifyProjectionFilesListed();
    EXPECT_EQ(runStop->currentIndex(), 1) << "Stop stays; files present: " << present;
    EXPECT_FALSE(tab->isShowingSimulation());
  }
  EXPECT_EQ(images.count(), 0);

  held.release();
  ASSERT_TRUE(ended());
  EXPECT_EQ(computed->count(), 1);
}

// A file of the earlier run that cannot be deleted: the folder is not clean,
// so no run starts, and the box names the file.
TEST_F(ProjectionRunTest, AFailedCleanUpIsReportedAndNoRunStarts) {
  leaveOldResult();
  const std::string stuck = world.projectionsDirectory + "/proj_0001.tif: Permission denied";
  HeldRemoval held;
  held.release();
  runState.setListedRemoval(held.listedRemoval({stuck}));
  dialogs.answerMessageBox(QMessageBox::Yes, kRunQuestion).answerMessageBox(QMessageBox::Ok, "Simulation not started");
  kvr::log::CaptureSink log;
  tab->runSimulation();
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished->count() == 1; }, kvr::test::kPatientMs));
  EXPECT_EQ(processing->count(), 1);
  EXPECT_EQ(tab->renderersStarted(), 0);
  ASSERT_EQ(dialogs.asked().size(), 2u);
  const QString text = dialogs.asked().back().text;
  EXPECT_TRUE(text.startsWith("The previous results could not all be deleted, the simulation does not start:"))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromStdString(stuck))) << text.toStdString();
  EXPECT_FALSE(tab->_isActive());
}

}  // namespace

// A state restored while the run goes (an undo of the image choice that Run
// made, of the preview's angle) leaves the run's progress page and its Stop
// button on show: the run's end names the next page.
TEST_F(ProjectionRunTest, AStateRestoredDuringTheRunKeepsItsProgressPage) {
  StageHolds holds(*tab, {"render"});
  QStackedWidget* page = tab->findChild<QStackedWidget*>("stackedSimuForm");
  QStackedWidget* button = tab->findChild<QStackedWidget*>("stackedRunStopButton");
  ASSERT_TRUE(page && button);
  int before = -1, after = -1, stop = -1;
  const Watcher restore([this, page] { return tab->renderersStarted() == 1 && page->currentIndex() == 1; }, [&] {
    before = page->currentIndex();
    tab->loadWorld();
    after = page->currentIndex();
    stop = button->currentIndex();
    holds.release("render");
  });
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1) << "the progress page";
  EXPECT_EQ(stop, 1) << "the Stop button";
}
