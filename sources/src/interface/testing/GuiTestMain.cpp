// Entry point of the desktop program's tests: a QApplication with the
// programs' names, in temporary user folders (settings, HOME, XDG).

#include <QApplication>

#include <gtest/gtest.h>

#include "common/testsupport/TestIsolation.h"
#include "interface/testing/DisplayTest.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  kvr::test::UserFolderIsolation userFolders;
  // Also lets the build list the tests of a display program without an X server.
  kvr::test::fallBackToOffscreenWithoutDisplay();
  QApplication app(argc, argv);
  kvr::test::setApplicationNames();
  return RUN_ALL_TESTS();
}
