#include "StepTimes.h"

#include "common/core/DurationText.h"
#include "common/core/Log.h"

namespace recon {

void StepTimes::add(const std::string& step, double milliseconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  table_[step] += milliseconds;
}

std::map<std::string, double> StepTimes::table() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return table_;
}

void StepTimes::logSummary() const {
  KVR_LOG(info) << "============ RUN TIME SUMMARY ============";
  for (const auto& [step, ms] : table()) KVR_LOG(info) << "\t" << step << "\t" << durationToString(ms);
}

}  // namespace recon
