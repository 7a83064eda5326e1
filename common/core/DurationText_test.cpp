/*
 * Checks both duration formatters against tables of inputs and exact texts. The cases cover zero,
 * a single unit, and zeros that must still be written below a larger unit.
 */
#include "DurationText.h"

#include <gtest/gtest.h>

namespace {

struct MillisecondsCase {
  double milliseconds;
  const char* text;
};

class DurationToString : public ::testing::TestWithParam<MillisecondsCase> {};

TEST_P(DurationToString, WritesUnitsFromTheLargestNonZeroOne) {
  EXPECT_EQ(durationToString(GetParam().milliseconds), GetParam().text);
}

// 3725000 ms is 3600000 + 2 * 60000 + 5 * 1000, so nothing remains and the text still ends in "0
// ms".
INSTANTIATE_TEST_SUITE_P(Cases, DurationToString,
                         ::testing::Values(MillisecondsCase{0.0, "0 ms"}, MillisecondsCase{2500.0, "2 s 500 ms"},
                                           MillisecondsCase{3725000.0, "1 h 2 m 5 s 0 ms"},
                                           MillisecondsCase{90061001.0, "1 d 1 h 1 m 1 s 1 ms"},
                                           MillisecondsCase{60000.0, "1 m 0 s 0 ms"}));

struct SecondsCase {
  int seconds;
  const char* text;
};

class SecondsToString : public ::testing::TestWithParam<SecondsCase> {};

TEST_P(SecondsToString, WritesUnitsFromTheLargestNonZeroOne) {
  EXPECT_EQ(secondsToString(GetParam().seconds), GetParam().text);
}

// 86405 s is one day of 86400 and 5 seconds; the day makes the empty hours and minutes appear.
INSTANTIATE_TEST_SUITE_P(Cases, SecondsToString,
                         ::testing::Values(SecondsCase{0, "0s"}, SecondsCase{5, "5s"}, SecondsCase{3725, "1h 2m 5s"},
                                           SecondsCase{86405, "1d 0h 0m 5s"}));

}  // namespace
