// Entry point of the tests that show a VTK view: VTK's surface format becomes
// the default before the QApplication exists.

#include <QApplication>

#include "interface/testing/GuiTestMain.h"
#include "interface/viewers/scene3d/SurfaceFormat.h"

int main(int argc, char** argv) {
  useViewer3DSurfaceFormat();
  return kvr::test::runGuiTests<QApplication>(argc, argv);
}
