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

}  // namespace
