#pragma once
// Step timings of a run: milliseconds per step name, summed over threads and
// images, and the summary block written to the log at the end of a series.

#include <chrono>
#include <map>
#include <string>

using RunTimeTable = std::map<std::string, double>;

// Adds whole milliseconds to a step inside the process-wide unnamed OpenMP
// critical section, which also serialises the image writes; never call it
// while holding that section.
void addRunTime(RunTimeTable& table, std::string step, double milliseconds);

// "1 d 2 h 3 m 4 s 5 ms": units above the largest non-zero one are left out,
// the milliseconds are always written.
std::string formatDuration(double milliseconds);

// Logs at information severity: a line break and the header naming GPU or CPU,
// one "\t<step>\t<duration>" line per step in byte order, and a closing rule.
void logRunTimeSummary(const RunTimeTable& table, bool onGpu);

// Steady clock measuring whole milliseconds (integer division of nanoseconds).
class StepClock {
public:
  StepClock() : start_(std::chrono::steady_clock::now()) {}
  double elapsedMs() const;
  void restart() { start_ = std::chrono::steady_clock::now(); }
  // Records the time since the start (or last restart) under the step, then restarts.
  void record(RunTimeTable& table, const std::string& step);

private:
  std::chrono::steady_clock::time_point start_;
};
