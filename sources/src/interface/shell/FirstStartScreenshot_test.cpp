// The main window at the size it first starts at (no saved geometry): every
// tab within reach, and a project's 3-D view framed and legible when the user
// first turns to it.

#include "interface/shell/MainWindowTestSupport.h"

#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interface/testing/EventWait.h"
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

// The source, the beam, the sample and the screen lie inside the view with a
// margin of 5 % of its size on each side, their drawn extent centred; the
// three axis titles show.
void expectSetUpFramed(Viewer3D_V2& viewer, const World& world, const std::string& when) {
  vtkRenderer* renderer = viewer.sceneRenderer();
  const int* size = renderer->GetSize();
  ASSERT_EQ(size[0], static_cast<int>(viewer.width() * viewer.devicePixelRatioF())) << when;
  ASSERT_EQ(size[1], static_cast<int>(viewer.height() * viewer.devicePixelRatioF())) << when;
  // The source, where the beam starts, and the corners of the screen's and
  // the objects' boxes.
  std::vector<vtkProp3D*> props{viewer.screenActor()};
  for (const auto& object : viewer.objects()) props.push_back(object->actor);
  for (vtkProp3D* prop : props) {
    ASSERT_NE(prop, nullptr) << when;
    EXPECT_TRUE(prop->GetVisibility()) << when;
  }
  EXPECT_TRUE(viewer.fieldOfViewEdgesActor()->GetVisibility()) << when << ": the beam shows";
  const auto [low, high] =
      scene3d::test::displayExtent(renderer, props, {{world.source.pos_x, world.source.pos_y, -world.d0}});
  for (int k = 0; k < 2; ++k) {
    const char* axis = k == 0 ? " across" : " upwards";
    EXPECT_GE(low[k], 0.05 * size[k] - 1.0) << when << axis;
    EXPECT_LE(high[k], 0.95 * size[k] + 1.0) << when << axis;
    EXPECT_NEAR((low[k] + high[k]) / 2.0, size[k] / 2.0, 0.05 * size[k]) << when << ": centred" << axis;
  }
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_TRUE(viewer.axisTitle(axis)->GetVisibility()) << when << ", title " << axis;
    EXPECT_TRUE(renderer->HasViewProp(viewer.axisTitle(axis))) << when << ", title " << axis;
  }
}

// The project is opened on the start page; the 3-D tab is visited
// afterwards, then the window is made larger.
TEST_F(FirstStart, TheThreeDViewIsFramedWhenFirstVisited) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  const auto window = makeWindow();
  addExampleSample(MainWindowProbe::world(*window));
  Ui::MainWindow& ui = MainWindowProbe::ui(*window);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  window->setProjectWidgetsEnabled(true);
  window->resetViewer3D();
  Viewer3D_V2& viewer = *ui.viewer3dWidget;
  // The view frames again, on a queued call, once it shows at a new size;
  // that done, its renderer has the widget's size.
  const auto framedAtItsSize = [&] {
    kvr::test::deliverPostedEvents();
    const int* size = viewer.sceneRenderer()->GetSize();
    return viewer.isVisible() && size[0] == static_cast<int>(viewer.width() * viewer.devicePixelRatioF()) &&
           size[1] == static_cast<int>(viewer.height() * viewer.devicePixelRatioF());
  };
  ui.tabWidget->setCurrentWidget(ui.viewer3dTab);
  ASSERT_TRUE(QTest::qWaitFor(framedAtItsSize, kvr::test::kPatientMs));
  expectSetUpFramed(viewer, MainWindowProbe::world(*window), "first start");
  EXPECT_TRUE(kvr::test::takeScreenshot(*window, "mainWindowViewer3d_firstStart", {"Viewer 3d"}));

  window->resize(1260, 1000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == QSize(1260, 1000) && framedAtItsSize(); },
                              kvr::test::kPatientMs));
  expectSetUpFramed(viewer, MainWindowProbe::world(*window), "made larger");
  EXPECT_TRUE(kvr::test::takeScreenshot(*window, "mainWindowViewer3d_larger", {"Viewer 3d"}));
}

}  // namespace
