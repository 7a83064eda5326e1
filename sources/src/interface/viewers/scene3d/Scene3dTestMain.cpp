// Entry point of the tests that show a VTK view: VTK's OpenGL widget needs
// its surface format as the application's default before the QApplication
// exists, or it draws nothing.

#include <QSurfaceFormat>

#include <QVTKOpenGLNativeWidget.h>

#include "interface/testing/GuiTestMain.h"

int main(int argc, char** argv) {
  QSurfaceFormat::setDefaultFormat(QVTKOpenGLNativeWidget::defaultFormat());
  return kvr::test::runGuiTests(argc, argv);
}
