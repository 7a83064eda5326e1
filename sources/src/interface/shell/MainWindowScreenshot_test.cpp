// The main window on its start page, in the program's own style sheet.

#include "interface/shell/MainWindowTestSupport.h"

#include "interface/testing/DisplayTest.h"
#include "interface/testing/Screenshot.h"

#include <gtest/gtest.h>

namespace {

class MainWindowScreenshot : public kvr::test::DisplayTest {
protected:
  void SetUp() override {
    DisplayTest::SetUp();
    kvr::test::resetUserState();
  }

  kvr::test::WindowResources resources;
  gpucheck::ScopedDeviceCounter noGpu{[] { return 0; }};
};

TEST_F(MainWindowScreenshot, StartPage) {
  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  MainWindow window(resources.path());
  EXPECT_TRUE(kvr::test::takeScreenshot(window, "mainWindow",
                                        {"Project", "Spectrum", "Viewer 3d", "Projections", "Reconstruction",
                                         "New project", "Open project"}));
}

}  // namespace
