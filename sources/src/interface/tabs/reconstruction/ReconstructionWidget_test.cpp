// The reconstruction tab on radiographs rendered into a temporary project:
// runs of a volume and of one slice with the real engine on its worker
// thread, refused starts with their boxes, cancel, the wait for a running
// projection, the progress page, and the listing and loading of results.

#include <QComboBox>
#include <QSemaphore>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSlider>
#include <QStackedWidget>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <future>
#include <vector>

#include "common/core/Log.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/document/HeldRemoval_test.h"
#include "interface/document/HistoryTestSupport_test.h"
#include "interface/document/ProjectionFiles.h"
#include "interface/tabs/reconstruction/ReconstructionTabTestSupport_test.h"
#include "interface/tabs/reconstruction/ReconstructionInfoWidget.h"
#include "interface/tabs/reconstruction/ResultNames.h"
#include "interface/testing/ErrorLines.h"
#include "interface/testing/EventWait.h"
#include "interface/testing/FakeDialogs.h"
#include "interface/testing/QtPrinters.h"
#include "interface/viewers/image/HistogramWidget.h"
#include "interface/viewers/image/ImageViewer.h"
#include "interface/viewers/image/SaturationColorMap.h"
#include "interface/widgets/SpinBox.h"
#include "interface/workers/ReconstructionWorker.h"
#include "runs/ScatterMerge.h"
#include "common/image/MadeFrom.h"
#include "runs/SeriesRecord.h"
#include "runs/SeriesTestSupport_test.h"
#include "world/ResultFiles.h"

namespace {

namespace fs = boost::filesystem;
using recontab::test::TabFixture;

class ReconstructionTab : public TabFixture {
protected:
  QString progressLabel() { return part<QLabel>("reconstructionProgressLabel")->text(); }
  int page() { return part<QStackedWidget>("stackedWidget")->currentIndex(); }
  int panelPage() { return part<QStackedWidget>("stackedReconstructionForm")->currentIndex(); }
  ImageViewer* viewer() { return part<ImageViewer>("sliceViewerWidget"); }
  QStringList listed() {
    QStringList names;
    const QComboBox* box = part<QComboBox>("imageComboBox");
    for (int i = 0; i < box->count(); ++i) names << box->itemText(i);
    return names;
  }
  QString selected() { return part<QComboBox>("imageComboBox")->currentText(); }
  // A volume asked for as the start button asks it, whatever the button shows:
  // the folder changed behind the listing's back, and the start reads it again.
  void askVolume() { emit part<ReconstructionInfoWidget>("reconstructionInfoWidget")->onRunReconstruction(-1); }
  void writeRaw(const std::string& name, const std::vector<float>& values) {
    fs::create_directories(world.reconstructionDirectory);
    std::ofstream out(result(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * sizeof(float)));
  }
  // Holds the next run's engine at its first processed radiograph until
  // release(): what the GUI thread does meanwhile happens during the
  // preprocessing.
  void holdInThePreprocessing() {
    QObject::connect(tab.get(), &ReconstructionWidget::workerCreated, [this](ReconstructionWorker* w) {
      QObject::connect(
          w, &ReconstructionWorker::progress, w,
          [this](float value, float, const QString& step) {
            if (!step.startsWith("Preprocessing radiographs") || value <= 0.0f || held) return;
            held = true;
            reached.release();
            released.acquire();
          },
          Qt::DirectConnection);
    });
  }
  ::testing::AssertionResult heldInThePreprocessing() {
    // The start reads the folder off this thread first: events go on meanwhile.
    if (QTest::qWaitFor([this] { return reached.tryAcquire(); }, kvr::test::kPatientMs))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the run never reached its preprocessing";
  }
  void release() { released.release(); }
  // A test that stopped early still lets a held run go, and waits for its end.
  void TearDown() override {
    if (!held) return;
    release();
    if (tab) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return !tab->isRunning(); }, kvr::test::kPatientMs));
    }
  }

  std::atomic<bool> held{false};
  QSemaphore reached, released;
};

TEST_F(ReconstructionTab, ProgressBarTakesTheWholePercentAndTheLabelTheStep) {
  tab->onReconstructionProgress(0.999f, 61.0f, "Backprojection CPU");
  EXPECT_EQ(part<QProgressBar>("reconstructionProgressBar")->value(), 99);
  EXPECT_EQ(progressLabel(), "Step 1: Backprojection CPU\nTime remaining in this step: 1 minute 1.0 seconds");
  tab->onReconstructionProgress(0.0f, -1.0f, "Preprocessing radiographs");
  EXPECT_EQ(part<QProgressBar>("reconstructionProgressBar")->value(), 0);
  EXPECT_EQ(progressLabel(), "Step 2: Preprocessing radiographs\n");
}

// A run reports each of its steps from 0 to 100 %: the page numbers them, so
// that the end of a short first step (a mean image) does not read as the end
// of the run; and the result on show before the run leaves no histogram,
// contrast or read-out beside the progress page.
TEST_F(ReconstructionTab, TheProgressPageNumbersTheStepsAndShowsNoFiguresOfTheEarlierResult) {
  HistogramWidget* histogram = part<HistogramWidget>("histogramWidget");
  QLineEdit* readout = part<QLineEdit>("valueLineEdit");
  writeRaw("rec_16x16x16.raw", std::vector<float>(16 * 16 * 16, 2.0f));
  // An earlier run's, its record naming this project's images: the run replaces it unasked.
  kvr::MadeFrom made;
  made.input("radiographs", world.projectionsDirectory + "/proj_0000.tif");
  kvr::writeRecord(kvr::recordPathOf(result("rec_16x16x16.raw")), made.output(result("rec_16x16x16.raw")));
  tab->refresh();
  tab->showImage("Volume", 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !histogram->histogram().first.empty(); }, kvr::test::kPatientMs));
  emit viewer()->pixelData(1, 2, 3, 2.0f, 0.0f, 0.0f);
  ASSERT_FALSE(readout->text().isEmpty());

  QStringList texts;
  QObject::connect(tab.get(), &ReconstructionWidget::workerCreated, [&](ReconstructionWorker* w) {
    QObject::connect(w, &ReconstructionWorker::progress, tab.get(), [&] {
      if (texts.isEmpty() || texts.back() != progressLabel()) texts << progressLabel();
    });
  });
  holdInThePreprocessing();
  button("startVolumeReconstructionButton")->click();
  ASSERT_TRUE(heldInThePreprocessing());
  QCoreApplication::processEvents();
  EXPECT_TRUE(histogram->histogram().first.empty());
  EXPECT_EQ(histogram->lowLine(), 0.0);
  EXPECT_EQ(histogram->highLine(), 0.0);
  EXPECT_TRUE(readout->text().isEmpty());
  EXPECT_TRUE(part<QProgressBar>("reconstructionProgressBar")->text().endsWith("of this step"))
      << part<QProgressBar>("reconstructionProgressBar")->text().toStdString();
  release();
  ASSERT_TRUE(runEnded());
  // Mean reference image, mean dark image, preprocessing, back-projection, in order.
  QStringList steps;
  for (const QString& text : texts) {
    const QString step = text.section('\n', 1, 1).section(':', 0, 0);
    if (step.startsWith("Step ") && (steps.isEmpty() || steps.back() != step)) steps << step;
  }
  EXPECT_EQ(steps, (QStringList{"Step 1", "Step 2", "Step 3", "Step 4"})) << texts.join(" | ").toStdString();
}

