/*
 * Turns an image's size and pixel size into axis extents centred on zero, picks a length unit for
 * them, and keeps a visible range within such an extent. The scale built from size and pixel size
 * is what later maps an axis position back to a pixel position. The functions share no state.
 */
#include "interface/viewers/image/ImageAxes.h"

#include <algorithm>
#include <cmath>

namespace imageviewer {

// The floored exponent picks the unit: 0.05 gives -2 and so mm, 0.5 gives -1 and so cm. Zero gives
// minus infinity and lands in pm.
AxisUnit unitForExtent(double extent) {
  const double r = std::floor(std::log10(std::fabs(extent)));
  if (r < -9) return {QStringLiteral("(pm)"), 1e-12};
  if (r < -6) return {QStringLiteral("(nm)"), 1e-9};
  if (r < -3) return {QStringLiteral("(") + QChar(0x00B5) + QStringLiteral("m)"), 1e-6};
  if (r < -1) return {QStringLiteral("(mm)"), 1e-3};
  if (r < 0) return {QStringLiteral("(cm)"), 1e-2};
  return {QStringLiteral("(m)"), 1.0};
}

double largestMagnitude(const QCPRange& range) { return std::max(std::fabs(range.lower), std::fabs(range.upper)); }

// The ends are the centres of the outer pixels, so 5 pixels of size 2 span -4 to 4. A single pixel
// would span nothing, so it gets its full width.
QCPRange centredExtent(double size, double pixelSize) {
  const double half = (size == 1.0 ? 1.0 : size - 1.0) * pixelSize / 2.0;
  return QCPRange(-half, half);
}

AxisScale axisScale(double size, double pixelSize) {
  AxisScale scale;
  // Written as a negation so that NaN also falls back to an extent counted in pixels.
  if (!(pixelSize > 0.0 && std::isfinite(pixelSize))) {
    scale.extent = centredExtent(size, 1.0);
    return scale;
  }
  scale.pixelSize = pixelSize;
  scale.extent = centredExtent(size, pixelSize);
  const AxisUnit unit = unitForExtent(largestMagnitude(scale.extent));
  scale.unitText = unit.text;
  scale.unitFactor = unit.factor;
  return scale;
}

double pixelPosition(double at, const AxisScale& scale, double size) {
  // Measured from the middle, which a single pixel's extent shares with a
  // wider one's, rather than from the first centre, which it does not have.
  return (at - scale.extent.center()) / scale.pixelSize + size / 2.0;
}

QCPRange inUnits(const QCPRange& metres, double factor) {
  return QCPRange(metres.lower / factor, metres.upper / factor);
}

QCPRange inMetres(const QCPRange& units, double factor) {
  return QCPRange(units.lower * factor, units.upper * factor);
}

QCPRange boundRange(QCPRange range, const QCPRange& extent) {
  const double width = range.upper - range.lower;
  if (range.lower < extent.lower) range = QCPRange(extent.lower, extent.lower + width);
  if (range.upper > extent.upper) {
    range = QCPRange(extent.upper - width, extent.upper);
    // A range wider than the extent ends up as the whole extent.
    if (range.lower < extent.lower) range.lower = extent.lower;
  }
  return range;
}

// Expects range to lie inside extent; otherwise a step turns negative. Growth one side cannot take
// goes to the other: 1 to 3 within 0 to 10, grown by 4, becomes 0 to 6.
QCPRange growRange(QCPRange range, const QCPRange& extent, double growth) {
  double left = growth;
  double step = std::min(range.lower - extent.lower, growth / 2.0);
  range.lower -= step;
  left -= step;
  step = std::min(extent.upper - range.upper, left);
  range.upper += step;
  left -= step;
  step = std::min(range.lower - extent.lower, left);
  range.lower -= step;
  return range;
}

int oddTickCount(int count) { return count % 2 == 0 ? count + 1 : count; }

}  // namespace imageviewer
