// The projection tab with the preview of a sphere and the set-up figures,
// drawn on the X server in the program's style.

#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "interface/document/HeldRemoval_test.h"
#include "interface/tabs/projection/ProjectionTabTestSupport_test.h"
#include "interface/testing/DisplayTest.h"
#include "interface/testing/Screenshot.h"
#include "runs/SetupFigures.h"

namespace {

class ProjectionTabScreenshot : public kvr::test::DisplayTest {
protected:
  kvr::test::TempDir project;
};

TEST_F(ProjectionTabScreenshot, PreviewOfASphereWithItsFigures) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  World world = projectiontab::test::sphereProject(project);
  world.detector.screen.maxCount = 1e6;
  ProjectionWidget tab;
  tab.setWorld(&world);
  tab.setWindowTitle("Projections");
  tab.resize(900, 700);
  QSignalSpy figures(&tab, &ProjectionWidget::ADUChanged);
  QSignalSpy shown(&tab, &ProjectionWidget::newProjection);
  tab.loadWorld();
  // The figures the project document makes of the set-up.
  const Spectrum spectrum = runs::setupSpectrum(world);
  tab.onDataLoaded(1, spectrum, runs::setupNoise(world, spectrum));
  tab.makePreview();
  ASSERT_TRUE(QTest::qWaitFor([&] { return figures.count() == 1 && shown.count() == 1; }, kvr::test::kPatientMs));
  // A hidden tab keeps the image read until it shows, then plots it, and
  // its histogram is computed off the window's thread.
  tab.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tab.viewer()->image() && !tab.viewer()->runningHistogramThread(); },
                              kvr::test::kPatientMs));
  kvr::test::deliverPostedEvents();

  EXPECT_TRUE(kvr::test::takeScreenshot(tab, "projection_tab", {"Radio (ADU)"}));
  const QImage picture = tab.viewer()->grab().toImage();
  EXPECT_FALSE(kvr::test::isUniform(picture));
}

// The run's page while the results of the earlier run are deleted: the step,
// its progress and Stop.
TEST_F(ProjectionTabScreenshot, TheCleanUpBeforeARun) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  World world = projectiontab::test::sphereProject(project);
  RunState runState;
  document::test::HeldRemoval held;
  runState.setListedRemoval(held.listedRemoval());
  ProjectionWidget tab;
  tab.setWorld(&world);
  tab.setRunState(&runState);
  tab.setWindowTitle("Projections");
  tab.resize(900, 700);
  tab.loadWorld();
  boost::filesystem::create_directories(world.projectionsDirectory);
  kvr::test::writeFile(world.projectionsDirectory + "/proj_0000.tif", "old");
  kvr::test::FakeDialogs dialogs;
  dialogs.answerMessageBox(QMessageBox::Yes, "Replace the files of the earlier run?");
  tab.runSimulation();
  ASSERT_TRUE(QTest::qWaitFor([&] { return held.started() == 1; }, kvr::test::kPatientMs));
  // The held removal's report of its progress reaches the page.
  auto* bar = tab.findChild<QProgressBar*>("simulationProgressionBar");
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == 50; }, kvr::test::kPatientMs)) << bar->value();
  EXPECT_TRUE(kvr::test::takeScreenshot(tab, "projection_tab_clean_up", {"Removing the previous results", "50%"}));
  tab.cancelAll();
  held.release();
  QSignalSpy done(&runState, &RunState::removalsDone);
  EXPECT_TRUE(done.wait(kvr::test::kPatientMs));
}

}  // namespace
