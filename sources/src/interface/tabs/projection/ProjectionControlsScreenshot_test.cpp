// The projection tab's control strip over its status bar, drawn on the X
// server in the program's style: the results page of a run with a contrast
// histogram, and the status bar after a read-out; then the preview page.

#include <QCoreApplication>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "common/testsupport/ChildLockHolder.h"
#include "interface/tabs/projection/ProjectionPanelTestSupport_test.h"
#include "interface/tabs/projection/ProjectionStatusBarWidget.h"
#include "interface/testing/DisplayTest.h"
#include "interface/testing/QtPrinters.h"
#include "interface/testing/Screenshot.h"
#include "interface/viewers/image/HistogramTestSupport_test.h"
#include "runs/SeriesTestSupport_test.h"

namespace {

class ProjectionControlsScreenshot : public kvr::test::DisplayTest {
protected:
  void SetUp() override {
    kvr::test::DisplayTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(kvr::test::useProgramStyleSheet());
    panel::test::loadElements();
    world.setPaths(PELORIX_RESOURCES_DIR, project.path().string());
    world.projectionsDirectory = project.file("projections");
    world.projectLoaded = true;
    world.n = 300;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(panel);
    layout->addWidget(bar);
    window.setWindowTitle("Projection controls");
    window.resize(900, 260);
  }

  kvr::test::TempDir project;
  World world;
  QWidget window;
  ProjectionInfoWidget* panel = new ProjectionInfoWidget(&window);
  ProjectionStatusBarWidget* bar = new ProjectionStatusBarWidget(&window);
};

TEST_F(ProjectionControlsScreenshot, ResultsPageAboveTheStatusBarAfterAReadOut) {
  panel->setWorld(&world);
  ASSERT_TRUE(panel::test::waitForListing(*panel, world));
  panel->showSimulationPage();
  panel->setSimulationAngle(43.2);
  panel->setHistogram(histogramtest::twoPeaks());
  panel->setContrastLines(700, 3300);
  bar->setMeanADU(1234.56, QColor(60, 120, 60), 3.14159, QColor(120, 100, 40), 45678);
  // The mouse reads a pixel out once the bar is on screen.
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QCoreApplication::processEvents();
  bar->setPixelPosition(512, 128, 0.0123f, -0.0457f, 1811.27f);

  EXPECT_TRUE(kvr::test::takeScreenshot(
      window, "projection_controls_results",
      {"Projection selection", "Angle:", "Image Id:", "36", "Radio (ADU)", "1234.6 counts", "3.14 %", "45.68 keV",
       "1811.3 counts", "Value:"}));
  // Table texts are not among the widget texts the helper collects.
  auto* table = bar->findChild<QTableWidget*>("coordinatesTable");
  EXPECT_EQ(table->verticalHeaderItem(1)->text(), "Millimeters");
  EXPECT_EQ(table->item(1, 0)->text(), "12.30");
  EXPECT_EQ(table->item(1, 1)->text(), "-45.70");
  // Wide enough for the texts in the program's style, padding included.
  const QAbstractItemView* view = table;
  for (int c = 0; c < 2; ++c) EXPECT_GE(table->columnWidth(c), view->sizeHintForColumn(c)) << c;
}

TEST_F(ProjectionControlsScreenshot, PreviewPageWithItsOptions) {
  world.previewAngle = 37.5f;
  world.renderMode = World::attenuation;
  panel->setWorld(&world);
  ASSERT_TRUE(panel::test::waitForListing(*panel, world));
  EXPECT_TRUE(kvr::test::takeScreenshot(window, "projection_controls_preview",
                                        {"Preview options", "Auto\nrefresh:", "Attenuation", "37.5", "Radio (ADU)"}));
}

}  // namespace

namespace {

// A folder of two runs under the names of one series: the results page with
// what the folder holds under it.
TEST_F(ProjectionControlsScreenshot, AFolderOfTwoRunsSaysWhatItHolds) {
  world.n = 4;
  world.Nrefs = world.Ndarks = 1;
  world.width = world.height = 8;
  World earlier = world;
  earlier.source.voltage = 60000;
  runs::test::fakeRun(earlier, world.projectionsDirectory, 1.0f, runs::SeriesEnd::Whole);
  World later = world;
  later.source.voltage = 80000;
  runs::test::fakeRun(later, world.projectionsDirectory, 2.0f, runs::SeriesEnd::Interrupted, 3);
  panel->setWorld(&world);
  ASSERT_TRUE(panel::test::waitForListing(*panel, world));
  EXPECT_TRUE(kvr::test::takeScreenshot(window, "projection_controls_two_runs",
                                        {"Projection selection", "The projections folder holds no whole series"}));
}

// Merged images whose scatter was computed with other Monte Carlo settings
// than those shown: the projection choice and the line under it say so.
TEST_F(ProjectionControlsScreenshot, MergedImagesOfOtherMonteCarloSettingsSaySo) {
  world.n = 4;
  world.Nrefs = world.Ndarks = 1;
  world.width = world.height = 8;
  world.scatterSimulationEnabled = true;
  runs::test::fakeRun(world, world.projectionsDirectory, 1.0f, runs::SeriesEnd::Whole);
  runs::test::fakeMerge(world, 0.5f);
  world.Nparticles *= 2;
  panel->setWorld(&world);
  ASSERT_TRUE(panel::test::waitForListing(*panel, world));
  EXPECT_TRUE(kvr::test::takeScreenshot(
      window, "projection_controls_other_monte_carlo",
      {"Projection selection: with scatter, of other Monte Carlo settings",
       "The scatter merged into these projections was computed with other Monte Carlo settings than the ones "
       "shown."}));
}

// Another program writing the folder: its progress on the running page.
TEST_F(ProjectionControlsScreenshot, AnotherProgramsRunShowsItsProgress) {
  world.n = 4;
  world.Nrefs = world.Ndarks = 1;
  world.width = world.height = 8;
  runs::SeriesRecorder record(world, world.projectionsDirectory, "Pelorix_cmd");
  runs::test::fakeRun(world, world.projectionsDirectory, 1.0f, runs::SeriesEnd::Whole, 1, false);
  record.written(world.projectionsDirectory + "/proj_0000.tif");
  const kvr::test::ChildLockHolder holder(world.projectionsDirectory);
  panel->setWorld(&world);
  ASSERT_TRUE(panel::test::waitForListing(*panel, world));
  EXPECT_TRUE(kvr::test::takeScreenshot(window, "projection_controls_outside_run",
                                        {"Another program writes the projections"}));
}

}  // namespace
