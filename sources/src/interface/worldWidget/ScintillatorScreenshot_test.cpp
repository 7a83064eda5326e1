// The scintillator page on a catalogue entry, drawn on the X server in the
// program's style and kept as a screenshot.

#include <gtest/gtest.h>

#include "interface/testing/Screenshot.h"
#include "interface/worldWidget/CatalogueTestSupport.h"
#include "interface/worldWidget/ScintillatorWidget.h"

namespace {

using ScintillatorScreenshot = kvr::test::CatalogueScreenshotTest;

TEST_F(ScintillatorScreenshot, CatalogueScintillator) {
  world.detector.scintillator = DataBase<Scintillator>::getInstance().getElement("Gd2O2S(Tb)");
  world.detector.thickness = 0.00015;
  Scintillator custom;
  ScintillatorWidget page(&world, &custom);
  page.resize(504, 200);
  EXPECT_TRUE(kvr::test::takeScreenshot(page, "scintillator_page",
                                        {"Scintillator", "Name:", "Gd2O2S(Tb)", "Composition:", "Density:",
                                         "Gain (optical photons per keV):", "Refractive Index:", "Thickness:"}));
}

}  // namespace
