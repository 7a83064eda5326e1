#include "RunControl.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(RunControl, CancelFromAnotherThreadIsSeenByTheRun) {
  RunControl control;
  EXPECT_FALSE(control.isCancelled());
  std::thread other([&control] { control.cancel(); });
  other.join();
  EXPECT_TRUE(control.isCancelled());
  control.cancel();  // a second request changes nothing
  EXPECT_TRUE(control.isCancelled());
}

// An engine's own mutex and flag as the token's storage: both sides see the
// same request whichever of them makes it.
TEST(RunControl, FlagKeptElsewhereIsSharedBothWays) {
  std::mutex mutex;
  bool engineFlag = false;
  RunControl control(mutex, engineFlag);
  control.cancel();
  EXPECT_TRUE(engineFlag);

  bool otherFlag = false;
  RunControl other(mutex, otherFlag);
  {
    std::lock_guard<std::mutex> lock(mutex);
    otherFlag = true;
  }
  EXPECT_TRUE(other.isCancelled());
}

TEST(RunControl, ReportsReachTheCallbackOnlyWhenOneIsSet) {
  RunControl control;
  control.report(RunProgress{});  // no callback: dropped
  std::vector<RunProgress> seen;
  control.setProgressCallback([&seen](const RunProgress& p) { seen.push_back(p); });
  RunProgress p;
  p.step = "Computing projections";
  p.done = 3;
  p.total = 10;
  p.fraction = 0.3;
  control.report(p);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].step, "Computing projections");
  EXPECT_EQ(seen[0].done, 3);
  EXPECT_EQ(seen[0].total, 10);
  control.setProgressCallback({});
  control.report(p);
  EXPECT_EQ(seen.size(), 1u);
}

}  // namespace
