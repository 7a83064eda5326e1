// The main window at the size it first starts at (no saved geometry): every
// tab within reach, and a project's 3-D view framed and legible when the user
// first turns to it.

#include "interface/shell/MainWindowTestSupport.h"

#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "interface/testing/Screenshot.h"
#include "interface/viewers/scene3d/Viewer3DReadout_test.h"

namespace {

using FirstStart = kvr::test::MainWindowTest;

// The bundled example's set-up in outline: a 10 mm water sphere holding a
// 2 mm rod, magnified 3 times onto a 256 x 256 detector of 100 um pixels.
void addExampleSample(World& world) {
  world.d0 = 0.1;
  world.d1 = 0.2;
  world.width = 256;
  world.height = 256;
  world.detector.screen.pixelSize_X = 100e-6;
  world.detector.screen.pixelSize_Y = 100e-6;
  world.detector.lens.directCoupling = true;
  SampleComponent sphere;
  sphere.name = "water";
  sphere.objectSample.addMesh("sphere_d1mm.stl", kvr::test::builtInMesh("sphere_d1mm.stl"));
  sphere.objectSample.scale = glm::dvec3(0.01);
  sphere.objectSample.color = {0.3f, 0.6f, 0.9f, 0.5f};
  SampleSubComponent rod;
  rod.name = "rod";
  rod.objectSample.addMesh("cylinder_1mm.stl", kvr::test::builtInMesh("cylinder_1mm.stl"));
  rod.objectSample.scale = {0.002, 0.008, 0.002};
  rod.objectSample.color = {0.8f, 0.8f, 0.8f, 1.0f};
  sphere.sampleSubComponents.push_back(rod);
  world.sampleComponents.push_back(sphere);
}

TEST_F(FirstStart, EveryTabIsInSight) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  const auto window = makeWindow();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QTabBar* tabs = MainWindowProbe::ui(*window).tabWidget->tabBar();
  for (int i = 0; i < tabs->count(); ++i)
    EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(i))) << tabs->tabText(i).toStdString();
  for (const QToolButton* scroll : tabs->findChildren<QToolButton*>())
    EXPECT_FALSE(scroll->isVisible()) << "no scroll arrows";
  EXPECT_TRUE(kvr::test::takeScreenshot(*window, "mainWindow_firstStart",
                                        {"Project", "Spectrum", "Viewer 3d", "Projections", "Reconstruction"}));
}

// The project is opened on the start page; the 3-D tab is visited afterwards.
TEST_F(FirstStart, TheThreeDViewIsFramedWhenFirstVisited) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  const auto window = makeWindow();
  addExampleSample(MainWindowProbe::world(*window));
  Ui::MainWindow& ui = MainWindowProbe::ui(*window);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  window->setProjectWidgetsEnabled(true);
  window->resetViewer3D();
  ui.tabWidget->setCurrentWidget(ui.viewer3dTab);
  QTest::qWait(100);

  Viewer3D_V2& viewer = *ui.viewer3dWidget;
  vtkRenderer* renderer = viewer.sceneRenderer();
  const int* size = renderer->GetSize();
  ASSERT_EQ(size[0], static_cast<int>(viewer.width() * viewer.devicePixelRatioF()));
  for (const auto& object : viewer.objects()) {
    double bounds[6];
    object->actor->GetBounds(bounds);
    for (int corner = 0; corner < 8; ++corner) {
      renderer->SetWorldPoint(bounds[corner & 1], bounds[2 + ((corner >> 1) & 1)], bounds[4 + ((corner >> 2) & 1)],
                              1.0);
      renderer->WorldToDisplay();
      const double* shown = renderer->GetDisplayPoint();
      EXPECT_GE(shown[0], 0.05 * size[0]) << "corner " << corner;
      EXPECT_LE(shown[0], 0.95 * size[0]) << "corner " << corner;
      EXPECT_GE(shown[1], 0.05 * size[1]) << "corner " << corner;
      EXPECT_LE(shown[1], 0.95 * size[1]) << "corner " << corner;
    }
  }
  EXPECT_TRUE(kvr::test::takeScreenshot(*window, "mainWindowViewer3d_firstStart", {"Viewer 3d"}));
}

}  // namespace
