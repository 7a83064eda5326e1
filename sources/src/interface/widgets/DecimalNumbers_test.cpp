// Numbers worked out on their decimal digits: each row's expected value is a
// literal, which the compiler rounds once from its decimal digits, as the
// exact decimal result must be.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "interface/testing/QtPrinters.h"
#include "interface/widgets/SpinBoxText.h"

namespace {

struct SumCase {
  const char* name;
  std::vector<double> terms;
  double expected;
};

void PrintTo(const SumCase& c, std::ostream* out) { *out << c.name; }

class DecimalSum : public ::testing::TestWithParam<SumCase> {};

TEST_P(DecimalSum, IsTheExactSumOfTheShownDigitsRoundedOnce) {
  const double sum = spinbox::decimalSum(GetParam().terms);
  if (std::isnan(GetParam().expected))
    EXPECT_TRUE(std::isnan(sum)) << sum;
  else
    EXPECT_EQ(sum, GetParam().expected) << QString::number(sum, 'g', 17).toStdString();
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kLargest = std::numeric_limits<double>::max();

INSTANTIATE_TEST_SUITE_P(
    Rows, DecimalSum,
    ::testing::Values(
        // In binary 0.1 + 0.2 is 0.30000000000000004, and the distances of a
        // page typed back drift by it.
        SumCase{"theTotalOfTwoDistances", {0.1, 0.2}, 0.3},
        SumCase{"theOtherDistanceAfterAMove", {0.1, 0.2, -0.15}, 0.15},
        SumCase{"theOtherDistanceAfterTheMoveBack", {0.15, 0.15, -0.1}, 0.2},
        SumCase{"theDetectorBehindAFixedSample", {0.3, -0.1}, 0.2},
        SumCase{"negativeTerms", {-0.1, -0.2}, -0.3},
        SumCase{"aNegativeResult", {0.1, -0.3}, -0.2},
        SumCase{"nothingLeft", {0.2, -0.2}, 0.0},
        SumCase{"zeros", {0.0, -0.0}, 0.0},
        // Digits a binary slip left in a file are kept: typing the other
        // values back still gives them back.
        SumCase{"seventeenDigitsKept", {0.1, 0.20000000000000004, -0.15}, 0.15000000000000004},
        SumCase{"farApartMagnitudes", {1e-20, 0.3}, 0.3},
        SumCase{"farApartMagnitudesCancelled", {1e-20, 0.3, -0.3}, 1e-20},
        SumCase{"subnormals", {5e-324, 5e-324}, 1e-323},
        SumCase{"largeNumbers", {1e300, 2e300}, 3e300},
        SumCase{"tenTenths", {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, 1.0},
        SumCase{"beyondTheLargestDouble", {kLargest, kLargest}, kInf},
        SumCase{"infinity", {kInf, 1.0}, kInf},
        SumCase{"notANumber", {kNan, 1.0}, kNan}),
    [](const auto& info) { return std::string(info.param.name); });

struct ShiftCase {
  double value;
  int decades;
  double expected;
};

TEST(ShiftDecimal, MovesTheDecimalPointOfTheDigits) {
  const ShiftCase cases[] = {
      {1.001, 3, 1001},            // 1.001 x 1000 is 1000.9999999999999 in binary
      {1001, -3, 1.001},
      {1e-4, 6, 100},              // 100 µA shown as 1e-4 A
      {100, -6, 1e-4},             // 100 x 1e-6 is 9.999999999999999e-05 in binary
      {0.15, -3, 0.00015},
      {2.699, 3, 2699},
      {0.7, -2, 0.007},
      {0.30000000000000004, 1, 3.0000000000000004},  // digits no one typed are kept
      {-2.5, 3, -2500},
      {1.5e300, 10, kInf},  // beyond the largest double
      {0.0, 3, 0.0},
      {0.1, 0, 0.1},
  };
  for (const ShiftCase& c : cases)
    EXPECT_EQ(spinbox::shiftDecimal(c.value, c.decades), c.expected) << c.value << " by " << c.decades;
}

struct RatioCase {
  double a, b, c;
  double expected;
};

// a x b / c of the digits, rounded once: each expected value is the literal
// of the exact quotient, or of its first twenty digits where it never ends.
TEST(DecimalRatio, IsTheExactQuotientRoundedOnce) {
  const RatioCase cases[] = {
      {0.1884, 10000, 235.5, 8},        // 8.000000000000002 in binary
      {8, 235.5, 10000, 0.1884},        // and back
      {44.6979, 10000, 235.5, 1898},
      {0.11775, 20000, 235.5, 10},
      {1, 1, 3, 0.33333333333333333333},
      {2, 1, 3, 0.66666666666666666667},
      {-0.1884, 10000, 235.5, -8},
      {0.1884, -10000, -235.5, 8},
      {1e-300, 1e-300, 1e300, 0.0},     // below the smallest double
      {1e300, 1e300, 1, kInf},          // beyond the largest
      {0.0, 5, 3, 0.0},
      {1, 1, 0, kInf},                  // no digits to divide by: as binary arithmetic gives
      {kNan, 1, 1, kNan},
  };
  for (const RatioCase& c : cases) {
    const double ratio = spinbox::decimalRatio(c.a, c.b, c.c);
    const std::string where = QString("%1 x %2 / %3").arg(c.a).arg(c.b).arg(c.c).toStdString();
    if (std::isnan(c.expected))
      EXPECT_TRUE(std::isnan(ratio)) << where;
    else
      EXPECT_EQ(ratio, c.expected) << where << " gave " << QString::number(ratio, 'g', 17).toStdString();
  }
}

// Every whole quotient of few digits is met exactly, where the binary
// product and division miss some.
TEST(DecimalRatio, GivesWholeQuotientsWhole) {
  int binaryMisses = 0;
  for (int n = 1; n <= 3000; ++n) {
    const double percent = n * 0.02355;  // n eV at 10 keV, in percent: few digits
    const double shown = spinbox::decimalNumber(QString::number(percent, 'g', 12), 0, nullptr);
    EXPECT_EQ(spinbox::decimalRatio(shown, 10000, 235.5), n) << shown;
    if (shown * 10000 / 235.5 != n) ++binaryMisses;
  }
  EXPECT_GT(binaryMisses, 0) << "the rows would not tell the exact quotient from the binary one";
}

struct RatioTextCase {
  double a, b, c;
  int digits;
  const char* expected;
};

TEST(DecimalRatio, TextHasTheDigitsAskedRoundedHalfAwayFromZero) {
  const RatioTextCase cases[] = {
      {8, 235.5, 10000, 4, "1.884e-1"},
      {8, 235.5, 10000, 9, "1.884e-1"},  // an exact quotient has no more digits
      {10, 235.5, 20000, 3, "1.18e-1"},  // 0.11775
      {10, 235.5, 20000, 4, "1.178e-1"},  // the tie goes away from zero
      {1, 1, 3, 5, "3.3333e-1"},
      {2, 1, 3, 5, "6.6667e-1"},
      {-2, 1, 3, 2, "-6.7e-1"},
      {99996, 1, 100, 4, "1e3"},  // the carry reaches a new digit, and leaves zeros that go
      {123456789, 1000, 1, 3, "1.23e11"},
      {5, 1, 1, 1, "5e0"},
  };
  for (const RatioTextCase& c : cases)
    EXPECT_EQ(spinbox::decimalRatioText(c.a, c.b, c.c, c.digits).toStdString(), c.expected)
        << c.a << " x " << c.b << " / " << c.c << " to " << c.digits;
}

// A float's own digits, not those of the double it widens to.
TEST(FloatDecimal, IsTheDoubleOfTheFloatsShortestDigits) {
  const std::pair<float, double> cases[] = {
      {0.015f, 0.015},  // widened: 0.014999999664723873
      {3.3e-5f, 3.3e-5},
      {0.333f, 0.333},
      {-12.5f, -12.5},
      {1e-45f, 1e-45},  // the smallest float
      {std::numeric_limits<float>::max(), 3.4028235e38},
      {0.0f, 0.0},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(spinbox::floatDecimal(value), expected) << value;
  EXPECT_TRUE(std::isnan(spinbox::floatDecimal(std::numeric_limits<float>::quiet_NaN())));
  EXPECT_EQ(spinbox::floatDecimal(std::numeric_limits<float>::infinity()), kInf);
}

}  // namespace
