// Units, bounded ranges and range growth of the viewer's axes.

#include <gtest/gtest.h>

#include <cmath>

#include "interface/testing/QtPrinters.h"
#include "interface/viewers/image/ImageAxes.h"

namespace {

using namespace imageviewer;

// Built from the code point U+00B5, so the expected text does not depend on how the source file is
// encoded. The Greek letter mu, U+03BC, looks alike but would compare unequal.
const QString kMicro = QString("(") + QChar(0x00B5) + "m)";

// One length and the unit expected for it. The length may be negative, as the low bound of a
// centred axis is; only its magnitude counts.
struct UnitCase {
  double extent;
  QString text;
  double factor;
};

class UnitForExtent : public ::testing::TestWithParam<UnitCase> {};

TEST_P(UnitForExtent, PicksTheUnitOfTheLargestBound) {
  const AxisUnit unit = unitForExtent(GetParam().extent);
  EXPECT_EQ(unit.text, GetParam().text);
  // Compared exactly, not within a tolerance: the factor has to be the very double of the literal,
  // so one reached by repeated division could fail in its last bit.
  EXPECT_EQ(unit.factor, GetParam().factor);
}

// The cases pin the borders: 1.0 is still shown in metres, while 0.5 drops to centimetres and a
// magnitude of 0.05 to millimetres. A length of 0 has no magnitude to go by and takes the smallest
// unit.
INSTANTIATE_TEST_SUITE_P(ImageAxes, UnitForExtent,
                         ::testing::Values(UnitCase{2.0, "(m)", 1.0}, UnitCase{1.0, "(m)", 1.0},
                                           UnitCase{0.5, "(cm)", 1e-2}, UnitCase{-0.05, "(mm)", 1e-3},
                                           UnitCase{1.5e-3, "(mm)", 1e-3}, UnitCase{9.9e-4, kMicro, 1e-6},
                                           UnitCase{5e-4, kMicro, 1e-6}, UnitCase{5e-8, "(nm)", 1e-9},
                                           UnitCase{5e-11, "(pm)", 1e-12}, UnitCase{0.0, "(pm)", 1e-12}));

// An axis of n pixels of a given size: its extent, from centre to centre
// (edge to edge for one pixel), and the unit of its larger bound.
struct ScaleCase {
  // Becomes the end of the test's name, so it must be unique in the list and made of letters,
  // digits or underscores.
  const char* name;
  double size;
  double pixelSize;
  double half;  // of the extent, in metres (in pixels without pixel size)
  QString text;
  double factor;
};

class AxisScaleOf : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(AxisScaleOf, TakesTheUnitOfItsExtent) {
  const ScaleCase& c = GetParam();
  const AxisScale scale = axisScale(c.size, c.pixelSize);
  EXPECT_DOUBLE_EQ(scale.extent.lower, -c.half);
  EXPECT_DOUBLE_EQ(scale.extent.upper, c.half);
  EXPECT_EQ(scale.unitText, c.text);
  EXPECT_EQ(scale.unitFactor, c.factor);
  // A case with an empty unit text expects pixel axes, where any unusable size (0, negative or
  // NaN) is stored as -1. A NaN passed through would fail here, since it equals nothing.
  EXPECT_EQ(scale.pixelSize, c.text.isEmpty() ? -1.0 : c.pixelSize);
}

// Half the extent is (size - 1) * pixelSize / 2: 512 pixels of 1e-4 give 511 * 1e-4 / 2 = 0.02555.
// One and two voxels of a metre both give 0.5, the first by its edges and the second by its
// centres. Without a size the step is 1, so 11 pixels give 5.
INSTANTIATE_TEST_SUITE_P(
    ImageAxes, AxisScaleOf,
    ::testing::Values(ScaleCase{"OneVoxelOfAMetre", 1, 1.0, 0.5, "(cm)", 1e-2},
                      ScaleCase{"TwoVoxelsOfAMetre", 2, 1.0, 0.5, "(cm)", 1e-2},
                      ScaleCase{"ThreeVoxelsOfAMetre", 3, 1.0, 1.0, "(m)", 1.0},
                      ScaleCase{"OnePixelOf10Micrometres", 1, 1e-5, 5e-6, kMicro, 1e-6},
                      ScaleCase{"PixelsOf10Micrometres", 101, 1e-5, 5e-4, kMicro, 1e-6},
                      ScaleCase{"PixelsOf100Micrometres", 512, 1e-4, 0.02555, "(mm)", 1e-3},
                      ScaleCase{"PixelsOf10Nanometres", 11, 1e-8, 5e-8, "(nm)", 1e-9},
                      ScaleCase{"OnePixelWithoutSize", 1, 0.0, 0.5, "", 1.0},
                      ScaleCase{"PixelsWithoutSize", 11, -1.0, 5.0, "", 1.0},
                      ScaleCase{"ANonFiniteSize", 11, std::nan(""), 5.0, "", 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

// The pixel under a point of a length axis, for one pixel and for many.
TEST(ImageAxes, PixelPositionCountsFromTheFirstPixelsLowEdge) {
  // The extent of a single pixel already starts at its low edge, so no half pixel is added: 0.25
  // lies 0.75 above -0.5.
  const AxisScale one = axisScale(1, 1.0);
  EXPECT_DOUBLE_EQ(pixelPosition(-0.5, one, 1), 0.0);
  EXPECT_DOUBLE_EQ(pixelPosition(0.25, one, 1), 0.75);
  EXPECT_DOUBLE_EQ(pixelPosition(0.5, one, 1), 1.0);  // off: the next pixel's edge
  // Here the extent starts at a centre, so half a pixel is added: the low bound gives 0 + 0.5. One
  // pixel size below it gives -1 + 0.5 = -0.5, which is off the image.
  const AxisScale many = axisScale(101, 1e-5);
  EXPECT_NEAR(pixelPosition(-5e-4, many, 101), 0.5, 1e-9);  // the first centre
  EXPECT_NEAR(pixelPosition(5e-4, many, 101), 100.5, 1e-9);
  EXPECT_NEAR(pixelPosition(-5.1e-4, many, 101), -0.5, 1e-9);
}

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

// The last case needs the width looked at first: {-12, 25} is 37 wide in an extent of 20, and
// moving it up by 2 would only push its top to 27.
INSTANTIATE_TEST_SUITE_P(ImageAxes, BoundRange,
                         ::testing::Values(BoundCase{{-2, 3}, {-2, 3}},     // inside: unchanged
                                           BoundCase{{-14, -6}, {-10, -2}},  // below: moved up, same width
                                           BoundCase{{7, 12}, {5, 10}},      // above: moved down
                                           BoundCase{{-30, 40}, {-10, 10}},  // wider: cut to the extent
                                           BoundCase{{-12, 25}, {-10, 10}}));

struct GrowCase {
  const char* name;
  QCPRange range;
  // The total added to the width, not the amount for each side.
  double growth;
  QCPRange expected;
};

class GrowRange : public ::testing::TestWithParam<GrowCase> {};

TEST_P(GrowRange, WidensWithinTheExtent) {
  const QCPRange grown = growRange(GetParam().range, QCPRange(-10, 10), GetParam().growth);
  EXPECT_DOUBLE_EQ(grown.lower, GetParam().expected.lower);
  EXPECT_DOUBLE_EQ(grown.upper, GetParam().expected.upper);
}

// With {-9, 0} and 6, half would be 3 below, but only 1 fits, so 5 go above. With 50 the range
// fills the extent and the growth left over is dropped. In the last case 2 of growth and 2 of
// overshoot make 4 above.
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

// An even count goes up, not down, so 0 becomes 1 and an axis is not left without a tick.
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
  // An even number of pixels has no centre at 0: the four lie at -1.5, -0.5, 0.5 and 1.5.
  const QCPRange pixels = centredExtent(4, 1.0);
  EXPECT_DOUBLE_EQ(pixels.lower, -1.5);
  EXPECT_DOUBLE_EQ(pixels.upper, 1.5);
  const QCPRange single = centredExtent(1, 2e-3);
  EXPECT_DOUBLE_EQ(single.lower, -1e-3);
  EXPECT_DOUBLE_EQ(single.upper, 1e-3);
}

}  // namespace
