/*
 * Drives the wait against a fake device, so that no test needs a GPU or spends real seconds. The
 * fake counts queries and sleeps, and its hooks feed those counts back: the number of queries
 * decides when memory comes free, the number of sleeps when the token is cancelled. The tests then
 * compare the result, the sleeps taken and the text written to the stream.
 */
#include "GpuMemoryWait.h"

#include "common/core/RunControl.h"

#include <gtest/gtest.h>

#include <future>
#include <sstream>
#include <string>
#include <thread>

namespace {

size_t countOf(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// A device of 1000 bytes whose free memory reaches `freeAt` bytes on the
// given check (1 = the first query), waited for by a run whose token is
// cancelled after the given number of sleeps.
struct FakeDevice {
  // With -1 the cancel never fires, as the sleep count starts at 0 and only grows.
  int checks = 0, sleeps = 0, freeOnCheck = 1, cancelAfterSleeps = -1;
  size_t total = 1000;
  RunControl control;

  recon::GpuMemoryWaitHooks hooks(int maxWait = recon::kGpuMemoryWaitSeconds) {
    recon::GpuMemoryWaitHooks h;
    // The hooks hold pointers into this object, so it must outlive them and stay where it is.
    h.query = [this] {
      ++checks;
      return recon::GpuMemoryInfo{checks >= freeOnCheck ? total : 10, total};
    };
    h.sleepOneSecond = [this] {
      if (++sleeps == cancelAfterSleeps) control.cancel();
    };
    h.control = &control;
    h.maxWaitSeconds = maxWait;
    return h;
  }
};

TEST(WaitForGpuMemory, RefusesMoreThanTheDeviceHoldsAtOnce) {
  FakeDevice device;
  std::ostringstream err;
  EXPECT_EQ(recon::waitForGpuMemory(1001, device.hooks(), err), recon::GpuMemoryWait::TooLarge);
  EXPECT_EQ(device.sleeps, 0);
  EXPECT_EQ(countOf(err.str(), "Cuda allocation error ! Required size is larger than the total GPU memory."), 1u);
}

TEST(WaitForGpuMemory, WarnsEveryTwentiethCheckWhileWaiting) {
  FakeDevice device;
  // Query 1 comes before any sleep, so query 46 follows sleep 45; the warnings fall at attempts 20
  // and 40, hence two.
  device.freeOnCheck = 46;
  std::ostringstream err;
  EXPECT_EQ(recon::waitForGpuMemory(500, device.hooks(), err), recon::GpuMemoryWait::Ready);
  EXPECT_EQ(device.sleeps, 45);
  EXPECT_EQ(countOf(err.str(), "Cuda allocation warning !"), 2u);
  EXPECT_NE(err.str().find("Available: 10 Needed: 500"), std::string::npos) << err.str();
}

TEST(WaitForGpuMemory, StopsWaitingWhenTheRunIsCancelled) {
  FakeDevice device;
  device.freeOnCheck = 1000000;
  device.cancelAfterSleeps = 3;
  std::ostringstream err;
  EXPECT_EQ(recon::waitForGpuMemory(500, device.hooks(), err), recon::GpuMemoryWait::Canceled);
  EXPECT_EQ(device.sleeps, 3);
}

// The GUI cancels from its own thread while the run sleeps: the wait ends at
// the next check, after that one sleep.
TEST(WaitForGpuMemory, CancelFromAnotherThreadEndsTheWaitAtTheNextCheck) {
  FakeDevice device;
  device.freeOnCheck = 1000000;
  std::promise<void> asleep, cancelled;
  std::shared_future<void> cancelledFuture = cancelled.get_future().share();
  recon::GpuMemoryWaitHooks hooks = device.hooks();
  hooks.sleepOneSecond = [&] {
    // A promise can be set only once, hence the test for the first sleep. The wait below holds the
    // sleep open until the token is cancelled, so the next check is certain to see it, whatever
    // the thread timing.
    if (++device.sleeps == 1) asleep.set_value();
    cancelledFuture.wait();
  };
  std::thread gui([&] {
    asleep.get_future().wait();
    device.control.cancel();
    cancelled.set_value();
  });
  std::ostringstream err;
  const recon::GpuMemoryWait result = recon::waitForGpuMemory(500, hooks, err);
  gui.join();
  EXPECT_EQ(result, recon::GpuMemoryWait::Canceled);
  EXPECT_EQ(device.sleeps, 1);
}

TEST(WaitForGpuMemory, GivesUpAfterTheTimeLimit) {
  FakeDevice device;
  device.freeOnCheck = 1000000;
  std::ostringstream err;
  // Seven sleeps make eight queries: the last reading is still examined before the wait gives up.
  EXPECT_EQ(recon::waitForGpuMemory(500, device.hooks(7), err), recon::GpuMemoryWait::TimedOut);
  EXPECT_EQ(device.sleeps, 7);
}

TEST(WaitForGpuMemory, NeitherSleepsNorWarnsWhenMemoryIsFree) {
  FakeDevice device;
  std::ostringstream err;
  // A request equal to the whole device is accepted, since only a larger one is refused.
  EXPECT_EQ(recon::waitForGpuMemory(1000, device.hooks(), err), recon::GpuMemoryWait::Ready);
  EXPECT_EQ(device.sleeps, 0);
  EXPECT_TRUE(err.str().empty());
}

}  // namespace
