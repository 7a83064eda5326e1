#pragma once
// The arithmetic of the contrast histogram's drawing, apart from the items
// that show it. Scene coordinates: x is the histogram's value axis; y grows
// downward, 0 is the top of the tallest bin and the maximum count is the
// baseline.

#include <QPolygonF>
#include <QString>

#include <vector>

#include "interface/viewers/image/HistogramWorker.h"

namespace histogramdrawing {

// N + 1 edges and N >= 1 counts: anything else is not drawn.
bool isDrawable(const Histogram& histogram);

// Horizontal extent of a drawing: it always spans both contrast lines.
// Worked out in single precision, as the edges are.
struct Extent {
  double low;
  double high;
};
Extent drawingExtent(const Histogram& histogram, double lowLine, double highLine);

// Count of the tallest bin, at least 1: a histogram whose values all fell
// outside its range still gets an area one count high, which the view can
// fit (a zero-height one is ignored by the fit and leaves a stale scaling).
double maximumCount(const Histogram& histogram);

// Filled shape of the bins on the baseline, starting at the drawing's low
// edge, which lies left of the first bin when the low line does.
QPolygonF outline(const Histogram& histogram, double lowEdge, double maximumCount);

// Axis intervals: one per 100 pixels of width, at least 1; one for a range
// that is 0 or not finite.
int intervalCount(int widthPixels, double range);

// Labels are rounded to a tenth of the range's decade: 10^(int(log10 range) - 1),
// the integer part taken toward zero; 1 for a range that is 0 or not finite.
double labelStep(double range);

// x of the n + 1 ticks, in single precision; the last is exactly the high edge.
std::vector<double> tickPositions(double lowEdge, double highEdge, int intervals);

// A tick's label: its value rounded to the step, 5 significant digits.
QString labelText(double x, double step);

}  // namespace histogramdrawing
