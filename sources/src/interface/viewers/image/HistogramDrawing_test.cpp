// The arithmetic of the contrast histogram's drawing: extent, outline, axis
// intervals, label steps and tick positions.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "interface/viewers/image/HistogramDrawing.h"
#include "interface/viewers/image/HistogramTestSupport_test.h"

namespace {

using namespace histogramdrawing;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(HistogramDrawing, LabelsAreRoundedToATenthOfTheRangesDecade) {
  struct Case {
    double range;
    double step;
  };
  // The pair 9.99 and 10.0 sits on both sides of a decade: the logarithm's integer part goes from
  // 0 to 1, and the step from 0.1 to 1.
  const Case cases[] = {
      {0.05, 0.01}, {0.5, 0.1},    {9.99, 0.1}, {10.0, 1.0}, {1000.0, 100.0}, {9999.0, 100.0},
      {1e4, 1000.0},
      // The integer part is taken toward zero, also below 1.
      {0.0099, 0.001},
      // Nothing to take a logarithm of.
      {0.0, 1.0}, {kInf, 1.0}, {kNaN, 1.0}, {-1.0, 1.0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(labelStep(c.range), c.step) << "range " << c.range;
}

TEST(HistogramDrawing, OneIntervalPerHundredPixelsAndOneForAnUnusableRange) {
  struct Case {
    int width;
    double range;
    int intervals;
  };
  // Integer division drops the remainder, so 199 gives 1 and 455 gives 4. Width 0 is raised to 1,
  // and 800 pixels would give 8 if the range were usable.
  const Case cases[] = {{0, 4.0, 1},   {150, 4.0, 1},  {199, 4.0, 1}, {200, 4.0, 2},
                        {455, 4.0, 4}, {800, 0.0, 1},  {800, kInf, 1}, {800, kNaN, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(intervalCount(c.width, c.range), c.intervals) << c.width << " pixels, range " << c.range;
}

TEST(HistogramDrawing, TicksAreSpreadInSinglePrecisionAndTheLastIsTheHighEdge) {
  const std::vector<double> ticks = tickPositions(0.1, 0.4, 3);
  ASSERT_EQ(ticks.size(), 4u);
  EXPECT_EQ(ticks[0], static_cast<double>(0.1f));
  // Both sides work in double and narrow at the end, which hides differences in the last bits of
  // the two sums.
  EXPECT_EQ(ticks[1], static_cast<double>(static_cast<float>(0.1 + 0.3 / 3)));
  EXPECT_EQ(ticks[3], static_cast<double>(0.4f));

  // As a float 0.3 is slightly too large; dividing by 0.1 and rounding gives 3 steps, printed as
  // 0.3.
  EXPECT_EQ(labelText(static_cast<float>(0.3), 0.1), "0.3");
  // 1234.5678 is 12.35 steps of 100, rounded to 12.
  EXPECT_EQ(labelText(1234.5678, 100.0), "1200");
  EXPECT_EQ(labelText(-0.04, 0.01), "-0.04");
}

TEST(HistogramDrawing, TheExtentSpansBothLinesInSinglePrecision) {
  const Histogram h = histogramtest::fourBins();
  const Extent inside = drawingExtent(h, 0.5, 3.5);
  EXPECT_EQ(inside.low, 0.0);
  // Near 4 the spacing of floats is far wider than 1e-9, so the sum is 4 again.
  EXPECT_EQ(inside.high, static_cast<double>(4.f + 1e-9f));
  const Extent wide = drawingExtent(h, -1.5, 6.25);
  EXPECT_EQ(wide.low, -1.5);
  EXPECT_EQ(wide.high, 6.25);
  // 1e-9 lifts an edge at 0 where single precision sees it.
  const Extent atZero = drawingExtent({{-1.f, 0.f}, {3}}, -1.0, -0.5);
  EXPECT_EQ(atZero.high, static_cast<double>(1e-9f));
}

TEST(HistogramDrawing, TheOutlineStartsAtTheLowEdgeOnTheBaseline) {
  const Histogram h = histogramtest::fourBins();
  const QPolygonF shape = outline(h, -1.0, 5.0);
  // A bin's top is 5 minus its count: tops 3, 0, 2 and 4 come from counts 2, 5, 3 and 1. The last
  // point is the first bin edge, not the low edge at -1.
  const QPolygonF expected(QVector<QPointF>{{-1, 5}, {0, 3}, {1, 3}, {1, 0}, {2, 0}, {2, 2}, {3, 2}, {3, 4}, {4, 4}, {4, 5}, {0, 5}});
  EXPECT_EQ(shape, expected);
}

TEST(HistogramDrawing, AnEmptyHistogramIsStillOneCountHigh) {
  EXPECT_EQ(maximumCount(histogramtest::fourBins()), 5.0);
  EXPECT_EQ(maximumCount({{0.f, 1.f, 2.f}, {0, 0}}), 1.0);

  EXPECT_TRUE(isDrawable(histogramtest::fourBins()));
  EXPECT_FALSE(isDrawable({}));
  EXPECT_FALSE(isDrawable({{0.f, 1.f}, {}}));
  // Two counts need three edges, so two edges are refused.
  EXPECT_FALSE(isDrawable({{0.f, 1.f}, {1, 2}}));
}

}  // namespace
