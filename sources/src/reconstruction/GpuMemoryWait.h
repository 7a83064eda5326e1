#pragma once
// Waiting for device memory held by another run or program. Plain C++ so that
// the waiting rules are tested without a device: the memory query, the sleep
// and the run's cancel token are passed in.

#include <cstddef>
#include <functional>
#include <iosfwd>

class RunControl;

namespace recon {

struct GpuMemoryInfo {
  size_t freeBytes = 0;
  size_t totalBytes = 0;
};

enum class GpuMemoryWait {
  Ready,     // enough memory is free now
  TooLarge,  // the device does not have that much memory at all
  Canceled,  // the run was cancelled while waiting
  TimedOut,  // the memory did not come free within the limit
};

// Checks once a second for a limited time (seconds to wait at most).
constexpr int kGpuMemoryWaitSeconds = 300;

struct GpuMemoryWaitHooks {
  std::function<GpuMemoryInfo()> query;
  std::function<void()> sleepOneSecond;
  const RunControl* control = nullptr;  // the run that waits; may be null
  int maxWaitSeconds = kGpuMemoryWaitSeconds;
};

// Too large: one error line on `err`. While short of free memory: a warning on
// every 20th check, a sleep, another check, until the memory is free, the run is
// cancelled or maxWaitSeconds sleeps have passed.
GpuMemoryWait waitForGpuMemory(size_t bytes, const GpuMemoryWaitHooks& hooks, std::ostream& err);

}  // namespace recon
