// The 3-D view as the main window shows it after opening a project: a cube
// and a sphere (the cube selected), the detector screen textured with a
// radiograph of them, the source's field of view and a few photon tracks of a
// Monte Carlo preview, in the program's colours. Kept as a screenshot.

#include <gtest/gtest.h>

#include <cmath>

#include "interface/testing/Screenshot.h"
#include "interface/viewers/scene3d/Viewer3DTestSupport_test.h"

namespace {

using namespace scene3d::test;

using Viewer3DScreenshot = ViewerTest;

// The geometry of the main window: source at -d0, screen at +d1 facing the
// source, centre on the beam axis.
constexpr float kD0 = 0.006f;
constexpr float kD1 = 0.004f;
constexpr float kScreenWidth = 0.004f;
constexpr float kScreenHeight = 0.003f;

// A radiograph of the two bodies: two shadows on a flat field, magnified by
// (d0 + d1) / d0 onto a 160 x 120 detector of 25 µm pixels.
MemoryImagePtr radiograph() {
  MemoryImagePtr image = allocateMemoryImage(ImageDataType::Float32, 160, 120, 1);
  auto* values = image->rowPtr<float>(0, 0);
  const float magnification = (kD0 + kD1) / kD0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) {
      const float u = (static_cast<float>(x) - 79.5f) * 25e-6f / magnification;
      const float v = (static_cast<float>(y) - 59.5f) * 25e-6f / magnification;
      float value = 1.0f;
      if (std::abs(u + 0.0008f) < 0.0005f && std::abs(v) < 0.0005f) value = 0.35f;  // cube
      const float r2 = (u - 0.0008f) * (u - 0.0008f) + v * v;
      if (r2 < 0.0005f * 0.0005f) value = 0.45f + 0.4f * std::sqrt(r2) / 0.0005f;  // sphere
      values[y * 160 + x] = value;
    }
  return image;
}

TEST_F(Viewer3DScreenshot, SampleScreenFieldOfViewAndTracks) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  viewer->setWindowTitle("3-D view");
  viewer->setBackgroundColors(QColor(186, 186, 232), QColor(69, 69, 86));

  const ObjectSample cube = sampleOf({"cube_1mm.stl"}, {-0.0008, 0.0, 0.0}, {0.85f, 0.75f, 0.3f, 1.0f});
  const ObjectSample sphere = sampleOf({"sphere_d1mm.stl"}, {0.0008, 0.0, 0.0}, {0.3f, 0.6f, 0.9f, 1.0f});
  viewer->addObjectSample(cube);
  viewer->addObjectSample(sphere);

  viewer->setScreen({0.0f, 0.0f, kD1}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, kScreenWidth, kScreenHeight,
                    {0.5f, 0.5f, 1.0f, 0.8f});
  viewer->setSourcePosition({0.0f, 0.0f, -kD0});
  viewer->setFieldOfViewColor({1.0f, 1.0f, 1.0f, 0.05f});
  viewer->setScreenImage(radiograph());
  viewer->setScreenContrast(0.3, 1.0);

  // Photons from the source: through the sphere with a scatter, absorbed in
  // the cube, and straight to the screen.
  const glm::vec3 source(0.0f, 0.0f, -kD0);
  const glm::vec3 scatter(0.0007f, 0.0001f, 0.0f);
  const glm::vec3 absorbed(-0.0009f, -0.0002f, 0.0002f);
  viewer->drawSegment(source, scatter, {1.0f, 1.0f, 0.0f});
  viewer->drawSegment(scatter, {0.0019f, 0.0012f, kD1}, {1.0f, 0.2f, 0.2f});
  viewer->drawPoint(scatter, {1.0f, 0.2f, 0.2f});
  viewer->drawSegment(source, absorbed, {1.0f, 1.0f, 0.0f});
  viewer->drawPoint(absorbed, {0.2f, 1.0f, 0.2f});
  viewer->drawSegment(source, {-0.0015f, 0.001f, kD1}, {1.0f, 1.0f, 0.0f});

  viewer->screenVisible = true;
  viewer->fieldOfViewVisible = true;
  viewer->setPredefinedView(PredefinedView::Isometric);
  // Selected after the view change, which would otherwise fit the selection.
  viewer->setSelection({cube.uuid});
  viewer->refresh();

  ASSERT_TRUE(showViewer(*viewer, 800, 600));
  EXPECT_TRUE(kvr::test::takeScreenshot(*viewer, "viewer3d_scene"));

  const QImage image = frame(*viewer);
  EXPECT_FALSE(kvr::test::isUniform(image));
  // The glow around the selected cube.
  EXPECT_GT(countPixelsNear(image, Viewer3D_V2::highlightColor, 40), 50);
}

}  // namespace
