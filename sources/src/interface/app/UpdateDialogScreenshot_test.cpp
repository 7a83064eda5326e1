// The upgrade offer as the user sees it, drawn on the X server.

#include "UpdateDialog.h"

#include <gtest/gtest.h>

#include "interface/testing/DisplayTest.h"
#include "interface/testing/Screenshot.h"

namespace {

using UpdateDialogScreenshot = kvr::test::DisplayTest;

TEST_F(UpdateDialogScreenshot, OffersTheNewerVersion) {
  UpdateDialog dialog(1, 4, 13);
  EXPECT_TRUE(kvr::test::takeScreenshot(
      dialog, "update_dialog", {"Do you want to upgrade", "1.4.13", "Check for product upgrades on startup"}));
}

}  // namespace
