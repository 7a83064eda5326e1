// Pictures of the advanced settings dialog with two GPUs and of the About box,
// in the program's own style sheet.

#include "interface/shell/AboutWidget.h"
#include "interface/shell/AdvancedSettingsDialog.h"
#include "interface/shell/GpuCheck.h"
#include "interface/shell/ShellSettings.h"
#include "interface/testing/DisplayTest.h"
#include "interface/testing/Screenshot.h"
#include "world/World.h"

#include <gtest/gtest.h>

namespace {

using ShellDialogsScreenshot = kvr::test::DisplayTest;

// Widened before the shift, so that products such as 24 * kGiB, about 25.8 billion, are computed
// in std::size_t and not in int.
constexpr std::size_t kGiB = std::size_t(1) << 30;

TEST_F(ShellDialogsScreenshot, AdvancedSettingsWithTwoGpus) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  shellSettings().clear();
  // Declared before the dialog, so the two devices are in place when it is built and until it is
  // gone. The sizes are whole multiples of kGiB, matching "16 GB" and "24 GB" in the texts below.
  gpucheck::ScopedDevices two({{0, "NVIDIA RTX A4000", 16 * kGiB}, {1, "NVIDIA GeForce RTX 3090", 24 * kGiB}});
  World world;
  // Id 1 is the second device of the list above.
  world.GPUids = {1};
  world.Ncpu = 4;
  world.disableNoise = true;
  AdvancedSettingsDialog dialog(&world);
  EXPECT_TRUE(kvr::test::takeScreenshot(
      dialog, "advancedSettingsDialog",
      {"Disable noise:", "contrast simulation:", "with project data:", "components individually:",
       "Processing devices", "Number of threads:", "Auto", "GPU:", "NVIDIA RTX A4000 - 16 GB",
       "NVIDIA GeForce RTX 3090 - 24 GB", "Close"}));
}

TEST_F(ShellDialogsScreenshot, AboutBox) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  shellSettings().clear();
  // Stored before the box is built, since the support address is among the texts expected in it.
  shellSettings().setValue("supportAddress", "support@pelorix.example");
  shellSettings().setValue("productWebPage", "https://pelorix.example");
  // The three numbers appear joined as "1.4.12".
  AboutWidget box(1, 4, 12);
  EXPECT_TRUE(kvr::test::takeScreenshot(box, "aboutBox",
                                        {"X-ray tomography simulation software", "Version:", "1.4.12", "Support:",
                                         "support@pelorix.example", "Web site:", "Pelorix", "OK"}));
}

}  // namespace
