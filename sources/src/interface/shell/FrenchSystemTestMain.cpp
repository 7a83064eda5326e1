// The tests of a French system run in a French locale: Qt reads the system's
// locale once, from the environment, so it is set before anything else.

#include <QApplication>

#include <cstdlib>

#include "interface/testing/GuiTestMain.h"
#include "interface/viewers/scene3d/SurfaceFormat.h"

int main(int argc, char** argv) {
  setenv("LC_ALL", "fr_FR.UTF-8", 1);
  setenv("LANG", "fr_FR.UTF-8", 1);
  useViewer3DSurfaceFormat();
  return kvr::test::runGuiTests<QApplication>(argc, argv);
}
