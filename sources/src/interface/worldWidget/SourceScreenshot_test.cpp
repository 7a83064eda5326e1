// The source page of a reflexion tube in power mode with two filters, of a
// spectra file that is missing, and of a project of more filters than its
// table shows, drawn on the X server in the program's style and kept as
// screenshots.

#include <gtest/gtest.h>

#include "interface/testing/DisplayTest.h"
#include "interface/testing/QtPrinters.h"
#include "interface/testing/Screenshot.h"
#include "interface/worldWidget/SourceTestSupport.h"
#include "world/World.h"

namespace {

class SourceScreenshot : public kvr::test::DisplayTest {
protected:
  static void SetUpTestSuite() { kvr::test::SourcePageTest::SetUpTestSuite(); }
  kvr::test::SourceResources resources;
};

TEST_F(SourceScreenshot, ReflexionTubeWithTwoFilters) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  World world;
  world.resourcesDirectory = resources.path();
  world.source.type = 2;
  world.source.name = "X-ray tube - Extended";
  world.source.power = 10;
  world.source.multiplier = 100;
  world.source.voltage = 120000;
  world.source.anodeCompound = "Molybdenum";
  world.source.anodeAngle = 12;
  world.source.dim_x = 5e-6;
  world.source.dim_y = 5e-6;
  world.components = 8;
  world.componentsStrategy = "Optimized";
  Filter aluminium;
  aluminium.name = "Al";
  aluminium.length = 0.002;
  aluminium.density = 2700;
  Filter copper;
  copper.name = "Cu";
  copper.length = 0.0001;
  copper.density = 8940;
  world.filters = {aluminium, copper};

  SourceWidget page(&world);
  page.resize(513, 597);
  EXPECT_TRUE(kvr::test::takeScreenshot(
      page, "source_page_reflexion_tube",
      {"Source type:", "X-ray tube - reflexion", "Parameters", "Power", "10 W", "Anode Compound:", "Molybdenum",
       "Voltage:", "120 kV", "Anode angle:", "12 °", "Spot dimensions (FWHM)", "5 µm", "Spectrum sampling",
       "Optimized sampling", "Samples:", "Filters", "Al", "2.7 g/cm\u00B3",
       "2 mm", "Cu", "8.94 g/cm\u00B3", "100 µm"}));
}

// A project whose spectra file is not in the resources folder: the page shows
// the stored name as missing and says so.
TEST_F(SourceScreenshot, MissingSpectraFile) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  World world;
  world.resourcesDirectory = resources.path();
  world.source.type = 0;
  world.source.name = "Undulator_U20";
  world.source.gap = 12;
  world.source.multiplier = 200;
  SourceWidget page(&world);
  page.resize(513, 400);
  EXPECT_TRUE(kvr::test::takeScreenshot(
      page, "source_page_missing_spectra_file",
      {"Source type:", "Undulator_U20 (missing)",
       "The spectra file \"Undulator_U20\" is missing from the resources folder.", "Gap:", "Storage ring current:",
       "200 mA"}));
}

// A project a program wrote with 40,000 filters: no table, the label says
// how many and where they are edited.
TEST_F(SourceScreenshot, MoreFiltersThanTheTableShows) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  World world;
  world.resourcesDirectory = resources.path();
  Filter foil;
  foil.name = "Al";
  foil.length = 1e-9;
  foil.density = 2700;
  world.filters.assign(40000, foil);
  SourceWidget page(&world);
  page.resize(513, 597);
  EXPECT_TRUE(kvr::test::takeScreenshot(
      page, "source_page_many_filters",
      {"Source type:", "Spectrum sampling",
       "Filters: 40000, none shown: this table lists at most 50. Their spectrum is computed, and they are edited in "
       "the project file."}));
}

}  // namespace
