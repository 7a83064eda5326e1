// The reconstruction settings page in manual geometry with phase retrieval on,
// drawn on the X server in the program's style and kept as a screenshot.

#include <gtest/gtest.h>

#include "interface/testing/DisplayTest.h"
#include "interface/testing/QtPrinters.h"
#include "interface/testing/Screenshot.h"
#include "interface/worldWidget/ReconstructionTreeWidget.h"
#include "world/World.h"

namespace {

using ReconstructionScreenshot = kvr::test::DisplayTest;

TEST_F(ReconstructionScreenshot, ManualGeometryWithPhaseRetrieval) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  World world;
  world.doPaganin = true;
  world.deltaOverBeta = 250.0f;
  world.minTransmission = 0.001f;
  world.apodizationStart = 0.2f;
  world.autoGeomConfig = false;
  world.voxelSize_x = world.voxelSize_y = 12.5e-6f;
  world.voxelSize_z = 10e-6f;
  world.volumeSize_x = world.volumeSize_y = 512;
  world.volumeSize_z = 256;
  world.volumePos_z = -3.5f;
  world.rotationAxis = 1.25f;
  ReconstructionTreeWidget page(&world);
  page.resize(504, 380);
  EXPECT_TRUE(kvr::test::takeScreenshot(page, "reconstruction_page_manual",
                                        {"Min transmission: ", "Filters", "Phase retrieval", "Delta / beta:",
                                         "Manual geometry setup", "ROI (voxels)", "Axis:"}));
}

}  // namespace
