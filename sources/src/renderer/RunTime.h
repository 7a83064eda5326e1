#pragma once
// Step timings of a run: milliseconds per step name, summed over threads and
// images, and the summary block written to the log at the end of a series.

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>

// Ordered by step name; looked up by string_view so that timing a step in a
// band loop allocates nothing once the step is in the table.
using RunTimeTable = std::map<std::string, double, std::less<>>;

// Adds whole milliseconds to a step inside the process-wide unnamed OpenMP
// critical section; never call it while holding that section.
void addRunTime(RunTimeTable& table, std::string step, double milliseconds);
void addStepTime(RunTimeTable& table, std::string_view step, double milliseconds);

// "1 d 2 h 3 m 4 s 5 ms": units above the largest non-zero one are left out,
// the milliseconds are always written.
std::string formatDuration(double milliseconds);

// Logs at information severity: a line break and the header naming GPU or CPU,
// one "\t<step>\t<duration>" line per step in byte order, and a closing rule.
void logRunTimeSummary(const RunTimeTable& table, bool onGpu);
// The same block under a header line of the caller's.
void logRunTimeBlock(const RunTimeTable& table, const std::string& header);

// Steady clock measuring whole milliseconds (integer division of nanoseconds).
class StepClock {
public:
  StepClock() : start_(std::chrono::steady_clock::now()) {}
  double elapsedMs() const;
  void restart() { start_ = std::chrono::steady_clock::now(); }
  // Records the time since the start (or last restart) under the step, then restarts.
  void record(RunTimeTable& table, std::string_view step);

private:
  std::chrono::steady_clock::time_point start_;
};
