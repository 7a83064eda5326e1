// The reconstruction tab after a volume run of a water sphere, its middle
// slice in the viewer, drawn on the X server in the program's style.

#include <QLabel>
#include <QPushButton>
#include <QSemaphore>
#include <QSlider>
#include <QTest>
#include <QTranslator>

#include <boost/filesystem/operations.hpp>

#include <condition_variable>
#include <fstream>
#include <limits>
#include <numeric>
#include <mutex>
#include <utility>

#include "interface/tabs/reconstruction/ReconstructionTabTestSupport_test.h"
#include "interface/testing/DisplayTest.h"
#include "interface/testing/QtPrinters.h"
#include "interface/testing/Screenshot.h"
#include "interface/viewers/image/HistogramWidget.h"
#include "interface/viewers/image/ImageViewer.h"
#include "interface/viewers/image/SaturationColorMap.h"
#include "interface/workers/ReconstructionWorker.h"
#include "world/ResultFiles.h"

namespace {

using ReconstructionTabScreenshot = kvr::test::DisplayTest;

// The tab over a rendered project, titled, at the form's size.
struct TabOverAProject {
  TabOverAProject(const char* title, int size = 16, int projections = 16)
      : world(recontab::test::renderedWorld(project, size, projections)) {
    tab.setWorld(&world);
    tab.setWindowTitle(title);
    tab.resize(1018, 594);
    tab.refresh();
  }
  kvr::test::TempDir project;
  World world;
  ReconstructionWidget tab;
};

TEST_F(ReconstructionTabScreenshot, MiddleSliceOfAReconstructedSphere) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  TabOverAProject shown("Reconstruction tab", 64, 90);
  auto& [project, world, tab] = shown;
  tab.startReconstruction(-1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tab.isRunning(); }, kvr::test::kPatientMs));

  tab.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
  tab.findChild<QSlider*>("volumeSliceIdSlider")->setValue(world.volumeSize_z / 2);
  ImageViewer* viewer = tab.findChild<ImageViewer*>("sliceViewerWidget");
  ASSERT_TRUE(viewer->image());
  // The histogram of the shown slice, computed off the window's thread, reaches the panel.
  auto* histogram = tab.findChild<HistogramWidget*>("histogramWidget");
  ASSERT_NE(histogram, nullptr);
  kvr::test::deliverPostedEvents();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !viewer->runningHistogramThread() && !histogram->histogram().first.empty(); },
      kvr::test::kPatientMs));
  kvr::test::deliverPostedEvents();
  EXPECT_FALSE(kvr::test::isUniform(viewer->grab().toImage()));
  // The pointer over the sphere's centre: the read-out gives the value with its unit.
  const int centre = world.volumeSize_x / 2;
  emit viewer->pixelData(2, centre, centre, viewer->colorMap->data()->cell(centre, centre), 0.0f, 0.0f);
  EXPECT_EQ(viewer->colorScale->axis()->label(), "Attenuation coefficient (1/m)");
  EXPECT_TRUE(kvr::test::takeScreenshot(tab, "reconstruction_tab",
                                        {"Volume", "Slice id:", "Single slice reconstruction", " 1/m"}));
}

// A volume whose slices hold NaN and infinite voxels beside finite ones (a
// column of NaN, a block of +inf, a block of -inf over a ramp): the
// infinities take the gradient's ends, NaN is not drawn, and the histogram
// counts every finite voxel, the largest too.
TEST_F(ReconstructionTabScreenshot, AVolumeHoldingNaNAndInfinities) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  TabOverAProject shown("Reconstruction tab, a volume with NaN and infinite voxels");
  auto& [project, world, tab] = shown;
  const int x = world.volumeSize_x, y = world.volumeSize_y, z = world.volumeSize_z;
  std::vector<float> voxels(std::size_t(x) * y * z);
  int finite = 0;
  for (int k = 0; k < z; ++k)
    for (int j = 0; j < y; ++j)
      for (int i = 0; i < x; ++i) {
        float v = float(i + j);
        if (i == 2) v = std::numeric_limits<float>::quiet_NaN();
        else if (i >= x - 4 && j < y / 2) v = std::numeric_limits<float>::infinity();
        else if (i >= x - 4) v = -std::numeric_limits<float>::infinity();
        else if (k == z / 2) ++finite;
        voxels[(std::size_t(k) * y + j) * x + i] = v;
      }
  boost::filesystem::create_directories(world.reconstructionDirectory);
  const std::string file = world.reconstructionDirectory + "/rec_" + std::to_string(x) + "x" + std::to_string(y) +
                           "x" + std::to_string(z) + ".raw";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(voxels.data()), std::streamsize(voxels.size() * sizeof(float)));
  tab.refresh();
  tab.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
  ImageViewer* viewer = tab.findChild<ImageViewer*>("sliceViewerWidget");
  ASSERT_TRUE(viewer->image());
  auto* histogram = tab.findChild<HistogramWidget*>("histogramWidget");
  kvr::test::deliverPostedEvents();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !viewer->runningHistogramThread() && !histogram->histogram().first.empty(); },
      kvr::test::kPatientMs));
  const std::vector<long long>& counts = histogram->histogram().second;
  EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0LL), finite);
  EXPECT_EQ(counts.back(), 1) << "the largest finite voxel, on the top edge";
  EXPECT_FALSE(kvr::test::isUniform(viewer->grab().toImage()));
  EXPECT_TRUE(kvr::test::takeScreenshot(tab, "reconstruction_tab_non_finite", {"Volume"}));
}

