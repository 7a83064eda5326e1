#include "interface/shell/OpenGlCheck.h"

#include <QOpenGLContext>

namespace openglcheck {

// Built on the default format rather than a bare one, so that a 3-D view made
// later in the same process keeps the profile and version its toolkit set.
QSurfaceFormat checkFormat() {
  QSurfaceFormat format = QSurfaceFormat::defaultFormat();
  format.setDepthBufferSize(24);
  format.setSamples(16);
  return format;
}

ContextCheck& contextCheck() {
  static ContextCheck check = [](QOpenGLContext& context) {
    context.setFormat(QSurfaceFormat::defaultFormat());
    // The validity is what counts, not create()'s answer.
    context.create();
    return context.isValid();
  };
  return check;
}

}  // namespace openglcheck
