/*
 * Checks the prefix texts in both directions and the histogram's edges and counts. Writer and
 * reader each run through a table of cases, and a further test feeds the writer's output to the
 * reader, so a prefix that only one of them knows shows up if a value there uses it. The histogram
 * tests use small inputs whose bins can be worked out by hand, along with the samples and ranges
 * that must be left out.
 */
#include "NumericUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct FormatCase {
  double value;
  int digits;
  bool noCenti;
  const char* expected;  // UTF-8
};

class SIPrefixFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(SIPrefixFormat, WritesTheTableForm) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(toStringWithSIPrefix(c.value, c.digits, c.noCenti).toStdString(), std::string(c.expected))
      << "value " << c.value;
}

// Some rows pin the borders between rules. 0.05 is in decade -2 and takes milli even with centi
// allowed; only decade -1 takes centi. 999.96 stays without a prefix as "1000 " because its
// decade, 2, is taken before rounding. 1e30 and 1e-30 lie beyond the prefixes and keep their
// trailing zeros, and 5e-324 is below DBL_MIN and counts as zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, SIPrefixFormat,
    ::testing::Values(FormatCase{0, 3, false, "0 "}, FormatCase{1500, 3, false, "1.5 k"},
                      FormatCase{-2500, 3, false, "-2.5 k"}, FormatCase{0.05, 3, false, "50 m"},
                      FormatCase{0.5, 3, false, "50 c"}, FormatCase{0.5, 3, true, "500 m"},
                      FormatCase{0.3, 3, false, "30 c"}, FormatCase{6.5e-6, 3, false, "6.5 \u00b5"},
                      FormatCase{2e-4, 3, false, "200 \u00b5"}, FormatCase{123.456, 3, false, "123.5 "},
                      FormatCase{42, 3, false, "42 "}, FormatCase{7.25e9, 3, false, "7.25 G"},
                      FormatCase{1.234e-22, 3, false, "123.4 y"}, FormatCase{1e30, 3, false, "1.000e+30 "},
                      FormatCase{1e-30, 3, false, "1.000e-30 "}, FormatCase{999.96, 3, false, "1000 "},
                      FormatCase{100, 0, false, "100 "}, FormatCase{5e-324, 3, false, "0 "}));

TEST(SIPrefixFormat, NonFiniteValuesFallToScientificWithoutUndefinedBehaviour) {
  // NaN passes the writer's check for zero, as every ordered comparison with it is false, and
  // reaches the exponent form through the decade INT_MIN.
  EXPECT_EQ(toStringWithSIPrefix(std::numeric_limits<double>::quiet_NaN()).toStdString(), "nan ");
  EXPECT_EQ(toStringWithSIPrefix(std::numeric_limits<double>::infinity()).toStdString(), "inf ");
  EXPECT_EQ(toStringWithSIPrefix(-std::numeric_limits<double>::infinity()).toStdString(), "-inf ");
}

struct ParseCase {
  const char* text;
  double expected;
  bool ok;
};

class SIPrefixParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SIPrefixParse, ReadsNumberAndPrefix) {
  const ParseCase& c = GetParam();
  // Starts as the opposite of what is expected, so a reader that never sets it fails the test.
  bool ok = !c.ok;
  const double v = fromStringWithSIPrefix(QString::fromUtf8(c.text), &ok);
  EXPECT_EQ(ok, c.ok) << c.text;
  EXPECT_DOUBLE_EQ(v, c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Cases, SIPrefixParse,
                         ::testing::Values(ParseCase{"  2.5 G ", 2.5e9, true}, ParseCase{"3u", 3e-6, true},
                                           ParseCase{"3\u00b5", 3e-6, true}, ParseCase{"3\u03bc", 3e-6, true},
                                           ParseCase{"12", 12, true}, ParseCase{"", 0, false},
                                           ParseCase{"7 K", 0, false}, ParseCase{"1.5 k", 1500, true},
                                           ParseCase{"0 ", 0, true}, ParseCase{"5 mm", 0, false},
                                           ParseCase{"2 c", 0.02, true}));

TEST(SIPrefix, WriterOutputReadsBack) {
  for (double v : {1.5e3, 6.5e-6, 0.3, 7.25e9, 1.234e-22, -42.0}) {
    bool ok = false;
    const double back = fromStringWithSIPrefix(toStringWithSIPrefix(v), &ok);
    EXPECT_TRUE(ok);
    // Three digits keep four significant ones, so rounding moves a value by at most 0.05 %, half
    // of this tolerance.
    EXPECT_NEAR(back, v, std::fabs(v) * 1e-3);
  }
}

TEST(Histogram, CountsHalfOpenBinsAndSkipsOutliers) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Four of the nine samples count: 0 and 0.5 in the first bin, 1 in the second, 3.99 in the last.
  // 4 equals the upper bound and falls outside, like the negative and non-finite ones.
  const float data[] = {0.f, 0.5f, 1.f, 3.99f, 4.f, -1.f, nan, inf, -inf};
  const auto h = computeHistogram(data, 9, 4, 0.f, 4.f);
  EXPECT_EQ(h.first, (std::vector<float>{0, 1, 2, 3, 4}));
  EXPECT_EQ(h.second, (std::vector<uint64_t>{2, 1, 0, 1}));
}

TEST(Histogram, EmptyRangeGivesEmptyVectors) {
  const float data[] = {1.f};
  // Equal bounds, reversed bounds, and a difference too small for a float near 1, where 1e-8 is
  // lost in the sum.
  for (float high : {1.f, 0.5f, 1.f + 1e-8f}) {
    const auto h = computeHistogram(data, 1, 4, 1.f, high);
    EXPECT_TRUE(h.first.empty());
    EXPECT_TRUE(h.second.empty());
  }
}

TEST(Histogram, EdgesFollowSinglePrecisionFormula) {
  // With a count of 0 the data pointer is never read, so null is allowed; edges and zero counts
  // are still returned.
  const auto h = computeHistogram(nullptr, 0, 3, -1.f, 2.f);
  ASSERT_EQ(h.first.size(), 4u);
  EXPECT_FLOAT_EQ(h.first[0], -1.f);
  EXPECT_FLOAT_EQ(h.first[3], 2.f);
  EXPECT_EQ(h.second, (std::vector<uint64_t>{0, 0, 0}));
}

}  // namespace
