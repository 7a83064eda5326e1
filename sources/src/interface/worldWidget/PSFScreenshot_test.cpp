// The PSF page with an analytic model and with an empirical model waiting for
// its file, drawn on the X server in the program's style and kept as
// screenshots.

#include <gtest/gtest.h>

#include "interface/testing/DisplayTest.h"
#include "interface/testing/QtPrinters.h"
#include "interface/testing/Screenshot.h"
#include "interface/worldWidget/PSFWidget.h"
#include "world/World.h"

namespace {

using PSFScreenshot = kvr::test::DisplayTest;

TEST_F(PSFScreenshot, LorentzianOfTwoPixels) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  World world;
  world.detector.mtf.setModel(MTF::Lorentzian, {2.0});
  PSFWidget page(&world);
  page.resize(474, 354);
  EXPECT_TRUE(kvr::test::takeScreenshot(page, "psf_page_lorentzian",
                                        {"Point Spread Function", "Model:", "Lorentzian/Cauchy MTF", "FWHM:",
                                         "2 pixels"}));
}

TEST_F(PSFScreenshot, EmpiricalWithoutAFile) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  World world;
  world.detector.mtf.model = MTF::DataFile;
  PSFWidget page(&world);
  page.resize(474, 354);
  EXPECT_TRUE(kvr::test::takeScreenshot(page, "psf_page_empirical",
                                        {"Point Spread Function", "Model:", "Empirical MTF"}));
}

}  // namespace