TEST_F(ReconstructionTab, VolumeRunWritesTheVolumeListsItAndShowsIt) {
  tab->refresh();
  ASSERT_TRUE(button("startVolumeReconstructionButton")->isEnabled());
  EXPECT_EQ(button("startVolumeReconstructionButton")->toolTip(), "Full volume reconstruction.");
  button("startVolumeReconstructionButton")->click();
  EXPECT_TRUE(tab->isRunning());
  EXPECT_EQ(page(), 1);
  // Once the folder has been read again, off the window's thread.
  EXPECT_TRUE(QTest::qWaitFor([&] { return processing->count() == 1; }, kvr::test::kPatientMs));
  EXPECT_EQ(progressLabel(), "Projections without scatter\nVolume reconstruction");
  ASSERT_TRUE(runEnded());

  // The tab's own finished() and the forwarded one.
  EXPECT_EQ(finished->count(), 2);
  EXPECT_EQ(processing->count(), 1);
  EXPECT_TRUE(fs::exists(result("rec_16x16x16.raw")));
  EXPECT_EQ(listed(), QStringList{"Volume"});
  EXPECT_EQ(selected(), "Volume");
  EXPECT_EQ(page(), 2);
  EXPECT_EQ(panelPage(), 0);
  ASSERT_TRUE(viewer()->image());
  EXPECT_EQ(viewer()->image()->pixelSizeX, double(world.voxelSize_x));
  EXPECT_TRUE(viewer()->message().isEmpty()) << viewer()->message().toStdString();

  // The middle slice, away from the edges, is shown, and the slice controls say so.
  EXPECT_EQ(part<QSlider>("volumeSliceIdSlider")->value(), 8);
  EXPECT_EQ(part<SpinBox>("volumeSliceIdSpinBox")->value(), 8.0);
  std::vector<float> middle(16 * 16);
  std::ifstream in(result("rec_16x16x16.raw"), std::ios::binary);
  in.seekg(std::streamoff(8 * middle.size() * sizeof(float)));
  in.read(reinterpret_cast<char*>(middle.data()), std::streamsize(middle.size() * sizeof(float)));
  ASSERT_TRUE(in);
  const float* shown = static_cast<const MemoryImage&>(*viewer()->image()).rowPtr<float>(0);
  EXPECT_TRUE(std::equal(middle.begin(), middle.end(), shown)) << "the viewer shows another slice than slice 8";
}

// A start saves the project first: when the project held unsaved changes
// the log and the progress page say that they went into its file; with
// none, nothing is said.
TEST_F(ReconstructionTab, AStartSaysItSavedTheUnsavedChanges) {
  const QString note = "The project had unsaved changes: it is saved before the reconstruction starts.";
  QSignalSpy saves(WorldAccessor::instance(), &WorldAccessor::onSaveProject);
  int runs = 0;
  for (const bool unsaved : {true, false}) {
    SCOPED_TRACE(unsaved ? "unsaved" : "saved");
    tab->setUnsavedQuery([unsaved] { return unsaved; });
    kvr::log::CaptureSink log;
    saves.clear();
    tab->refresh();
    button("startVolumeReconstructionButton")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return processing->count() == runs + 1; }, kvr::test::kPatientMs));
    EXPECT_EQ(saves.count(), 1);
    const QString running = "Projections without scatter\nVolume reconstruction";
    EXPECT_EQ(progressLabel(), unsaved ? note + "\n" + running : running);
    EXPECT_EQ(log.contains(note.chopped(1).toStdString()), unsaved);
    ASSERT_TRUE(runEnded(2 * ++runs));
  }
}

// With the scatter simulation on, the page and the log name the series the
// run reconstructs: the merged images once each projection has one, and
// until then the projections without scatter, saying the merge is
// incomplete.
TEST_F(ReconstructionTab, PageAndLogNameTheSeriesReconstructed) {
  world.scatterSimulationEnabled = true;
  const std::vector<float> pixels(size_t(world.width) * world.height, 1.0f);
  const auto writeMerged = [&](int i) {
    std::ofstream out(runs::ScatterMerge::mergedName(world.projectionsDirectory, i, world.width, world.height),
                      std::ios::binary);
    out.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size() * sizeof(float)));
  };
  for (int i = 0; i + 1 < world.n; ++i) writeMerged(i);
  const struct {
    bool whole;
    const char* series;
  } cases[] = {{false, "Projections without scatter: the scatter merge is incomplete (15 of 16 merged images)"},
               {true, "Projections with scatter (16 merged images)"}};
  int runs = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.series);
    if (c.whole) {
      writeMerged(world.n - 1);
      runs::test::recordMerge(world.projectionsDirectory, world.n, world.width, world.height);
    }
    kvr::log::CaptureSink log;
    tab->refresh();
    button("startVolumeReconstructionButton")->click();
    // Once the folder has been read again, off the window's thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return processing->count() == runs + 1; }, kvr::test::kPatientMs));
    EXPECT_EQ(progressLabel(), QString(c.series) + "\nVolume reconstruction");
    ASSERT_TRUE(runEnded(2 * ++runs));
    EXPECT_TRUE(log.contains(std::string("Reconstructing from: ") + c.series));
  }
}

TEST_F(ReconstructionTab, SliceRunWritesOneSliceNamedAfterItsIndex) {
  world.volumeSize_z = 40;
  tab->refresh();
  part<QSlider>("sliceIdSlider")->setValue(37);
  button("startSliceReconstructionButton")->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return processing->count() == 1; }, kvr::test::kPatientMs));
  EXPECT_EQ(progressLabel(), "Projections without scatter\nSingle slice reconstruction for slice 37");
  ASSERT_TRUE(runEnded());

  EXPECT_EQ(finished->count(), 2);
  ASSERT_TRUE(fs::exists(result("slice_37_16x16x1.raw")));
  EXPECT_EQ(fs::file_size(result("slice_37_16x16x1.raw")), 16u * 16u * 4u);
  EXPECT_FALSE(fs::exists(result("rec_16x16x40.raw")));
  EXPECT_EQ(listed(), QStringList{"Slice 37"});
  EXPECT_EQ(selected(), "Slice 37");
  ASSERT_TRUE(viewer()->image());
  EXPECT_EQ(viewer()->image()->sizeZ, 1u);
}

// The folder is taken below the project folder for the run and for the display alike.
TEST_F(ReconstructionTab, RelativeReconstructionFolderIsCreatedAndReadBelowTheProject) {
  world.reconstructionDirectory = "results/rec";
  button("startVolumeReconstructionButton")->click();
  ASSERT_TRUE(runEnded());
  EXPECT_TRUE(fs::exists(project.file("results/rec/rec_16x16x16.raw")));
  EXPECT_EQ(listed(), QStringList{"Volume"});
  ASSERT_TRUE(viewer()->image());
  EXPECT_TRUE(viewer()->message().isEmpty()) << viewer()->message().toStdString();
}

TEST_F(ReconstructionTab, CancelDuringThePreprocessingEndsTheRunWithoutResultOrError) {
  kvr::log::CaptureSink log;
  kvr::test::FakeDialogs fake;  // no box expected
  holdInThePreprocessing();
  button("startVolumeReconstructionButton")->click();
  ASSERT_TRUE(heldInThePreprocessing());
  button("stopReconstructionButton")->click();
  EXPECT_EQ(page(), 0);
  release();
  ASSERT_TRUE(runEnded());
  EXPECT_EQ(finished->count(), 2);
  EXPECT_TRUE(log.contains("Reconstruction has been cancelled by user"));
  EXPECT_FALSE(fs::exists(result("rec_16x16x16.raw")));
  EXPECT_TRUE(fake.asked().empty());
}

// The main window stops a run before it lets the tab go; a tab destroyed
// anyway leaves the run to finish on its own copy and its worker to go with
// its thread.
TEST_F(ReconstructionTab, TabDestroyedDuringARunLeavesTheRunToFinish) {
  holdInThePreprocessing();
  button("startVolumeReconstructionButton")->click();
  ASSERT_TRUE(heldInThePreprocessing());
  processing.reset();
  finished.reset();
  tab.reset();
  release();
  const std::string volume = result("rec_16x16x16.raw");
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return fs::exists(volume) && fs::file_size(volume) == 16u * 16u * 16u * 4u; }, kvr::test::kPatientMs));
  // The worker goes with its thread, which lets the folders go; the ends of
  // the run, queued before, reach no tab.
  EXPECT_TRUE(QTest::qWaitFor([&] { return lastWorker.isNull(); }, kvr::test::kPatientMs));
  EXPECT_EQ(runState.work(), RunState::Work::None);
  kvr::test::deliverPostedEvents();
}

