#pragma once
// The line widths and point sizes the 3-D view may be given: those the GL
// implementation draws itself. The view draws its lines and points without
// smoothing, so the aliased ranges hold. A wider line VTK draws as quads
// of its own, per layer of depth peeling, at a cost that grows with the width
// and no end to it: a frame of one wide wireframe held the window for seconds.

class QOpenGLContext;

struct SizeRange {
  double lowest = 1.0;
  double highest = 1.0;
  // False for NaN.
  bool holds(double value) const { return value >= lowest && value <= highest; }
  // The value within the range; the lowest for NaN.
  double bounded(double value) const { return value <= highest ? (value >= lowest ? value : lowest) : highest; }
};

struct DrawableSizes {
  // One pixel is all that every GL implementation draws.
  SizeRange lineWidth;
  SizeRange pointSize;
};

// The ranges the current context reports (GL_ALIASED_LINE_WIDTH_RANGE,
// GL_POINT_SIZE_RANGE); one pixel each where it reports none or nonsense.
DrawableSizes drawableSizesOf(QOpenGLContext& context);
// The same asked of a context of the default format made for the question,
// for a view that has none yet (not shown); the context current before is
// current again after. One pixel each where none can be made.
DrawableSizes drawableSizesOfTheDriver();
