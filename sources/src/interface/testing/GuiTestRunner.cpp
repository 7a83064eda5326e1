#include "interface/testing/GuiTestMain.h"

#include <QApplication>

#include <gtest/gtest.h>

#include "TestIsolation.h"
#include "interface/testing/DisplayTest.h"
#include "interface/testing/FakeDialogs.h"

namespace kvr::test {

namespace {

// Every test starts with the refusing handlers, whatever the test before it
// installed and left behind.
class DialogSeamReset : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { dialogs::handlers() = refusingDialogHandlers(); }
};

}  // namespace

int runGuiTests(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  UserFolderIsolation userFolders;
  // Also lets the build list the tests of a display program without an X server.
  fallBackToOffscreenWithoutDisplay();
  QApplication app(argc, argv);
  setApplicationNames();
  ::testing::UnitTest::GetInstance()->listeners().Append(new DialogSeamReset);
  return RUN_ALL_TESTS();
}

}  // namespace kvr::test
