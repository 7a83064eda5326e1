#include "interface/viewers/scene3d/SurfaceFormat.h"

#include <QSurfaceFormat>

#include <QVTKOpenGLNativeWidget.h>

void useViewer3DSurfaceFormat() {
  QSurfaceFormat format = QVTKOpenGLNativeWidget::defaultFormat();
  // VTK asks for an 8-bit depth buffer; meshes close to each other need 24.
  format.setDepthBufferSize(24);
  QSurfaceFormat::setDefaultFormat(format);
}
