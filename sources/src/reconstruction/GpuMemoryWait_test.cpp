#include "GpuMemoryWait.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

size_t countOf(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// A device of 1000 bytes whose free memory reaches `freeAt` bytes on the
// given check (1 = the first query).
struct FakeDevice {
  int checks = 0, sleeps = 0, freeOnCheck = 1, cancelAfterSleeps = -1;
  size_t total = 1000;

  recon::GpuMemoryWaitHooks hooks(int maxWait = recon::kGpuMemoryWaitSeconds) {
    recon::GpuMemoryWaitHooks h;
    h.query = [this] {
      ++checks;
      return recon::GpuMemoryInfo{checks >= freeOnCheck ? total : 10, total};
    };
    h.sleepOneSecond = [this] { ++sleeps; };
    h.canceled = [this] { return cancelAfterSleeps >= 0 && sleeps >= cancelAfterSleeps; };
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

TEST(WaitForGpuMemory, GivesUpAfterTheTimeLimit) {
  FakeDevice device;
  device.freeOnCheck = 1000000;
  std::ostringstream err;
  EXPECT_EQ(recon::waitForGpuMemory(500, device.hooks(7), err), recon::GpuMemoryWait::TimedOut);
  EXPECT_EQ(device.sleeps, 7);
}

TEST(WaitForGpuMemory, NeitherSleepsNorWarnsWhenMemoryIsFree) {
  FakeDevice device;
  std::ostringstream err;
  EXPECT_EQ(recon::waitForGpuMemory(1000, device.hooks(), err), recon::GpuMemoryWait::Ready);
  EXPECT_EQ(device.sleeps, 0);
  EXPECT_TRUE(err.str().empty());
}

}  // namespace
