#pragma once
// Run-time table of the GPU preprocessing: whole milliseconds per step name,
// summed over batches and the pipeline's threads, listed in name order at the end.

#include <chrono>
#include <map>
#include <mutex>
#include <string>

namespace recon {

// Whole milliseconds of a steady clock since construction or the last restart.
class Stopwatch {
public:
  double ms() const {
    return double(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count());
  }
  void restart() { start_ = Clock::now(); }

private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point start_ = Clock::now();
};

class StepTimes {
public:
  void add(const std::string& step, double milliseconds);
  std::map<std::string, double> table() const;
  // "============ RUN TIME SUMMARY ============", then "\t<step>\t<duration>" per step, at debug.
  void logSummary() const;

private:
  mutable std::mutex mutex_;
  std::map<std::string, double> table_;
};

}  // namespace recon