// New project after a project whose volume was on show: the tab shows no
// volume, lists none and says there is none of the new project's size.
TEST_F(ReconstructionTabScreenshot, AfterNewProject) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  TabOverAProject shown("Reconstruction tab after New project");
  auto& [project, world, tab] = shown;
  tab.startReconstruction(-1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tab.isRunning(); }, kvr::test::kPatientMs));
  tab.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
  ImageViewer* viewer = tab.findChild<ImageViewer*>("sliceViewerWidget");
  ASSERT_TRUE(viewer->image());
  const kvr::test::TempDir next;
  world = recontab::test::newProjectWorld(next);
  tab.refresh();
  kvr::test::deliverPostedEvents();
  EXPECT_FALSE(viewer->image());
  EXPECT_TRUE(kvr::test::takeScreenshot(tab, "reconstruction_tab_new_project", {"No reconstruction of a 1 x 1 x 1"}));
}

// An image no record lists copied in beside a whole series: the panel names
// it below the start buttons and says to delete it, not to run again.
TEST_F(ReconstructionTabScreenshot, AnImageNoRecordListsIsNamedInThePanel) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  TabOverAProject shown("Reconstruction tab over an image no record lists");
  auto& [project, world, tab] = shown;
  boost::filesystem::copy_file(world.projectionsDirectory + "/proj_0000.tif",
                               world.projectionsDirectory + "/proj_0500.tif");
  tab.refresh();
  ASSERT_TRUE(recontab::test::waitForListing(tab, world));
  tab.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
  EXPECT_FALSE(tab.findChild<QPushButton*>("startVolumeReconstructionButton")->isEnabled());
  EXPECT_TRUE(kvr::test::takeScreenshot(tab, "reconstruction_tab_unlisted_image",
                                        {"proj_0500.tif", "Delete them, then start the reconstruction again."}));
  // The same advice in French, as long again: it wraps, nothing is cut.
  QTranslator french;
  ASSERT_TRUE(french.load(QStringLiteral(PELORIX_RESOURCES_DIR "/i18n/fr.qm")));
  QCoreApplication::installTranslator(&french);
  tab.refresh();
  QLabel* advice = tab.findChild<QLabel*>("startAdviceLabel");
  ASSERT_NE(advice, nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return advice->text().contains("Supprimez-les"); }, kvr::test::kPatientMs))
      << advice->text().toStdString();
  EXPECT_TRUE(kvr::test::takeScreenshot(tab, "reconstruction_tab_unlisted_image_fr",
                                        {"proj_0500.tif", "Supprimez-les, puis relancez la reconstruction."}));
  QCoreApplication::removeTranslator(&french);
}

// The progress page of a volume run, held as its preprocessing begins, with a
// report of the back-projection put on it: the step's number, its time and its
// share. Every report of the preprocessing, from whichever of the run's
// threads, waits in the gate before it is posted to the page, and the steps
// before it ended (their threads joined) before the first of them: once the
// reports already posted are delivered, the page is the test's alone.
TEST_F(ReconstructionTabScreenshot, ProgressPageWithTheRemainingTime) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  TabOverAProject shown("Reconstruction tab running");
  auto& [project, world, tab] = shown;
  ASSERT_TRUE(recontab::test::waitForListing(tab, world));
  QSemaphore reached;
  std::mutex gateMutex;
  std::condition_variable gateOpened;
  bool open = false, held = false;
  QObject::connect(&tab, &ReconstructionWidget::workerCreated, [&](ReconstructionWorker* worker) {
    // Connected before the tab's own (queued) connection: this runs first,
    // on the reporting thread, for every report.
    QObject::connect(
        worker, &ReconstructionWorker::progress, worker,
        [&](float, float, const QString& step) {
          if (!step.startsWith("Preprocessing radiographs")) return;
          std::unique_lock<std::mutex> lock(gateMutex);
          if (!std::exchange(held, true)) reached.release();
          gateOpened.wait(lock, [&] { return open; });
        },
        Qt::DirectConnection);
  });
  const auto openGate = [&] {
    std::lock_guard<std::mutex> lock(gateMutex);
    open = true;
    gateOpened.notify_all();
  };
  tab.findChild<QPushButton*>("startVolumeReconstructionButton")->click();
  // The start reads the projections folder off the window's thread and goes
  // on from the window's events: they are delivered while the test waits.
  if (!QTest::qWaitFor([&] { return reached.tryAcquire(1); }, kvr::test::kPatientMs)) {
    openGate();
    FAIL() << "the run never reached its preprocessing";
  }
  // The mean images' reports, posted before the hold, reach the page now.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  tab.onReconstructionProgress(0.0f, -1.0f, "Preprocessing radiographs CPU - 2 threads");
  tab.onReconstructionProgress(0.625f, 3725.5f, "Backprojection CPU - 2 threads");
  EXPECT_TRUE(kvr::test::takeScreenshot(tab, "reconstruction_tab_progress",
                                        {"Step 4: Backprojection CPU - 2 threads", "Time remaining in this step:",
                                         "62% of this step"}));
  tab.findChild<QPushButton*>("stopReconstructionButton")->click();
  openGate();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !tab.isRunning(); }, 60000));
}

}  // namespace
