// The main window on its start page, in the program's own style sheet.

#include "interface/shell/MainWindowTestSupport.h"

#include "interface/testing/Screenshot.h"

#include <gtest/gtest.h>

namespace {

using MainWindowScreenshot = kvr::test::MainWindowTest;

TEST_F(MainWindowScreenshot, StartPage) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  const auto window = makeWindow();
  EXPECT_TRUE(kvr::test::takeScreenshot(*window, "mainWindow",
                                        {"Project", "Spectrum", "Viewer 3d", "Projections", "Reconstruction",
                                         "New project", "Open project"}));
}

}  // namespace
