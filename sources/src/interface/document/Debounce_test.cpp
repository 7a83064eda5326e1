// The debounce of the undo history on a clock the test moves.

#include "interface/document/Debounce.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;

struct FakeClock {
  std::chrono::steady_clock::time_point now{};
  Debounce::Clock clock() {
    return [this] { return now; };
  }
  void advance(int ms) { now += milliseconds(ms); }
};

TEST(Debounce, ABurstSettlesOnceTheDelayAfterItsLastChange) {
  // (ms since the previous step, change?, settles?)
  const struct {
    int advance;
    bool change;
    bool settles;
  } steps[] = {
      {0, true, false},   {200, true, false}, {400, true, false},  // three quick changes
      {499, false, false}, {1, false, true},                       // 500 ms after the last
      {0, false, false},                                           // once only
      {1000, false, false},                                        // nothing pending
      {0, true, false},   {600, false, true},                      // a change after the pause
  };
  FakeClock time;
  Debounce debounce(milliseconds(500), time.clock());
  int index = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(index++);
    time.advance(s.advance);
    if (s.change) debounce.restart();
    EXPECT_EQ(debounce.settle(), s.settles);
  }
}

TEST(Debounce, RemainingCountsDownAndCancelDropsTheChange) {
  FakeClock time;
  Debounce debounce(milliseconds(500), time.clock());
  EXPECT_EQ(debounce.remaining(), milliseconds(0));
  debounce.restart();
  EXPECT_TRUE(debounce.pending());
  EXPECT_EQ(debounce.remaining(), milliseconds(500));
  time.advance(320);
  EXPECT_EQ(debounce.remaining(), milliseconds(180));
  time.now += std::chrono::microseconds(500);
  EXPECT_EQ(debounce.remaining(), milliseconds(180)) << "rounded up, never early";
  debounce.cancel();
  EXPECT_FALSE(debounce.pending());
  time.advance(1000);
  EXPECT_FALSE(debounce.settle());
}

}  // namespace
