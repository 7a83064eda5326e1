/*
 * Turns a histogram and two line positions into plain numbers, shapes and strings; it holds no
 * state, so the results can be checked without a view. A caller tests isDrawable first, because
 * drawingExtent and outline read the first and last edges unchecked. The extent then gives the
 * outline its low edge and the axis its range, from which the interval count, label step and ticks
 * follow.
 */
#include "interface/viewers/image/HistogramDrawing.h"

#include <algorithm>
#include <cmath>

namespace histogramdrawing {

namespace {

bool isUsableRange(double range) { return range > 0.0 && std::isfinite(range); }

}  // namespace

bool isDrawable(const Histogram& histogram) {
  const auto& [edges, counts] = histogram;
  return !counts.empty() && edges.size() == counts.size() + 1;
}

Extent drawingExtent(const Histogram& histogram, double lowLine, double highLine) {
  const auto& edges = histogram.first;
  // The 1e-9 keeps a one-edge-wide drawing from being empty where single
  // precision can still tell it apart.
  const float low = std::min(edges.front(), static_cast<float>(lowLine));
  // In both calls the histogram's edge is the first argument, so a NaN line, which compares false,
  // leaves the edge as the result.
  const float high = std::max(edges.back() + 1e-9f, static_cast<float>(highLine));
  return {low, high};
}

double maximumCount(const Histogram& histogram) {
  const auto& counts = histogram.second;
  const long long largest = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
  return std::max(static_cast<double>(largest), 1.0);
}

QPolygonF outline(const Histogram& histogram, double lowEdge, double maximumCount) {
  const auto& [edges, counts] = histogram;
  QPolygonF shape;
  // The exact number of points: one start, two per bin and two to close, so 11 for four bins.
  shape.reserve(static_cast<int>(2 * counts.size() + 3));
  shape << QPointF(lowEdge, maximumCount);
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const double top = maximumCount - static_cast<double>(counts[i]);
    shape << QPointF(edges[i], top) << QPointF(edges[i + 1], top);
  }
  shape << QPointF(edges.back(), maximumCount) << QPointF(edges.front(), maximumCount);
  return shape;
}

int intervalCount(int widthPixels, double range) {
  if (!isUsableRange(range)) return 1;
  return std::max(widthPixels / 100, 1);
}

double labelStep(double range) {
  if (!isUsableRange(range)) return 1.0;
  // The cast drops the fraction: 0.05 has a logarithm near -1.3, which becomes -1 and gives a step
  // of 0.01.
  const int decade = static_cast<int>(std::log10(range));
  return std::pow(10.0, decade - 1);
}

std::vector<double> tickPositions(double lowEdge, double highEdge, int intervals) {
  std::vector<double> ticks;
  ticks.reserve(static_cast<std::size_t>(intervals) + 1);
  for (int i = 0; i < intervals; ++i)
    ticks.push_back(static_cast<float>(lowEdge + i * (highEdge - lowEdge) / intervals));
  // Added outside the loop so that the last tick is the high edge itself, not a rounded sum.
  ticks.push_back(static_cast<float>(highEdge));
  return ticks;
}

QString labelText(double x, double step) { return QString::number(std::round(x / step) * step, 'g', 5); }

}  // namespace histogramdrawing