// A refresh during a run enables the slice button again; a click on it
// cancels the run and starts nothing.
TEST_F(ReconstructionTab, SliceButtonDuringARunOnlyCancelsIt) {
  kvr::log::CaptureSink log;
  holdInThePreprocessing();
  button("startVolumeReconstructionButton")->click();
  ASSERT_TRUE(heldInThePreprocessing());
  tab->refresh();
  ASSERT_TRUE(button("startSliceReconstructionButton")->isEnabled());
  EXPECT_EQ(page(), 1);
  button("startSliceReconstructionButton")->click();
  release();
  ASSERT_TRUE(runEnded());
  EXPECT_EQ(processing->count(), 1);
  EXPECT_EQ(finished->count(), 2);
  EXPECT_TRUE(log.contains("Reconstruction has been cancelled by user"));
  EXPECT_TRUE(!fs::exists(world.reconstructionDirectory) || fs::is_empty(world.reconstructionDirectory));
}

// A projection run's chain holds the folders (its images, its merged series
// and the preprocessing stack change until it ends): a start is refused,
// saying why. A removal of stale results asked for or running: the start
// waits for the news that they ended, and Stop ends the wait.
TEST_F(ReconstructionTab, StartIsRefusedDuringARunAndWaitsForRemovals) {
  runMark = runState.tryStartRun();
  {
    kvr::test::FakeDialogs fake;
    fake.answerMessageBox(QMessageBox::Ok, "Reconstruction not started");
    button("startSliceReconstructionButton")->click();
    ASSERT_EQ(fake.asked().size(), 1u);
    EXPECT_EQ(fake.asked()[0].text, "A simulation is running. Start the reconstruction once it has ended.");
  }
  EXPECT_FALSE(tab->isRunning());
  EXPECT_EQ(processing->count(), 0);
  EXPECT_EQ(finished->count(), 1);
  runMark.release();

  document::test::HeldRemoval removal;
  runState.setRemoval(removal.removal());
  runState.remove(ResultKind::Temporary, world.temporaryDirectory());
  button("startVolumeReconstructionButton")->click();
  QTest::qWait(300);
  EXPECT_TRUE(tab->isRunning());
  EXPECT_EQ(processing->count(), 0);
  EXPECT_EQ(page(), 1);
  EXPECT_TRUE(progressLabel().startsWith("Waiting")) << progressLabel().toStdString();
  tab->busyEnded();  // something else ended: the removal still runs
  EXPECT_EQ(processing->count(), 0);
  removal.release();
  ASSERT_TRUE(runEnded(3));
  EXPECT_EQ(processing->count(), 1);
  EXPECT_TRUE(fs::exists(result("rec_16x16x16.raw")));

  document::test::HeldRemoval again;
  runState.setRemoval(again.removal());
  runState.remove(ResultKind::Reconstructions, world.reconstructionDirectory);
  button("startVolumeReconstructionButton")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return again.started() == 1; }, kvr::test::kPatientMs));
  button("stopReconstructionButton")->click();
  EXPECT_FALSE(tab->isRunning());
  EXPECT_EQ(processing->count(), 1);
  EXPECT_EQ(panelPage(), 0);
  again.release();
  // The removal's end, told to the tab, starts nothing.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !runState.busy(); }, kvr::test::kPatientMs));
  kvr::test::deliverPostedEvents();
  EXPECT_EQ(processing->count(), 1);
}

// A reconstruction holds the folders from its start to its end: a run's
// clean-up or a removal asked meanwhile waits for it, and no run starts, so
// the preprocessing stack the engine reads is never deleted under it.
TEST_F(ReconstructionTab, ARemovalAskedDuringAReconstructionWaitsForItsEnd) {
  holdInThePreprocessing();
  kvr::log::CaptureSink log;
  button("startVolumeReconstructionButton")->click();
  ASSERT_TRUE(heldInThePreprocessing());
  EXPECT_EQ(runState.work(), RunState::Work::Reconstruction);
  EXPECT_FALSE(runState.tryStartRun()) << "no run starts on the folders";
  QSignalSpy done(&runState, &RunState::removalsDone);
  runState.remove(ResultKind::Temporary, world.temporaryDirectory());
  EXPECT_FALSE(done.wait(300)) << "the removal waits for the reconstruction";
  release();
  ASSERT_TRUE(runEnded());
  EXPECT_FALSE(log.contains("Error while computing reconstruction : "));
  EXPECT_TRUE(fs::exists(result("rec_16x16x16.raw")));
  ASSERT_TRUE(done.count() == 1 || done.wait(kvr::test::kPatientMs)) << "then it goes";
  EXPECT_EQ(runState.work(), RunState::Work::None);
  EXPECT_FALSE(fs::exists(world.temporaryDirectory() + "/processedProjs_16x16x16.raw"));
}

// Save as, New and Open move the project's folders: the volume on show, the
// old folder's, goes from the page unread and stays on disk, and the page
// lists the new folder as it is, naming no file of it that is not there.
TEST_F(ReconstructionTab, AMovedProjectShowsOnlyWhatItsOwnFolderHolds) {
  button("startVolumeReconstructionButton")->click();
  ASSERT_TRUE(runEnded());
  ASSERT_EQ(page(), 2);
  ASSERT_TRUE(viewer()->image());
  const std::string old = result("rec_16x16x16.raw");
  const std::string moved = project.file("saved-as/reconstructions");
  fs::create_directories(moved);
  kvr::log::CaptureSink log;
  world.reconstructionDirectory = moved;
  tab->followFolders();
  EXPECT_NE(page(), 2) << "the old project's volume is still shown";
  EXPECT_TRUE(listed().isEmpty()) << listed().join(", ").toStdString();
  EXPECT_TRUE(part<QLabel>("resultSeriesLabel")->text().isEmpty());
  EXPECT_TRUE(part<QLabel>("blankPageLabel")->text().startsWith("No reconstruction of a 16 x 16 x 16 voxel volume"))
      << part<QLabel>("blankPageLabel")->text().toStdString();
  for (const auto& record : log.records())
    EXPECT_EQ(record.message.find(moved + "/rec"), std::string::npos)
        << "names a file that is not there: " << record.message;
  EXPECT_TRUE(fs::exists(old)) << "the old project's volume was deleted";
}

// A moved project whose new folder holds a volume of the size on show (Save
// as onto another project): the volume shown is the new folder's, read from
// its own file, the one listed; never the old folder's under its name.
TEST_F(ReconstructionTab, AMovedProjectShowsTheVolumeOfItsOwnFolderOfTheSameSize) {
  button("startVolumeReconstructionButton")->click();
  ASSERT_TRUE(runEnded());
  ASSERT_TRUE(viewer()->image());
  const std::string moved = project.file("saved-as/reconstructions");
  fs::create_directories(moved);
  const std::vector<float> voxels(16 * 16 * 16, 75.25f);
  std::ofstream(moved + "/rec_16x16x16.raw", std::ios::binary)
      .write(reinterpret_cast<const char*>(voxels.data()), std::streamsize(voxels.size() * sizeof(float)));
  world.reconstructionDirectory = moved;
  tab->followFolders();
  EXPECT_EQ(page(), 2);
  ASSERT_TRUE(viewer()->image()) << "the volume listed is not drawn";
  EXPECT_EQ(viewer()->colorMap->data()->cell(8, 8), 75.25);
  EXPECT_EQ(listed(), QStringList{"Volume"});
}

