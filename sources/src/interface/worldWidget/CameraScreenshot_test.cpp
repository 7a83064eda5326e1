// The camera sensor page on a catalogue sensor, drawn on the X server in the
// program's style and kept as a screenshot.

#include <gtest/gtest.h>

#include "interface/testing/Screenshot.h"
#include "interface/worldWidget/CameraWidget.h"
#include "interface/worldWidget/CatalogueTestSupport.h"

namespace {

using CameraScreenshot = kvr::test::CatalogueScreenshotTest;

TEST_F(CameraScreenshot, CatalogueSensor) {
  world.detector.screen = DataBase<Screen>::getInstance().getElement("sCMOS 6.5um");
  Screen custom;
  CameraWidget page(&world, &custom);
  page.resize(581, 351);
  EXPECT_TRUE(kvr::test::takeScreenshot(page, "camera_page",
                                        {"Sensor", "Name:", "sCMOS 6.5um", "Pixel pitch:", "Horizontal: ",
                                         "Effective pixel surface:", "Saturation:", "Conversion:",
                                         "Quantum efficiency:", "Readout noise (rms):", "Dark offset:",
                                         "Dark current:"}));
}

}  // namespace
