// The viewer showing a synthetic radiograph (a ramp of counts with a disc
// that absorbs) with its colour scale, drawn on the X server and kept as a
// screenshot.

#include <gtest/gtest.h>

#include <cmath>

#include "interface/testing/DisplayTest.h"
#include "interface/testing/QtPrinters.h"
#include "interface/testing/Screenshot.h"
#include "interface/viewers/image/ImageViewerTestSupport_test.h"

namespace {

using ImageViewerScreenshot = kvr::test::DisplayTest;

// 320 x 200 pixels of 15 µm: 4.8 mm x 3 mm of a ramp of counts, with a
// 1.6 mm disc attenuating by e^-1 along its diameter.
MemoryImagePtr radiograph() {
  return imageviewer::test::makeImage(320, 200, 15e-6, [](std::size_t c, std::size_t r) {
    const double x = (static_cast<double>(c) - 159.5) * 15e-6;
    const double y = (static_cast<double>(r) - 99.5) * 15e-6;
    const double ramp = 1000.0 + 2000.0 * static_cast<double>(c) / 319.0;
    const double radius = 0.8e-3;
    const double chord = x * x + y * y < radius * radius ? 2.0 * std::sqrt(radius * radius - x * x - y * y) : 0.0;
    return static_cast<float>(ramp * std::exp(-chord / 1.6e-3));
  });
}

TEST_F(ImageViewerScreenshot, RadiographWithColourScale) {
  ImageViewer viewer;
  viewer.setWindowTitle("Image viewer");
  viewer.resize(720, 480);
  viewer.colorScale->axis()->setLabel("Counts");
  viewer.setImage(radiograph(), true, true);

  EXPECT_EQ(viewer.plot->xAxis->label(), "X (mm)");
  EXPECT_EQ(viewer.plot->yAxis->label(), "Y (mm)");
  EXPECT_TRUE(kvr::test::takeScreenshot(viewer, "image_viewer"));
  // The window is wider than the image: all of it is shown.
  EXPECT_NEAR(viewer.plot->xAxis->range().size(), 4.785, 1e-9);
  EXPECT_NEAR(viewer.plot->yAxis->range().size(), 2.985, 1e-9);
}

TEST_F(ImageViewerScreenshot, SaturatedPixelsOverAColourPreset) {
  ImageViewer viewer;
  viewer.setWindowTitle("Image viewer, saturation");
  viewer.resize(600, 480);
  viewer.setColormap(1);  // Hot
  viewer.colorScale->axis()->setLabel("Counts");
  viewer.setImage(radiograph(), true, true);
  viewer.highlightSaturation = true;
  viewer.saturationLevel = 2700;  // the right-hand tenth of the ramp
  viewer.replot();
  EXPECT_TRUE(kvr::test::takeScreenshot(viewer, "image_viewer_saturation"));
}

}  // namespace