// The results page names the series its result was reconstructed from, and
// says so once another run (the console program's) has replaced that series.
TEST_F(ReconstructionTab, TheResultsPageNamesTheSeries) {
  button("startVolumeReconstructionButton")->click();
  ASSERT_TRUE(runEnded());
  EXPECT_EQ(page(), 2);
  EXPECT_TRUE(labelSays("Reconstructed from: Projections without scatter"));
  // The pages changed since, and not saved: the series the volume was made
  // from is no longer the set-up shown.
  const double energy = world.source.energy;
  world.source.energy *= 2.0;
  tab->followFolders();
  EXPECT_TRUE(
      labelSays("Reconstructed from: Projections without scatter, computed from another set-up than the one shown"));
  world.source.energy = energy;
  tab->followFolders();
  EXPECT_TRUE(labelSays("Reconstructed from: Projections without scatter"));

  World rerun = world;
  rerun.source.energy *= 1.5;
  RunControl control;
  runs::RenderRun(rerun, control).acquire(rerun.projectionsDirectory);
  const QString stale =
      "Reconstructed from: Projections without scatter, not the series in the projections folder now "
      "(made from other radiographs: proj_0000.tif has changed)";
  {
    // Seen while the volume stays on show, as the folders' watch reports the
    // new series; said once in the log however often the folders change.
    kvr::log::CaptureSink log;
    tab->followFolders();
    tab->followFolders();
    EXPECT_TRUE(viewer()->image());
    EXPECT_TRUE(labelSays(stale));
    const auto records = log.records();
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                            [](const auto& r) { return r.message.find("was not made from the series in") != std::string::npos; }),
              1);
  }
  kvr::log::CaptureSink log;
  tab->refresh();  // as the project is opened again
  tab->showImage("Volume", 0);
  EXPECT_TRUE(labelSays(stale));
  EXPECT_TRUE(log.contains("was not made from the series in"));
}

// As a run writes into the projections folder the reason changes at every
// image (another image changed, then one gone), and the folder's watch tells
// the tab again and again: the log says once that the result on show no
// longer matches the folder, and again only after it matched once more.
TEST_F(ReconstructionTab, TheLogSaysEachChangeOfTheSeriesOnce) {
  button("startVolumeReconstructionButton")->click();
  ASSERT_TRUE(runEnded());
  const fs::path folder = world.projectionsDirectory, aside = folder.string() + "_aside";
  // The series on show moves aside whole, each file keeping its identity.
  const auto rerun = [&] {
    fs::rename(folder, aside);
    World other = world;
    other.source.energy *= 1.5;
    RunControl control;
    runs::RenderRun(other, control).acquire(other.projectionsDirectory);
  };
  const struct {
    const char* what;
    std::function<void()> change;
    bool current;
    int warnings;  // new in the log
  } steps[] = {
      {"another run's series", rerun, false, 1},
      {"one of its images gone", [&] { fs::remove(folder / "proj_0000.tif"); }, false, 0},
      {"the series back",
       [&] {
         fs::remove_all(folder);
         fs::rename(aside, folder);
       },
       true, 0},
      {"another run's series again", rerun, false, 1},
  };
  const std::string warning = "was not made from the series in";
  const QString matching = "Reconstructed from: Projections without scatter";
  ASSERT_TRUE(labelSays(matching));
  QLabel* label = part<QLabel>("resultSeriesLabel");
  kvr::log::CaptureSink log;
  long said = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    const QString before = label->text();
    step.change();
    // Each step changes what the label says, whatever the number of events.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          tab->followFolders();
          return label->text() != before && (label->text() == matching) == step.current;
        },
        kvr::test::kPatientMs))
        << label->text().toStdString();
    const auto records = log.records();
    const long now = std::count_if(records.begin(), records.end(),
                                   [&](const auto& r) { return r.message.find(warning) != std::string::npos; });
    EXPECT_EQ(now - said, step.warnings);
    said = now;
  }
}

// A volume without the record of what it was made from (an earlier version's,
// one copied in) is not said to come from another series: nothing tells. Nor
// does anything tell its voxel size: it is drawn at the pages', and says so.
// A reconstructions folder shared with another project through a link: the
// other's volume of the same size is listed and shown as the other
// project's, never as this project's "Volume"; this project's own, and one
// whose record tells nothing of its origin, are listed as "Volume".
TEST_F(ReconstructionTab, AnotherProjectsVolumeIsListedAndLabelledAsItsOwn) {
  const std::string others = project.file("other");
  const std::string otherImage = others + "/projections/proj_0000.tif";
  fs::create_directories(others + "/projections");
  kvr::test::writeFile(otherImage, "the other project's image");
  fs::create_directories(others + "/reconstruction");
  fs::create_directory_symlink(others + "/reconstruction", world.reconstructionDirectory);
  const std::string file = result("rec_16x16x16.raw");
  const struct {
    const char* name;
    std::string input;  // the record's; none: no record
    QString entry, origin;
  } cases[] = {
      {"another project's", otherImage, "Volume (another project's)",
       "Reconstructed from: unknown projections of another project: its record names no image of this project's "
       "projections folder"},
      {"this project's", world.projectionsDirectory + "/proj_0000.tif", "Volume", ""},
      // Its series gone since: still this project's, made from other projections.
      {"this project's, of a series gone", world.projectionsDirectory + "/proj_0999.tif", "Volume", ""},
      {"without a record", "", "Volume",
       "Reconstructed from: unknown projections (no record of what it was made from)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeRaw("rec_16x16x16.raw", std::vector<float>(16 * 16 * 16, 1.0f));
    fs::remove(kvr::recordPathOf(file));
    if (!c.input.empty()) {
      kvr::MadeFrom made;
      made.input("radiographs", c.input);
      kvr::writeRecord(kvr::recordPathOf(file), made.output(file));
    }
    tab->refresh();
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed() == QStringList{c.entry}; }, kvr::test::kPatientMs))
        << listed().join(", ").toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(listed(), QStringList{c.entry});
    ASSERT_TRUE(viewer()->image());
    if (!c.origin.isEmpty())
      EXPECT_TRUE(QTest::qWaitFor([&] { return part<QLabel>("resultSeriesLabel")->text().startsWith(c.origin); },
                                  kvr::test::kPatientMs))
          << part<QLabel>("resultSeriesLabel")->text().toStdString();
  }
}

TEST_F(ReconstructionTab, AVolumeWithoutItsRecordIsOfUnknownProjections) {
  writeRaw("rec_16x16x16.raw", std::vector<float>(16 * 16 * 16, 1.0f));
  tab->refresh();
  tab->showImage("Volume", 0);
  ASSERT_TRUE(viewer()->image());
  const QString pagesScale = QString("%1 x %2 \u00b5m).")
                                 .arg(double(world.voxelSize_x) * 1e6, 0, 'g', 4)
                                 .arg(double(world.voxelSize_y) * 1e6, 0, 'g', 4);
  EXPECT_TRUE(labelSays("Reconstructed from: unknown projections (no record of what it was made from)\nNo record "
                        "tells the voxel size it was made with: its scale is assumed from the pages (" +
                        pagesScale));
  EXPECT_EQ(viewer()->image()->pixelSizeX, double(world.voxelSize_x));
}

// A result deleted under the viewer (the clean-up of a run, a removal after
// an edit) leaves no slice, histogram, contrast or read-out behind: the tab
// says it was deleted and lists the results that remain; another project
// (refresh) clears them all too.
TEST_F(ReconstructionTab, EveryViewOfAGoneResultClears) {
  HistogramWidget* histogram = part<HistogramWidget>("histogramWidget");
  QLineEdit* readout = part<QLineEdit>("valueLineEdit");
  std::vector<float> volume(16 * 16 * 16);
  for (std::size_t i = 0; i < volume.size(); ++i) volume[i] = float(i % 7);
  const auto showResult = [&] {
    writeRaw("rec_16x16x16.raw", volume);
    writeRaw("slice_3_16x16x1.raw", std::vector<float>(16 * 16, 1.0f));
    tab->refresh();
    tab->showImage("Volume", 0);
    ASSERT_TRUE(viewer()->image());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !histogram->histogram().first.empty(); }, kvr::test::kPatientMs));
    emit viewer()->pixelData(1, 2, 3, 2.0f, 0.0f, 0.0f);
    ASSERT_FALSE(readout->text().isEmpty());
  };
  const auto cleared = [&] {
    EXPECT_FALSE(viewer()->image());
    EXPECT_TRUE(histogram->histogram().first.empty());
    EXPECT_EQ(histogram->lowLine(), 0.0);
    EXPECT_EQ(histogram->highLine(), 0.0);
    EXPECT_TRUE(readout->text().isEmpty());
  };
  showResult();
  QSignalSpy done(&runState, &RunState::removalsDone);
  fs::remove(result("rec_16x16x16.raw"));
  runState.remove(ResultKind::Temporary, world.temporaryDirectory());
  ASSERT_TRUE(done.wait(kvr::test::kPatientMs));
  cleared();
  EXPECT_EQ(viewer()->message(), "The reconstruction shown has been deleted:\nrec_16x16x16.raw");
  EXPECT_EQ(listed(), QStringList{"Slice 3"});

  showResult();
  fs::remove_all(world.reconstructionDirectory);  // another project, without results
  tab->refresh();
  cleared();
}

