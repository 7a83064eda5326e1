// The projection tab with the preview of a sphere and the set-up figures,
// drawn on the X server in the program's style.

#include <QTest>

#include <gtest/gtest.h>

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
  ASSERT_TRUE(QTest::qWaitFor([&] { return figures.count() == 1 && shown.count() == 1; }, 20000));

  EXPECT_TRUE(kvr::test::takeScreenshot(tab, "projection_tab", {"Radio (ADU)"}));
  const QImage picture = tab.viewer()->grab().toImage();
  EXPECT_FALSE(kvr::test::isUniform(picture));
}

}  // namespace
