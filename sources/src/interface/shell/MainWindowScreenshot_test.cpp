// The main window on its start page and on its 3-D view, in the program's own
// style sheet.

#include "interface/shell/MainWindowTestSupport.h"

#include "interface/testing/Screenshot.h"

#include <gtest/gtest.h>

namespace {

using MainWindowScreenshot = kvr::test::MainWindowTest;

TEST_F(MainWindowScreenshot, StartPage) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  const auto window = makeWindow();
  EXPECT_TRUE(kvr::test::takeScreenshot(*window, "mainWindow",
                                        {"Project", "Spectrum", "Viewer 3d", "Projections", "Reconstruction",
                                         "New project", "Open project"}));
}

// A sphere and a cube of 2 mm between the source and a 10.23 mm x 5.11 mm
// screen, turned by the preview angle.
TEST_F(MainWindowScreenshot, ViewerWithASphereACubeTheScreenAndTheFieldOfView) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  const auto window = makeWindow();
  World& world = MainWindowProbe::world(*window);
  world.d0 = 0.02;
  world.d1 = 0.01;
  world.detector.screen.pixelSize_X = 10e-6;
  world.detector.screen.pixelSize_Y = 10e-6;
  world.detector.lens.directCoupling = true;
  world.previewAngle = 30.0f;
  const struct {
    const char* mesh;
    double x;
    glm::vec4 color;
  } parts[] = {{"sphere_d1mm.stl", -0.0015, {0.9f, 0.55f, 0.2f, 1.0f}}, {"cube_1mm.stl", 0.0015, {0.3f, 0.7f, 0.9f, 1.0f}}};
  for (const auto& part : parts) {
    SampleComponent component;
    component.name = part.mesh;
    component.objectSample.addMesh(part.mesh, kvr::test::builtInMesh(part.mesh));
    component.objectSample.scale = glm::dvec3(0.002);
    component.objectSample.translation = {part.x, 0.0, 0.0};
    component.objectSample.color = part.color;
    world.sampleComponents.push_back(component);
  }
  Ui::MainWindow& ui = MainWindowProbe::ui(*window);
  window->setProjectWidgetsEnabled(true);
  ui.tabWidget->setCurrentWidget(ui.viewer3dTab);
  window->resize(1100, 700);
  window->show();
  window->resetViewer3D();
  EXPECT_EQ(ui.viewer3dWidget->objects().size(), 2u);
  EXPECT_TRUE(kvr::test::takeScreenshot(*window, "mainWindowViewer3d", {"Viewer 3d"}));
}

}  // namespace
