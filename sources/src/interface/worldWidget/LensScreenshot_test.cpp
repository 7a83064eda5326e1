// The lens page on a catalogue lens and as a flat panel, drawn on the X
// server in the program's style and kept as screenshots.

#include <gtest/gtest.h>

#include "interface/testing/Screenshot.h"
#include "interface/worldWidget/CatalogueTestSupport.h"
#include "interface/worldWidget/LensWidget.h"

#include <optional>

namespace {

class LensScreenshot : public kvr::test::CatalogueScreenshotTest {
protected:
  LensScreenshot() { custom.directCoupling = false; }
  Lens custom;
  std::optional<Lens> replaced;
};

TEST_F(LensScreenshot, CatalogueLens) {
  world.detector.screen.pixelSize_X = 6.5e-6;
  world.detector.lens = DataBase<Lens>::getInstance().getElement("Macro 0.5x F2");
  LensWidget page(&world, &custom, &replaced);
  page.resize(446, 265);
  EXPECT_TRUE(kvr::test::takeScreenshot(page, "lens_page",
                                        {"Lens", "Flat panel", "Name:", "Macro 0.5x F2", "f-number",
                                         "Magnification factor:", "Optical transmission",
                                         "Pixel size in scintillator plan: ", "Pixel size at rotation axis: "}));
}

TEST_F(LensScreenshot, FlatPanel) {
  LensWidget page(&world, &custom, &replaced);
  page.resize(446, 265);
  EXPECT_TRUE(kvr::test::takeScreenshot(page, "lens_page_flat_panel",
                                        {"Lens", "Flat panel", "Scintillator/Sensor coupling efficiency", "40 %"}));
}

}  // namespace
