// Units, bounded ranges and range growth of the viewer's axes.

#include <gtest/gtest.h>

#include <cmath>

#include "interface/testing/QtPrinters.h"
#include "interface/viewers/image/ImageAxes.h"

namespace {

using namespace imageviewer;

const QString kMicro = QString("(") + QChar(0x00B5) + "m)";

struct UnitCase {
  double extent;
  QString text;
  double factor;
};

class UnitForExtent : public ::testing::TestWithParam<UnitCase> {};

TEST_P(UnitForExtent, PicksTheUnitOfTheLargestBound) {
  const AxisUnit unit = unitForExtent(GetParam().extent);
  EXPECT_EQ(unit.text, GetParam().text);
  EXPECT_EQ(unit.factor, GetParam().factor);
}

INSTANTIATE_TEST_SUITE_P(ImageAxes, UnitForExtent,
                         ::testing::Values(UnitCase{2.0, "(m)", 1.0}, UnitCase{1.0, "(m)", 1.0},
                                           UnitCase{0.5, "(cm)", 1e-2}, UnitCase{-0.05, "(mm)", 1e-3},
                                           UnitCase{1.5e-3, "(mm)", 1e-3}, UnitCase{9.9e-4, kMicro, 1e-6},
                                           UnitCase{5e-4, kMicro, 1e-6}, UnitCase{5e-8, "(nm)", 1e-9},
                                           UnitCase{5e-11, "(pm)", 1e-12}, UnitCase{0.0, "(pm)", 1e-12}));

struct BoundCase {
  QCPRange range;
  QCPRange expected;
};

class BoundRange : public ::testing::TestWithParam<BoundCase> {};

TEST_P(BoundRange, KeepsTheRangeInsideTheExtent) {
  const QCPRange bounded = boundRange(GetParam().range, QCPRange(-10, 10));
  EXPECT_DOUBLE_EQ(bounded.lower, GetParam().expected.lower);
  EXPECT_DOUBLE_EQ(bounded.upper, GetParam().expected.upper);
}

INSTANTIATE_TEST_SUITE_P(ImageAxes, BoundRange,
                         ::testing::Values(BoundCase{{-2, 3}, {-2, 3}},     // inside: unchanged
                                           BoundCase{{-14, -6}, {-10, -2}},  // below: moved up, same width
                                           BoundCase{{7, 12}, {5, 10}},      // above: moved down
                                           BoundCase{{-30, 40}, {-10, 10}},  // wider: cut to the extent
                                           BoundCase{{-12, 25}, {-10, 10}}));

struct GrowCase {
  const char* name;
  QCPRange range;
  double growth;
  QCPRange expected;
};

class GrowRange : public ::testing::TestWithParam<GrowCase> {};

TEST_P(GrowRange, WidensWithinTheExtent) {
  const QCPRange grown = growRange(GetParam().range, QCPRange(-10, 10), GetParam().growth);
  EXPECT_DOUBLE_EQ(grown.lower, GetParam().expected.lower);
  EXPECT_DOUBLE_EQ(grown.upper, GetParam().expected.upper);
}

INSTANTIATE_TEST_SUITE_P(
    ImageAxes, GrowRange,
    ::testing::Values(GrowCase{"Evenly", {-2, 2}, 4, {-4, 4}},
                      // The top can take only 1; the rest goes below.
                      GrowCase{"TopAtTheExtent", {0, 9}, 6, {-5, 10}},
                      GrowCase{"BottomAtTheExtent", {-9, 0}, 6, {-10, 5}},
                      GrowCase{"MoreThanTheExtent", {-1, 1}, 50, {-10, 10}},
                      // A low bound beyond the extent comes back and its 2 go above.
                      GrowCase{"BoundBeyondTheExtent", {-12, 0}, 2, {-10, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImageAxes, TickCountsAreOdd) {
  EXPECT_EQ(oddTickCount(0), 1);
  EXPECT_EQ(oddTickCount(1), 1);
  EXPECT_EQ(oddTickCount(4), 5);
  EXPECT_EQ(oddTickCount(7), 7);
}

TEST(ImageAxes, CentredExtentReachesThePixelCentres) {
  const QCPRange extent = centredExtent(101, 1e-5);
  EXPECT_DOUBLE_EQ(extent.lower, -5e-4);
  EXPECT_DOUBLE_EQ(extent.upper, 5e-4);
  const QCPRange pixels = centredExtent(4, 1.0);
  EXPECT_DOUBLE_EQ(pixels.lower, -1.5);
  EXPECT_DOUBLE_EQ(pixels.upper, 1.5);
}

}  // namespace