// An edit whose removal of the stale reconstructions runs while a volume is
// on show: the page waits for the removal's end to say what became of it,
// and the log says the same. The removal takes only a volume a record of
// this project vouches for; one without a record stays, and is shown again.
TEST_F(ReconstructionTab, TheVolumeOnShowIsSaidDeletedOnlyOnceItIsGone) {
  const struct {
    const char* name;
    bool recorded;
  } cases[] = {{"this project's record vouches for it", true}, {"no record vouches for it", false}};
  std::vector<float> volume(16 * 16 * 16);
  for (std::size_t i = 0; i < volume.size(); ++i) volume[i] = float(i % 5);
  const std::string file = result("rec_16x16x16.raw");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeRaw("rec_16x16x16.raw", volume);
    fs::remove(kvr::recordPathOf(file));
    if (c.recorded) {
      kvr::MadeFrom made;
      made.input("radiographs", world.projectionsDirectory + "/proj_0000.tif");
      kvr::writeRecord(kvr::recordPathOf(file), made.output(file));
    }
    tab->refresh();
    ASSERT_TRUE(viewer()->image());
    kvr::log::CaptureSink log;
    QSignalSpy done(&runState, &RunState::removalsDone);
    ASSERT_TRUE(runState.remove(ResultKind::Reconstructions, world.reconstructionDirectory));
    tab->refresh();  // the edit's change, while the removal runs (or once it has deleted the file)
    EXPECT_FALSE(viewer()->image());
    if (log.contains("has been deleted")) EXPECT_FALSE(fs::exists(file));
    ASSERT_TRUE(done.wait(kvr::test::kPatientMs));
    EXPECT_EQ(fs::exists(file), !c.recorded);
    const auto records = log.records();
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                            [&](const auto& r) { return r.message == "The reconstruction shown has been deleted: " + file; }),
              c.recorded ? 1 : 0);
    EXPECT_EQ(log.contains("The reconstruction shown was kept: " + file), !c.recorded);
    if (c.recorded) {
      EXPECT_EQ(viewer()->message(), "The reconstruction shown has been deleted:\nrec_16x16x16.raw");
      EXPECT_TRUE(listed().isEmpty());
    } else {
      EXPECT_EQ(selected(), "Volume");
      ASSERT_TRUE(viewer()->image());
      EXPECT_EQ(viewer()->image()->rowPtr<float>(0, 0)[1], volume[8 * 256 + 1]) << "its middle slice";
    }
  }
}

// Results another program writes or deletes: a new one joins the list while
// the volume on show stays at its slice; the volume deleted says so.
TEST_F(ReconstructionTab, TheListFollowsResultsWrittenOrDeletedFromOutside) {
  std::vector<float> volume(16 * 16 * 16);
  for (int z = 0; z < 16; ++z) std::fill_n(volume.begin() + z * 256, 256, float(z));
  writeRaw("rec_16x16x16.raw", volume);
  tab->refresh();
  ASSERT_EQ(selected(), "Volume");
  EXPECT_EQ(viewer()->image()->rowPtr<float>(0, 0)[0], 8.0f) << "the middle slice";
  part<QSlider>("volumeSliceIdSlider")->setValue(5);
  ASSERT_EQ(viewer()->image()->rowPtr<float>(0, 0)[0], 5.0f);

  writeRaw("slice_7_16x16x1.raw", std::vector<float>(256, 1.0f));
  tab->followFolders();
  EXPECT_EQ(listed(), (QStringList{"Slice 7", "Volume"}));
  EXPECT_EQ(selected(), "Volume");
  EXPECT_EQ(part<QSlider>("volumeSliceIdSlider")->value(), 5);
  EXPECT_EQ(viewer()->image()->rowPtr<float>(0, 0)[0], 5.0f);

  fs::remove(result("rec_16x16x16.raw"));
  tab->followFolders();
  EXPECT_FALSE(viewer()->image());
  EXPECT_EQ(viewer()->message(), "The reconstruction shown has been deleted:\nrec_16x16x16.raw");
  EXPECT_EQ(listed(), QStringList{"Slice 7"});
}

// Typing a Min beyond the Max collapses the window onto the Max: the slice
// takes that window, a threshold, as the fields show it.
TEST_F(ReconstructionTab, TheSliceTakesTheContrastTheFieldsShow) {
  writeRaw("rec_16x16x16.raw", std::vector<float>(16 * 16 * 16, 2.0f));
  tab->refresh();
  tab->showImage("Volume", 0);
  HistogramWidget* histogram = part<HistogramWidget>("histogramWidget");
  histogram->setContrastLines(1.0, 3.0);
  histogram->lowValueSpinBox()->setValue(5.0);
  EXPECT_EQ(histogram->lowLine(), 3.0);
  EXPECT_EQ(viewer()->colorMap->dataRange().lower, 3.0);
  EXPECT_GT(viewer()->colorMap->dataRange().upper, 3.0);
  EXPECT_LT(viewer()->colorMap->dataRange().upper, 3.001);
}

// Starts that cannot run say why, start nothing and end with one finished().
TEST_F(ReconstructionTab, RefusedStartsSayWhyAndEndAtOnce) {
  const fs::path images(world.projectionsDirectory), backup(project.file("backup"));
  fs::create_directories(backup);
  // The series as an earlier version left it, without its record: each
  // missing kind is said by its names (a recorded series is said whole or not).
  fs::remove(images / "series.key");
  for (const fs::directory_entry& e : fs::directory_iterator(images)) fs::copy_file(e.path(), backup / e.path().filename());
  const auto restore = [&] {
    fs::remove_all(images);
    fs::create_directories(images);
    for (const fs::directory_entry& e : fs::directory_iterator(backup)) fs::copy_file(e.path(), images / e.path().filename());
  };
  const QString noReference = "No reference images found. Please check in general settings that you simulated more "
                              "than zero reference images.";
  const struct {
    const char* name;
    std::function<void()> change;
    QString text;
  } cases[] = {
      {"only .edf images",
       [&] {
         fs::remove_all(images);
         fs::create_directories(images);
         for (const char* name : {"proj_0000.edf", "ref_0000.edf", "dark_0000.edf"})
           kvr::test::writeFile((images / name).string(), "");
       },
       noReference},
      {"no dark image",
       [&] {
         fs::remove(images / "dark_0000.tif");
         fs::remove(images / "dark_0001.tif");
       },
       "No dark images found. Please check in general settings that you simulated more than zero dark images."},
      {"a projection missing", [&] { fs::remove(images / "proj_0003.tif"); },
       "15 projection images were found in the projections folder, but the set-up has 16 projections. Please run "
       "the simulation again in the Projections tab."},
      {"no projection",
       [&] {
         for (int i = 0; i < 16; ++i) fs::remove(images / QString("proj_%1.tif").arg(i, 4, 10, QChar('0')).toStdString());
       },
       "0 projection images were found in the projections folder, but the set-up has 16 projections. Please run "
       "the simulation again in the Projections tab."},
      {"no projections folder", [&] { fs::remove_all(images); },
       "Projections not found, please process projections before use"},
      {"voxel size zero", [&] { world.voxelSize_y = 0.0f; },
       "The reconstructed volume needs at least one voxel in each direction and voxel sizes above zero. Please "
       "check the reconstruction settings."},
      {"no voxel across", [&] { world.volumeSize_x = 0; },
       "The reconstructed volume needs at least one voxel in each direction and voxel sizes above zero. Please "
       "check the reconstruction settings."},
  };
  const World original = world;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world = original;
    restore();
    c.change();
    finished->clear();
    kvr::test::FakeDialogs fake;
    fake.answerMessageBox(QMessageBox::Ok, "Reconstruction not started");
    askVolume();
    // Once the folder has been read again, off the window's thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fake.asked().empty(); }, kvr::test::kPatientMs));
    ASSERT_EQ(fake.asked().size(), 1u);
    EXPECT_EQ(fake.asked()[0].text, c.text);
    EXPECT_EQ(fake.asked()[0].messageBox.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_FALSE(tab->isRunning());
    EXPECT_EQ(processing->count(), 0);
    EXPECT_EQ(finished->count(), 1);
    EXPECT_EQ(panelPage(), 0);
    EXPECT_NE(page(), 1);
  }
}

