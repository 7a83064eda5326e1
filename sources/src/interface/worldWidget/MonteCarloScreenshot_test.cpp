// The scatter simulation settings page drawn on the X server in the program's style.

#include "interface/worldWidget/MonteCarloWidget.h"

#include "interface/testing/DisplayTest.h"
#include "interface/testing/Screenshot.h"
#include "interface/worldWidget/EditorTestSupport.h"

namespace {

using MonteCarloPageScreenshot = kvr::test::DisplayTest;

// The page of a scatter run with a fixed scaling, as the program draws it.
void shoot(World& world, int height, const char* name, const QStringList& texts) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  world.autoScaling = false;
  world.scaling = 12.5;
  MonteCarloWidget page(&world);
  page.setWindowTitle("Scatter simulation");
  page.resize(420, height);
  EXPECT_TRUE(kvr::test::takeScreenshot(page, name, texts));
}

TEST_F(MonteCarloPageScreenshot, SettingsOfAScatterRun) {
  World world;
  world.n = 300;
  world.scatterSimulationEnabled = true;
  world.autoScatterBlur = false;
  world.scatterBlur = 0.0976;
  shoot(world, 460, "scatter_settings_page", {"Enable scatter simulation", "Advanced options", "Max scatters:"});
}

// A project written with more projections: the subsampling the run uses lies
// beyond a tenth of the 36 projections, which the run takes as it is (every
// tenth projection and the last); the page shows it as it is, with no word.
TEST_F(MonteCarloPageScreenshot, ASubsamplingBeyondATenthOfTheProjections) {
  World world;
  world.n = 36;
  world.angularSubsampling = 10;
  shoot(world, 500, "scatter_settings_page_subsampling", {"Angular subsampling:", "10"});
}

}  // namespace
