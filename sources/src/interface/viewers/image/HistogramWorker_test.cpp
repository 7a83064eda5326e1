// The histogram worker's binning: edges, counts, the value equal to the high
// edge, NaN and infinities, logarithmic display and degenerate ranges.

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "interface/viewers/image/HistogramWorker.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

Histogram histogramOf(const std::vector<float>& values, int bins, float low, float high, bool logValues = false) {
  return computeHistogram(values.data(), values.size(), bins, low, high, logValues);
}

long long total(const Histogram& histogram) {
  return std::accumulate(histogram.second.begin(), histogram.second.end(), 0LL);
}

struct BinningCase {
  const char* name;
  std::vector<float> values;
  int bins;
  float low;
  float high;
  bool logValues;
  std::vector<float> edges;
  std::vector<long long> counts;
};

class Binning : public ::testing::TestWithParam<BinningCase> {};

TEST_P(Binning, GivesTheEdgesAndCounts) {
  const BinningCase& c = GetParam();
  const Histogram histogram = histogramOf(c.values, c.bins, c.low, c.high, c.logValues);
  EXPECT_EQ(histogram.first, c.edges);
  EXPECT_EQ(histogram.second, c.counts);
}

INSTANTIATE_TEST_SUITE_P(
    HistogramWorker, Binning,
    ::testing::Values(
        // The top edge closes the last bin: the largest value shown is counted.
        BinningCase{"HighEdgeInTheLastBin", {0.0f, 0.5f, 1.0f}, 2, 0.0f, 1.0f, false, {0.0f, 0.5f, 1.0f}, {1, 2}},
        BinningCase{"OutsideTheRange", {-0.1f, 0.1f, 0.3f, 0.35f, 0.9f, 2.0f}, 4, 0.0f, 1.0f, false,
                    {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, {1, 2, 0, 1}},
        BinningCase{"NaNAndInfinitiesSkipped", {kNaN, 0.25f, kInf, -kInf, 0.75f}, 2, 0.0f, 1.0f, false,
                    {0.0f, 0.5f, 1.0f}, {1, 1}},
        // ln 1 = 0, ln 2 = 0.69, ln 5 = 1.61; zero and negative pixels have no logarithm.
        BinningCase{"LogLeavesOutZeroAndNegative", {-1.0f, 0.0f, 1.0f, 2.0f, 5.0f}, 2, 0.0f, 2.0f, true,
                    {0.0f, 1.0f, 2.0f}, {2, 1}},
        BinningCase{"AllNaN", {kNaN, kNaN}, 2, 0.0f, 1.0f, false, {0.0f, 0.5f, 1.0f}, {0, 0}},
        BinningCase{"NoBins", {1.0f}, 0, 0.0f, 1.0f, false, {}, {}},
        BinningCase{"ReversedRange", {0.5f}, 2, 1.0f, 0.0f, false, {}, {}},
        BinningCase{"NaNRange", {0.5f}, 2, kNaN, kNaN, false, {}, {}},
        BinningCase{"InfiniteRange", {0.5f}, 2, -kInf, kInf, false, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Over the ranges an image's own values give (awkward in single precision,
// tiny, huge, negative), its smallest and largest value and the float just
// below the largest are each counted, in the first and the last bin.
TEST(HistogramWorker, TheImagesOwnRangeCountsItsSmallestAndLargestValue) {
  const std::pair<float, float> ranges[] = {{0.1f, 0.7f}, {-3.3f, 1e-3f}, {1e-30f, 3e-30f},
                                            {-FLT_MAX / 4, FLT_MAX / 4}, {123.456f, 123.457f}, {0.0f, 1.0f}};
  for (const auto& [low, high] : ranges) {
    for (const int bins : {1, 3, 7, 256}) {
      SCOPED_TRACE(std::to_string(low) + " to " + std::to_string(high) + ", " + std::to_string(bins) + " bins");
      const Histogram histogram = histogramOf({low, high, std::nextafter(high, low)}, bins, low, high);
      ASSERT_EQ(histogram.second.size(), size_t(bins));
      EXPECT_EQ(total(histogram), 3);
      EXPECT_GE(histogram.second.front(), 1);
      EXPECT_GE(histogram.second.back(), 1);
      EXPECT_EQ(total(histogramOf({std::nextafter(high, FLT_MAX)}, bins, low, high)), 0) << "above the top edge";
    }
  }
}

// A constant image: its range is one value, and every pixel must still land in a bin.
class ConstantImage : public ::testing::TestWithParam<float> {};

TEST_P(ConstantImage, FillsOneBinBetweenAscendingEdges) {
  const float value = GetParam();
  const std::vector<float> values(1000, value);
  const Histogram histogram = histogramOf(values, 256, value, value);
  ASSERT_EQ(histogram.first.size(), 257u);
  ASSERT_EQ(histogram.second.size(), 256u);
  for (std::size_t i = 1; i < histogram.first.size(); ++i)
    ASSERT_LT(histogram.first[i - 1], histogram.first[i]) << "edge " << i;
  EXPECT_LE(histogram.first.front(), value);
  EXPECT_GT(histogram.first.back(), value);
  EXPECT_EQ(total(histogram), 1000);
  EXPECT_EQ(std::count(histogram.second.begin(), histogram.second.end(), 1000), 1);
}

INSTANTIATE_TEST_SUITE_P(HistogramWorker, ConstantImage,
                         ::testing::Values(0.0f, 3.0f, -7.5f, 1e-20f, 1e30f, FLT_MIN, FLT_TRUE_MIN, -FLT_TRUE_MIN));

TEST(HistogramWorker, StartEmitsTheHistogramThenFinished) {
  HistogramWorker worker({0.0f, 0.5f, 1.0f}, 2, 0.0f, 1.0f, false);
  std::vector<std::string> order;
  QObject::connect(&worker, &HistogramWorker::histogramGenerated, [&](const Histogram& h) {
    order.push_back("histogram");
    EXPECT_EQ(h.second, (std::vector<long long>{1, 2}));
  });
  QObject::connect(&worker, &HistogramWorker::finished, [&] { order.push_back("finished"); });
  worker.start();
  EXPECT_EQ(order, (std::vector<std::string>{"histogram", "finished"}));
}

TEST(HistogramWorker, TheHistogramTypeTravelsUnderItsSignalName) {
  registerHistogramMetaType();
  const int id = QMetaType::type("std::pair<std::vector<float>,std::vector<long long>>");
  ASSERT_NE(id, QMetaType::UnknownType);
  EXPECT_EQ(id, qMetaTypeId<Histogram>());
  EXPECT_STREQ(HistogramWorker::staticMetaObject.className(), "HistogramWorker");
}

}  // namespace
