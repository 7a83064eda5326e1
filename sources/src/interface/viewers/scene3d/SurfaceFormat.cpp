#include "interface/viewers/scene3d/SurfaceFormat.h"

#include <QSurfaceFormat>

#include <QVTKOpenGLNativeWidget.h>

void useViewer3DSurfaceFormat() { QSurfaceFormat::setDefaultFormat(QVTKOpenGLNativeWidget::defaultFormat()); }