// A volume of the merged images: once the Monte Carlo settings shown are not
// those their scatter was computed with (photons, scatter orders), the label
// says so, as it says a series of another set-up; back to those settings, it
// says the series alone again.
TEST_F(ReconstructionTab, AVolumeOfMergedImagesNamesTheMonteCarloSettingsTheyWereMadeWith) {
  world.scatterSimulationEnabled = true;
  runs::test::fakeMerge(world, 0.5f);
  tab->followFolders();
  ASSERT_TRUE(recontab::test::waitForListing(*tab, world));
  button("startVolumeReconstructionButton")->click();
  ASSERT_TRUE(runEnded());
  const QString series = QString("Reconstructed from: Projections with scatter (%1 merged images)").arg(world.n);
  EXPECT_TRUE(labelSays(series));
  const World made = world;
  for (const auto& edit : std::vector<std::function<void(World&)>>{[](World& w) { w.Nparticles *= 2; },
                                                                   [](World& w) { w.maxScatter = 1; }}) {
    edit(world);
    tab->followFolders();
    EXPECT_TRUE(labelSays(series + ", the scatter computed with other Monte Carlo settings than the ones shown"));
    world = made;
    tab->followFolders();
    EXPECT_TRUE(labelSays(series));
  }
}

// The series computed from another set-up than the pages show (the pages
// edited and not saved while the console program rendered the saved file).
// A difference in what the reconstruction reads refuses the start before the
// project is saved, naming it, and deletes nothing; a difference in the
// sample alone, or in the source without the phase retrieval, reconstructs,
// and the result names its series once.
TEST_F(ReconstructionTab, OverASeriesOfAnotherSetUpOnlyWhatTheReconstructionReadsRefuses) {
  ProjectionFileState files;
  tab->setProjectionFiles(&files);
  files.present(world);
  ASSERT_TRUE(QTest::qWaitFor([&] { return files.listingFor(world) != nullptr; }, kvr::test::kPatientMs));
  const QString geometry = QString("The projections in %1 were computed from another set-up than the one shown, which "
                                   "differs in the geometry or the detector (distances, angles, detector size or "
                                   "pixel size). Undo your last change (Ctrl+Z) to reconstruct them, or run the "
                                   "simulation again in the Projections tab.")
                               .arg(QString::fromStdString(world.projectionsDirectory));
  const QString beam = QString("The projections in %1 were computed from another set-up than the one shown, which "
                               "differs in the source, the filters or the detector, whose mean energy the phase "
                               "retrieval reads. Undo your last change (Ctrl+Z) to reconstruct them, or run the "
                               "simulation again in the Projections tab.")
                           .arg(QString::fromStdString(world.projectionsDirectory));
  const QString series = "Reconstructed from: Projections without scatter";
  const QString ofAnother = series + ", computed from another set-up than the one shown";
  const struct {
    const char* name;
    std::function<void(World&)> edit;
    QString refusal;  // empty: it reconstructs, labelled so
    QString label;
  } cases[] = {
      {"AnotherDistance", [](World& w) { w.d1 *= 1.5; }, geometry, {}},
      {"AnotherPixelSize", [](World& w) { w.detector.screen.pixelSize_X *= 2; }, geometry, {}},
      {"AnotherEnergyWithThePhaseRetrieval",
       [](World& w) {
         w.source.energy *= 1.5;
         w.doPaganin = true;
       },
       beam, {}},
      {"AnotherEnergy", [](World& w) { w.source.energy *= 1.5; }, {}, ofAnother},
      {"AnotherDensity", [](World& w) { w.sampleComponents[0].objectSample.density = 1200; }, {}, ofAnother},
      {"AnotherName", [](World& w) { w.sampleComponents[0].name = "ball"; }, {}, series},
  };
  QSignalSpy saves(WorldAccessor::instance(), &WorldAccessor::onSaveProject);
  const World original = world;
  // The pages were edited: an undo brings the series' set-up back.
  document::ProjectHistory history = document::test::historyOf({original});
  history.editPending = true;
  tab->setHistory(&history);
  int runs = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world = original;
    c.edit(world);
    saves.clear();
    finished->clear();
    kvr::test::FakeDialogs fake;
    if (!c.refusal.isEmpty()) fake.answerMessageBox(QMessageBox::Ok, "Reconstruction not started");
    askVolume();
    if (c.refusal.isEmpty()) {
      ++runs;
      ASSERT_TRUE(runEnded());
      EXPECT_TRUE(fake.asked().empty()) << fake.askedTitles().join(", ").toStdString();
      EXPECT_EQ(saves.count(), 1);
      EXPECT_EQ(part<QLabel>("resultSeriesLabel")->text(), c.label);
    } else {
      // The set-up's digest that tells the difference is taken off the window's thread.
      ASSERT_TRUE(QTest::qWaitFor([&] { return !fake.asked().empty(); }, kvr::test::kPatientMs));
      ASSERT_EQ(fake.asked().size(), 1u);
      EXPECT_EQ(fake.asked()[0].text, c.refusal);
      EXPECT_EQ(saves.count(), 0) << "refused before the save";
      EXPECT_FALSE(tab->isRunning());
      EXPECT_EQ(finished->count(), 1);
    }
    EXPECT_EQ(runs::seriesCheck(world.projectionsDirectory, world).kind, SeriesState::Kind::Whole)
        << "the series stays whole";
  }
  EXPECT_EQ(runs, 3);
}

