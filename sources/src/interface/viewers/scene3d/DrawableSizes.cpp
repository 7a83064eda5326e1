/*
 * Asks OpenGL for its line width and point size ranges, either in a context the caller has already
 * made current or in a temporary one on an offscreen surface, and falls back to one pixel when an
 * answer is unusable.
 */
#include "interface/viewers/scene3d/DrawableSizes.h"

#include <QOpenGLContext>
#include <QOffscreenSurface>
#include <QOpenGLFunctions>
#include <QSurface>

#include <cmath>

namespace {

// The range GL reports for `name`, when it is one: finite, from at least 1.
SizeRange reported(QOpenGLFunctions& gl, GLenum name) {
  // Zeros fail the check on the upper end below, so a query that writes nothing yields the
  // one-pixel default.
  GLfloat range[2] = {0.0f, 0.0f};
  // Errors an earlier call left would be taken for this one's.
  for (int i = 0; i < 16 && gl.glGetError() != GL_NO_ERROR; ++i) {
  }
  gl.glGetFloatv(name, range);
  SizeRange kept;
  if (gl.glGetError() != GL_NO_ERROR || !std::isfinite(range[0]) || !std::isfinite(range[1])) return kept;
  if (range[1] >= 1.0f && range[1] >= range[0]) {
    // A reported 0.5 to 10 becomes 1 to 10.
    kept.lowest = range[0] > 1.0f ? double(range[0]) : 1.0;
    kept.highest = double(range[1]);
  }
  return kept;
}

}  // namespace

DrawableSizes drawableSizesOf(QOpenGLContext& context) {
  QOpenGLFunctions& gl = *context.functions();
  return {reported(gl, GL_ALIASED_LINE_WIDTH_RANGE), reported(gl, GL_POINT_SIZE_RANGE)};
}

DrawableSizes drawableSizesOfTheDriver() {
  QOpenGLContext* const before = QOpenGLContext::currentContext();
  QSurface* const beforeSurface = before ? before->surface() : nullptr;
  QOffscreenSurface surface;
  surface.setFormat(QSurfaceFormat::defaultFormat());
  surface.create();
  QOpenGLContext context;
  context.setFormat(QSurfaceFormat::defaultFormat());
  DrawableSizes sizes;
  if (surface.isValid() && context.create() && context.makeCurrent(&surface)) {
    sizes = drawableSizesOf(context);
    context.doneCurrent();
  }
  // The temporary context displaced the caller's, and doneCurrent leaves none current.
  if (before && beforeSurface) before->makeCurrent(beforeSurface);
  return sizes;
}
