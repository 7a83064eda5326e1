/*
 * Sums step times from several threads into one table and logs them as a block. Clocks feed the
 * table through addStepTime, which lets one writer in at a time. The logging functions walk the
 * table outside that section, so call them once the writers have finished.
 */
#include "RunTime.h"

#include "common/core/DurationText.h"

#include "common/core/Log.h"

#include <cstdint>

void addRunTime(RunTimeTable& table, std::string step, double milliseconds) {
  addStepTime(table, step, milliseconds);
}

void addStepTime(RunTimeTable& table, std::string_view step, double milliseconds) {
#pragma omp critical
  {
    // The lookup needs the section as well: another thread's insertion may relink the tree during
    // the walk.
    const auto it = table.find(step);
    if (it == table.end())
      table.emplace(std::string(step), milliseconds);
    else
      it->second += milliseconds;
  }
}

std::string formatDuration(double milliseconds) { return durationToString(milliseconds); }

void logRunTimeSummary(const RunTimeTable& table, bool onGpu) {
  logRunTimeBlock(table, onGpu ? "\n============ RUN TIME SUMMARY GPU ============"
                               : "\n============ RUN TIME SUMMARY CPU ============");
}

// The engine's timings are for whoever tunes it: debug.
void logRunTimeBlock(const RunTimeTable& table, const std::string& header) {
  KVR_LOG(debug) << header;
  for (const auto& [step, ms] : table) KVR_LOG(debug) << "\t" << step << "\t" << formatDuration(ms);
  KVR_LOG(debug) << "==============================================";
}

double StepClock::elapsedMs() const {
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_).count();
  // The division drops the fraction: 1999999 ns gives 1.
  return static_cast<double>(ns / 1000000);
}

void StepClock::record(RunTimeTable& table, std::string_view step) {
  // The time is read before addStepTime may wait for its section, and the clock restarts
  // afterwards, so that wait counts in no step.
  addStepTime(table, step, elapsedMs());
  restart();
}
