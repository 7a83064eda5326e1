// The remaining time of a run: one blank between words, singular and plural.

#include "interface/widgets/RemainingTime.h"

#include <gtest/gtest.h>

#include "interface/testing/QtPrinters.h"

namespace {

// The rows sit on the limits of the wording: 3600 is not beyond an hour and stays at 60 minutes,
// 3661 needs all three singulars, and 61.0 with one decimal keeps the plural because "1.0" is not
// "1".
TEST(RemainingTime, HoursMinutesAndSecondsWithOneBlankBetweenWords) {
  const struct {
    double seconds;
    int decimals;
    const char* text;
  } cases[] = {
      {0.4, 1, "Time remaining: 0.4 seconds"},
      {59.9, 1, "Time remaining: 59.9 seconds"},
      {61.0, 1, "Time remaining: 1 minute 1.0 seconds"},
      {3600.0, 1, "Time remaining: 60 minutes 0.0 seconds"},
      {3725.5, 1, "Time remaining: 1 hour 2 minutes 5.5 seconds"},
      {7322, 0, "Time remaining: 2 hours 2 minutes 2 seconds"},
      {3661, 0, "Time remaining: 1 hour 1 minute 1 second"},
      {59, 0, "Time remaining: 59 seconds"},
  };
  // EXPECT lets the remaining rows run after a failure, and the streamed seconds name the row.
  for (const auto& c : cases) EXPECT_EQ(remainingTimeText(c.seconds, c.decimals), c.text) << c.seconds;
}

}  // namespace
