#pragma once
// Range arithmetic of the image viewer's axes, apart from the widget. Ranges
// here are in metres (in pixels for an image without pixel size); the axes
// show them divided by a unit factor.

#include <QString>

#include <qcustomplot.h>

namespace imageviewer {

// One axis of the shown image: the centres of its first and last pixel and
// the unit its axis is labelled in.
struct AxisScale {
  double pixelSize = -1.0;  // metres; -1 without pixel size
  QCPRange extent{0.0, 0.0};
  double unitFactor = 1.0;  // metres per shown unit
  QString unitText;         // "(pm)" .. "(m)"; empty without pixel size
};

struct AxisUnit {
  QString text;
  double factor = 1.0;
};

// The unit of an axis whose largest bound has the magnitude |extent|:
// "(pm)", "(nm)", "(µm)", "(mm)", "(cm)" or "(m)" with its factor.
AxisUnit unitForExtent(double extent);

// The larger magnitude of the two bounds.
double largestMagnitude(const QCPRange& range);

// The centred extent of `size` pixels of `pixelSize`: +-(size - 1) * pixelSize / 2,
// from the first pixel's centre to the last's. A single pixel reaches its
// edges, +-pixelSize / 2: a view of no width cannot be drawn, and its unit
// would be picked from a length of 0.
QCPRange centredExtent(double size, double pixelSize);

// The scale of an axis of `size` pixels of `pixelSize` metres, its unit
// picked from its extent; pixel axes (no unit) for a size that is not a
// finite length above 0.
AxisScale axisScale(double size, double pixelSize);

// Where `at` (metres) lies on an axis of `size` pixels with a pixel size,
// counted in pixels from the first pixel's low edge: the pixel under it is
// the whole part, off the image outside [0, size).
double pixelPosition(double at, const AxisScale& scale, double size);

// A range in metres shown in a unit of `factor` metres, and back.
QCPRange inUnits(const QCPRange& metres, double factor);
QCPRange inMetres(const QCPRange& units, double factor);

// A range of the same width moved inside the extent, cut to it when wider.
QCPRange boundRange(QCPRange range, const QCPRange& extent);

// The range widened by `growth`, as evenly as the extent lets it: half below
// first, the rest above, then what the top could not take below. A bound that
// already lies beyond the extent comes back to it and its overshoot widens
// the other side instead.
QCPRange growRange(QCPRange range, const QCPRange& extent, double growth);

// A tick count for n hundreds of pixels: odd, so that a centred image gets a
// tick at 0, and at least 1.
int oddTickCount(int count);

}  // namespace imageviewer
