#pragma once
// Progress of a run made of steps: phases without a count, and steps counted
// in units of like size (batches, projections), whose remaining time is the
// step's elapsed wall time extrapolated over the units left.

#include "common/core/RunControl.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace runs {

class StepProgress {
public:
  explicit StepProgress(const RunControl& control) : control_(control) {}

  // A phase without a count: fraction and remaining time unknown (-1).
  void phase(const std::string& text);
  // A counted step of `total` units begins: reported as none done.
  void start(std::int64_t total, const std::string& text);
  // One more unit of the step finished, `current` its index; any thread.
  void unitDone(std::int64_t current = -1);

private:
  RunProgress base() const;

  const RunControl& control_;
  std::string step_;
  int stepIndex_ = -1;
  std::int64_t total_ = 0;
  std::atomic<std::int64_t> done_{0};
  std::chrono::steady_clock::time_point start_;
};

}  // namespace runs
