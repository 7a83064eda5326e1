// The toolbar above the 3-D view as the main window shows it, and the view
// settings dialog it opens, in the program's colours. Kept as screenshots.

#include <gtest/gtest.h>

#include <QVBoxLayout>
#include <QWidget>

#include "interface/testing/Screenshot.h"
#include "interface/viewers/scene3d/Viewer3DTestSupport_test.h"
#include "interface/viewers/scene3d/Viewer3dHeaderWidget.h"
#include "interface/viewers/scene3d/Viewer3dSettingsWidget.h"

namespace {

using namespace scene3d::test;

using Viewer3dToolbarScreenshot = kvr::test::DisplayTest;

TEST_F(Viewer3dToolbarScreenshot, ToolbarAboveTheView) {
  // Stops the test at once, since a picture without the style sheet would show the wrong colours.
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  QWidget window;
  window.setWindowTitle("3-D view with its toolbar");
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The window is the parent of the toolbar and the viewer and deletes them when it goes out of
  // scope.
  auto* toolbar = new Viewer3dHeaderWidget(&window);
  auto* viewer = new Viewer3D_V2(&window);
  layout->addWidget(toolbar);
  // The stretch of 1 gives the viewer the spare height, while the toolbar, added with 0, keeps to
  // its own.
  layout->addWidget(viewer, 1);

  viewer->setBackgroundColors(QColor(186, 186, 232), QColor(69, 69, 86));
  // Offsets of -0.0008 and 0.0008 along x put the two samples 0.0016 apart, side by side in the
  // picture.
  viewer->addObjectSample(sampleOf({"cube_1mm.stl"}, {-0.0008, 0.0, 0.0}, {0.85f, 0.75f, 0.3f, 1.0f}));
  viewer->addObjectSample(sampleOf({"sphere_d1mm.stl"}, {0.0008, 0.0, 0.0}, {0.3f, 0.6f, 0.9f, 1.0f}));
  viewer->setPredefinedView(PredefinedView::Isometric);
  toolbar->setSampleStageAngle(90.0f, 0.0f, 360.0f);

  window.resize(800, 600);
  EXPECT_TRUE(kvr::test::takeScreenshot(window, "viewer3d_toolbar", {"Sample Stage Angle:"}));
}

TEST_F(Viewer3dToolbarScreenshot, SettingsDialog) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  double lineWidth = 1.0;
  double pointSize = 2.0;
  QColor top(186, 186, 232);
  QColor bottom(69, 69, 86);
  // The dialog is given the addresses of the two sizes, so they are declared before it and outlive
  // it. Both values, 1 and 2, lie within the ranges of 1 to 255 passed here.
  Viewer3dSettingsWidget dialog(nullptr, &lineWidth, &pointSize, top, bottom, DrawableSizes{{1, 255}, {1, 255}});
  EXPECT_EQ(dialog.windowTitle(), "3D view settings");
  EXPECT_TRUE(kvr::test::takeScreenshot(dialog, "viewer3d_settings",
                                        {"Background", "Top color:", "Mesh rendering", "Line width (wireframe):",
                                         "Point size (point cloud):", "Axes", "Lighting", "Max peels:", "OK"}));
}

}  // namespace
