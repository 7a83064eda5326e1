// Entry point of the desktop program's tests: a QApplication with the
// programs' names, in temporary user folders (settings, HOME, XDG), and a
// dialog seam that fails any dialog a test did not answer.

#include <QApplication>

#include <gtest/gtest.h>

#include "TestIsolation.h"
#include "interface/testing/DisplayTest.h"
#include "interface/testing/FakeDialogs.h"

namespace {

// Every test starts with the refusing handlers, whatever the test before it
// installed and left behind.
class DialogSeamReset : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { dialogs::handlers() = kvr::test::refusingDialogHandlers(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  kvr::test::UserFolderIsolation userFolders;
  // Also lets the build list the tests of a display program without an X server.
  kvr::test::fallBackToOffscreenWithoutDisplay();
  QApplication app(argc, argv);
  kvr::test::setApplicationNames();
  ::testing::UnitTest::GetInstance()->listeners().Append(new DialogSeamReset);
  return RUN_ALL_TESTS();
}
