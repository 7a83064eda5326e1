/*
 * Sums milliseconds per step name under a mutex, so several threads can add at once, and logs from
 * a copy so the lock is not held while writing.
 */
#include "StepTimes.h"

#include "common/core/DurationText.h"
#include "common/core/Log.h"

namespace recon {

void StepTimes::add(const std::string& step, double milliseconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A step's first use creates its entry at 0.
  table_[step] += milliseconds;
}

std::map<std::string, double> StepTimes::table() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return table_;
}

// The engine's timings are for whoever tunes it: debug.
void StepTimes::logSummary() const {
  KVR_LOG(debug) << "============ RUN TIME SUMMARY ============";
  for (const auto& [step, ms] : table()) KVR_LOG(debug) << "\t" << step << "\t" << durationToString(ms);
}

}  // namespace recon
