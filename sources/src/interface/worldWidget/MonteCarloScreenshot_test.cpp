// The scatter simulation settings page drawn on the X server in the program's style.

#include "interface/worldWidget/MonteCarloWidget.h"

#include "interface/testing/DisplayTest.h"
#include "interface/testing/Screenshot.h"
#include "interface/worldWidget/EditorTestSupport.h"

namespace {

using MonteCarloPageScreenshot = kvr::test::DisplayTest;

TEST_F(MonteCarloPageScreenshot, SettingsOfAScatterRun) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  World world;
  world.n = 300;
  world.scatterSimulationEnabled = true;
  world.autoScatterBlur = false;
  world.scatterBlur = 0.0976;
  world.autoScaling = false;
  world.scaling = 12.5;
  MonteCarloWidget page(&world);
  page.setWindowTitle("Scatter simulation");
  page.resize(420, 460);
  EXPECT_TRUE(kvr::test::takeScreenshot(page, "scatter_settings_page",
                                        {"Enable scatter simulation", "Advanced options", "Max scatters:"}));
}

}  // namespace