// Over a series of another set-up, the refusal names the undos or the redos
// that bring the series' set-up back, the nearest state of the whole
// history, and asks for none when no state holds it: a project opened as it
// differs from its series (the file edited, another file rendered into the
// folder) has no change of the user's to undo.
TEST_F(ReconstructionTab, ARefusalNamesTheStepsThatBringTheSeriesSetUpBack) {
  ProjectionFileState files;
  tab->setProjectionFiles(&files);
  files.present(world);
  ASSERT_TRUE(QTest::qWaitFor([&] { return files.listingFor(world) != nullptr; }, kvr::test::kPatientMs));
  const World series = world;
  world.d1 *= 1.5;
  const World opened = world;
  World other = world;
  other.d1 *= 1.5;
  const QString folder = QString::fromStdString(world.projectionsDirectory);
  const QString differs = "the geometry or the detector (distances, angles, detector size or pixel size)";
  const auto stepping = [&](const QString& steps) {
    return QString("The projections in %1 were computed from another set-up than the one shown, which differs in "
                   "%2. %3 to reconstruct them, or run the simulation again in the Projections tab.")
        .arg(folder, differs, steps);
  };
  const QString undo = stepping("Undo your last change (Ctrl+Z)");
  const QString rerun = QString("The projections in %1 were computed from another set-up than the one shown, which "
                                "differs in %2, and no undo or redo brings it back. Run the simulation again in the "
                                "Projections tab to reconstruct this set-up.")
                            .arg(folder, differs);
  const struct {
    const char* name;
    std::vector<World> states;
    std::int64_t index;  // -1: the last
    bool editPending;
    QString refusal;
  } cases[] = {
      {"edited since the series' set-up", {series, opened}, -1, false, undo},
      {"edited twice since", {series, other, opened}, -1, false, stepping("Undo your last 2 changes (Ctrl+Z 2 times)")},
      {"an edit within its pause", {series}, -1, true, undo},
      {"an edit within its pause over two", {series, other}, -1, true,
       stepping("Undo your last 2 changes (Ctrl+Z 2 times)")},
      {"undone from the series' set-up", {opened, series}, 0, false, stepping("Redo 1 change (Ctrl+Y)")},
      {"undone twice", {opened, other, series}, 0, false, stepping("Redo 2 changes (Ctrl+Y 2 times)")},
      {"nearer by redo than by undo", {series, other, other, opened, series}, 3, false,
       stepping("Redo 1 change (Ctrl+Y)")},
      {"redo ended by an edit within its pause", {opened, series}, 0, true, rerun},
      {"opened so", {opened}, -1, false, rerun},
      {"no history", {}, -1, false, rerun},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    document::ProjectHistory history = document::test::historyOf(c.states);
    if (c.index >= 0) history.index = c.index;
    history.editPending = c.editPending;
    tab->setHistory(&history);
    kvr::test::FakeDialogs fake;
    fake.answerMessageBox(QMessageBox::Ok, "Reconstruction not started");
    askVolume();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fake.asked().empty(); }, kvr::test::kPatientMs));
    ASSERT_EQ(fake.asked().size(), 1u);
    EXPECT_EQ(fake.asked()[0].text, c.refusal);
  }

  // A state an undo brings back whose digests are still being taken: the
  // press waits for them, and then names the undo.
  std::promise<setup::SetUpDigests> digesting;
  document::ProjectHistory history = document::test::historyOf({series, opened});
  history.states.front().digests = digesting.get_future().share();
  tab->setHistory(&history);
  kvr::test::FakeDialogs fake;
  fake.answerMessageBox(QMessageBox::Ok, "Reconstruction not started");
  askVolume();
  kvr::test::deliverPostedEvents();
  EXPECT_TRUE(fake.asked().empty()) << "said before the state's digests were there";
  digesting.set_value(setup::digestsOf(series));
  files.digestsTaken();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fake.asked().empty(); }, kvr::test::kPatientMs));
  ASSERT_EQ(fake.asked().size(), 1u);
  EXPECT_EQ(fake.asked()[0].text, undo);
}

TEST_F(ReconstructionTab, OutputFolderThatCannotBeMadeIsReportedAndLogged) {
  kvr::log::CaptureSink log;
  kvr::test::writeFile(project.file("file"), "");
  world.reconstructionDirectory = project.file("file/rec");
  kvr::test::FakeDialogs fake;
  fake.answerMessageBox(QMessageBox::Ok, "Reconstruction not started");
  button("startVolumeReconstructionButton")->click();
  ASSERT_EQ(fake.asked().size(), 1u);
  const std::string said = "Failed to create reconstruction directory " + world.reconstructionDirectory +
                           ": Not a directory (a file stands where one of its folders should be); move the file, or "
                           "choose another folder";
  EXPECT_EQ(fake.asked()[0].text, QString::fromStdString(said));
  // Logged once, with the folder and why.
  const auto records = log.records();
  EXPECT_EQ(std::count_if(records.begin(), records.end(),
                          [](const kvr::log::CaptureSink::Record& r) {
                            return r.message.find("Failed to create reconstruction directory") != std::string::npos;
                          }),
            1);
  EXPECT_TRUE(log.contains(said));
  EXPECT_EQ(finished->count(), 1);
  EXPECT_FALSE(tab->isRunning());
}

// An engine that fails during the run: its message in a box, the tab idle again.
TEST_F(ReconstructionTab, FailedRunIsReportedAndEndsTheRun) {
  kvr::log::CaptureSink log;
  // Without its series record (as an earlier version wrote it) the folder is
  // taken by its names, and the engine meets the broken image.
  fs::remove(fs::path(world.projectionsDirectory) / "series.key");
  fs::remove(fs::path(world.projectionsDirectory) / "proj_0000.tif");
  kvr::test::writeFile(world.projectionsDirectory + "/proj_0000.tif", "not an image");
  kvr::test::FakeDialogs fake;
  fake.turnEventLoopBeforeAnswering().answerMessageBox(QMessageBox::Ok, "Reconstruction error");
  button("startVolumeReconstructionButton")->click();
  ASSERT_TRUE(runEnded());
  EXPECT_EQ(finished->count(), 2);
  ASSERT_EQ(fake.asked().size(), 1u);
  EXPECT_TRUE(fake.asked()[0].text.startsWith("Error while computing the reconstruction:\n")) << fake.asked()[0].text.toStdString();
  EXPECT_TRUE(fake.asked()[0].text.contains("proj_0000.tif")) << fake.asked()[0].text.toStdString();
  // The failure is logged once: where it was thrown, or else by the tab.
  const std::string message =
      fake.asked()[0].text.mid(QString("Error while computing the reconstruction:\n").size()).toStdString();
  EXPECT_EQ(kvr::test::errorLinesSaying(log, message, "Error while computing reconstruction : "), 1) << message;
  EXPECT_EQ(panelPage(), 0);
}

// A file of the user's at the volume's name before the run, no record
// beside it: the run asks before it writes, naming the file by its end and
// its folder. No keeps every byte and ends the run as stopped, without a
// record; Yes writes the volume over it, with its record.
TEST_F(ReconstructionTab, AUsersFileAtTheVolumesNameIsAskedAboutAndReplacedOnlyOnYes) {
  writeRaw("rec_16x16x16.raw", std::vector<float>(16 * 16 * 16, 7.0f));
  const std::string volume = result("rec_16x16x16.raw");
  const std::string users = kvr::test::readFile(volume);
  const struct {
    QMessageBox::StandardButton answer;
    bool kept;
  } cases[] = {{QMessageBox::No, true}, {QMessageBox::Yes, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kept ? "No" : "Yes");
    finished->clear();
    kvr::test::FakeDialogs fake;
    fake.answerMessageBox(c.answer, "Replace files at the reconstruction's names?");
    button("startVolumeReconstructionButton")->click();
    ASSERT_TRUE(runEnded());
    ASSERT_EQ(fake.asked().size(), 1u);
    const QString text = fake.asked()[0].text;
    EXPECT_TRUE(text.contains("1 file(s) in " + QString::fromStdString(world.reconstructionDirectory) +
                              " (rec_16x16x16.raw)"))
        << text.toStdString();
    EXPECT_EQ(kvr::test::readFile(volume) == users, c.kept);
    EXPECT_EQ(fs::exists(kvr::recordPathOf(volume)), !c.kept);
  }
}

TEST_F(ReconstructionTab, ResultsOfTheCurrentSizeAreListedInByteOrder) {
  world.volumeSize_x = world.volumeSize_y = 64;
  world.volumeSize_z = 32;
  for (const char* name : {"rec_64x64x32.raw", "rec_64x64x32.tif", "slice_5_64x64x1.raw", "slice_12_64x64x1.raw",
                           "slice_5_64x64x2.raw", "slice_1.raw", "notes.txt"})
    writeRaw(name, {});
  tab->refresh();
  EXPECT_EQ(listed(), (QStringList{"Slice 12", "Slice 5", "Volume"}));
  world.volumeSize_x = 128;
  tab->refresh();
  EXPECT_TRUE(listed().isEmpty());
  fs::remove_all(world.reconstructionDirectory);
  tab->refresh();
  EXPECT_TRUE(listed().isEmpty());
  EXPECT_EQ(page(), 0);
}

// A folder of many other files is listed off the window's thread: the list
// is empty and the blank page says so meanwhile, then the results come; with
// none of the current size the blank page says which.
TEST_F(ReconstructionTab, ALargeFolderIsListedOffTheWindowsThreadAndTheBlankPageSaysWhy) {
  world.volumeSize_x = world.volumeSize_y = 64;
  world.volumeSize_z = 32;
  for (const char* name : {"slice_5_64x64x1.raw", "notes.txt", "photo.tif", "other.raw"}) writeRaw(name, {});
  tab->setEntriesListedAtOnce(2);
  auto* blank = part<QLabel>("blankPageLabel");
  tab->refresh();
  EXPECT_TRUE(listed().isEmpty()) << "not read on this thread";
  EXPECT_TRUE(blank->text().startsWith("Listing the reconstructions in")) << blank->text().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed() == QStringList{"Slice 5"}; }, kvr::test::kPatientMs));
  EXPECT_EQ(selected(), "Slice 5");

  world.volumeSize_x = 128;
  tab->setEntriesListedAtOnce(100);
  tab->refresh();
  EXPECT_TRUE(listed().isEmpty());
  EXPECT_EQ(page(), 0);
  EXPECT_EQ(blank->text(), "No reconstruction of a 128 x 64 x 32 voxel volume in " +
                               QString::fromStdString(world.reconstructionDirectory) + ".");
}

