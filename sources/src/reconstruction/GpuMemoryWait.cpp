/*
 * Compares a request first with the device's total, then over and over with a fresh reading of its
 * free memory, sleeping through the hook between readings.
 */
#include "GpuMemoryWait.h"

#include "common/core/RunControl.h"

#include <ostream>

namespace recon {

GpuMemoryWait waitForGpuMemory(size_t bytes, const GpuMemoryWaitHooks& hooks, std::ostream& err) {
  GpuMemoryInfo info = hooks.query();
  if (info.totalBytes < bytes) {
    err << "Cuda allocation error ! Required size is larger than the total GPU memory." << std::endl;
    return GpuMemoryWait::TooLarge;
  }
  int attempts = 0;
  while (info.freeBytes < bytes) {
    // Tested before the limit, so a cancel during the last permitted sleep gives Canceled, not
    // TimedOut; memory found free by then beats both.
    if (hooks.control && hooks.control->isCancelled()) return GpuMemoryWait::Canceled;
    if (attempts >= hooks.maxWaitSeconds) return GpuMemoryWait::TimedOut;
    ++attempts;
    if (attempts % 20 == 0) {
      err << "Cuda allocation warning ! Attempting to allocate memory on the GPU, but not enough of it is "
             "available now. Available: "
          << info.freeBytes << " Needed: " << bytes << std::endl;
    }
    hooks.sleepOneSecond();
    info = hooks.query();
  }
  return GpuMemoryWait::Ready;
}

}  // namespace recon