// A volume listed when the folders are looked at again, before any refresh
// gave the slice selector the new volume's count (a project opened with a
// shorter volume than the one before): it opens at its own middle slice, and
// no slice beyond it is asked for.
TEST_F(ReconstructionTab, AVolumeListedBeforeARefreshOpensAtItsOwnMiddleSlice) {
  tab->refresh();  // the selector counts the fixture's 16 slices
  world.volumeSize_z = 4;
  std::vector<float> volume;
  for (int z = 0; z < 4; ++z) volume.insert(volume.end(), std::size_t(world.volumeSize_x) * world.volumeSize_y, float(z));
  writeRaw("rec_16x16x4.raw", volume);
  kvr::log::CaptureSink log;
  tab->followFolders();
  ASSERT_TRUE(QTest::qWaitFor([&] { return selected() == "Volume"; }, kvr::test::kPatientMs));
  ASSERT_TRUE(viewer()->image());
  EXPECT_EQ(static_cast<const MemoryImage&>(*viewer()->image()).rowPtr<float>(0)[0], 2.0f);
  EXPECT_EQ(part<QSlider>("volumeSliceIdSlider")->maximum(), 3);
  EXPECT_EQ(part<QSlider>("volumeSliceIdSlider")->value(), 2);
  for (const auto& record : log.records())
    EXPECT_LT(record.severity, kvr::log::Severity::error) << record.message;
}

// Slice k of a volume whose voxels hold their slice index.
TEST_F(ReconstructionTab, VolumeSliceIsReadWithTheVoxelSizeAsPixelSize) {
  world.volumeSize_x = 4;
  world.volumeSize_y = 3;
  world.volumeSize_z = 5;
  world.voxelSize_x = 2e-5f;
  world.voxelSize_y = 3e-5f;
  std::vector<float> volume;
  for (int z = 0; z < 5; ++z) volume.insert(volume.end(), 12, float(z));
  writeRaw("rec_4x3x5.raw", volume);
  tab->refresh();
  ASSERT_EQ(selected(), "Volume");
  tab->onVolumeSliceIdChanged(3);
  const MemoryImagePtr image = viewer()->image();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->sizeX, 4u);
  EXPECT_EQ(image->sizeY, 3u);
  EXPECT_EQ(image->sizeZ, 1u);
  EXPECT_EQ(image->pixelSizeX, double(2e-5f));
  EXPECT_EQ(image->pixelSizeY, double(3e-5f));
  const float* pixels = static_cast<const MemoryImage&>(*image).rowPtr<float>(0);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(pixels[i], 3.0f) << i;
  EXPECT_EQ(page(), 2);

  // The values are attenuation coefficients: the colour scale and the pixel
  // read-out say so with their unit.
  EXPECT_EQ(viewer()->colorScale->axis()->label(), "Attenuation coefficient (1/m)");
  emit viewer()->pixelData(2, 1, 2, 3.0f, 1e-5f, 0.0f);
  EXPECT_EQ(part<QLineEdit>("valueLineEdit")->text(), "3 1/m");
}

// A result listed from its ".tif" alone cannot be read: one failure, one log
// line, and the list is rebuilt without loading it again.
TEST_F(ReconstructionTab, ResultWithoutRawFileFailsOnceWithoutLooping) {
  kvr::log::CaptureSink log;
  writeRaw("rec_16x16x16.tif", {});
  tab->refresh();
  QCoreApplication::processEvents();
  EXPECT_EQ(listed(), QStringList{"Volume"});
  EXPECT_EQ(viewer()->message(), "Failed to load: rec_16x16x16");
  int lines = 0;
  for (const auto& r : log.records()) lines += r.message == "Failed to load rec_16x16x16";
  EXPECT_EQ(lines, 1);
}

// What stands at a result's name and cannot be it (a file of the wrong
// length, a pipe, a link to a device) is not read: the message alone, no log
// line of an error (a run whose log holds one is offered as a failed run).
TEST_F(ReconstructionTab, UnreadableResultLeavesTheMessageAndTheList) {
  const std::string file = result("slice_3_16x16x1.raw");
  const struct {
    const char* name;
    std::function<void()> plant;
  } cases[] = {
      {"a file of the wrong length", [&] { writeRaw("slice_3_16x16x1.raw", std::vector<float>(10, 1.0f)); }},
      {"a named pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
      {"a link to a device", [&] { fs::create_symlink("/dev/zero", file); }},
  };
  fs::create_directories(world.reconstructionDirectory);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file);
    c.plant();
    kvr::log::CaptureSink log;
    tab->refresh();
    EXPECT_EQ(listed(), QStringList{"Slice 3"});
    EXPECT_EQ(viewer()->message(), "Failed to load: slice_3_16x16x1");
    for (const auto& r : log.records()) EXPECT_LT(r.severity, boost::log::trivial::warning) << r.message;
  }
  fs::remove(file);
}

// A new project after one whose volume was on show: its fresh World (one
// voxel of 1 m, no result) shows nothing, lists nothing and logs no error,
// whatever the selector held for the project before.
TEST_F(ReconstructionTab, ANewProjectAfterAShownVolumeShowsAndLogsNothing) {
  std::vector<float> volume(16 * 16 * 16, 1.0f);
  writeRaw("rec_16x16x16.raw", volume);
  tab->refresh();
  ASSERT_EQ(selected(), "Volume");
  ASSERT_TRUE(viewer()->image());
  kvr::log::CaptureSink log;
  const kvr::test::TempDir next;
  world = recontab::test::newProjectWorld(next);
  tab->refresh();
  QCoreApplication::processEvents();
  EXPECT_FALSE(viewer()->image());
  EXPECT_TRUE(listed().isEmpty());
  EXPECT_EQ(page(), recontab::kBlankPage);
  for (const auto& r : log.records()) EXPECT_LT(r.severity, boost::log::trivial::warning) << r.message;
}

TEST_F(ReconstructionTab, RefreshSpansTheSlicesOfTheCurrentDepth) {
  world.volumeSize_z = 1;
  tab->refresh();
  EXPECT_EQ(part<SpinBox>("volumeSliceIdSpinBox")->maximum(), 0.0);
  EXPECT_EQ(part<QSlider>("sliceIdSlider")->maximum(), 0);
  EXPECT_EQ(part<QSlider>("sliceIdSlider")->value(), 0);
  world.volumeSize_z = 9;
  emit tab->doChange();
  EXPECT_EQ(part<SpinBox>("volumeSliceIdSpinBox")->maximum(), 8.0);
  EXPECT_EQ(part<QSlider>("sliceIdSlider")->value(), 4);
}

TEST_F(ReconstructionTab, ContrastTravelsBetweenHistogramAndViewer) {
  HistogramWidget* histogram = part<HistogramWidget>("histogramWidget");
  emit histogram->onContrastChanged(5.0, 2.0);
  EXPECT_EQ(viewer()->colorMap->dataRange().lower, 2.0);
  EXPECT_EQ(viewer()->colorMap->dataRange().upper, 5.0);
  emit viewer()->valueRangeChanged(1.0, 4.0);
  EXPECT_EQ(histogram->lowLine(), 1.0);
  EXPECT_EQ(histogram->highLine(), 4.0);
}

TEST_F(ReconstructionTab, SecondWorldIsRefused) {
  World other;
  EXPECT_THROW(tab->setWorld(&other), std::runtime_error);
}

}  // namespace
