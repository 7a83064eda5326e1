#include "RunTime.h"

#include "Log.h"

#include <cstdint>

void addRunTime(RunTimeTable& table, std::string step, double milliseconds) {
  addStepTime(table, step, milliseconds);
}

void addStepTime(RunTimeTable& table, std::string_view step, double milliseconds) {
#pragma omp critical
  {
    const auto it = table.find(step);
    if (it == table.end())
      table.emplace(std::string(step), milliseconds);
    else
      it->second += milliseconds;
  }
}

std::string formatDuration(double milliseconds) {
  constexpr std::int64_t day = 86400000, hour = 3600000, minute = 60000, second = 1000;
  const std::int64_t days = static_cast<std::int64_t>(milliseconds / day);
  double rest = milliseconds - static_cast<double>(days * day);
  const std::int64_t hours = static_cast<std::int64_t>(rest / hour);
  rest -= static_cast<double>(hours * hour);
  const std::int64_t minutes = static_cast<std::int64_t>(rest / minute);
  rest -= static_cast<double>(minutes * minute);
  const std::int64_t seconds = static_cast<std::int64_t>(rest / second);
  rest -= static_cast<double>(seconds * second);

  std::string text;
  if (days != 0) text += std::to_string(days) + " d ";
  if (days != 0 || hours != 0) text += std::to_string(hours) + " h ";
  if (days != 0 || hours != 0 || minutes != 0) text += std::to_string(minutes) + " m ";
  if (days != 0 || hours != 0 || minutes != 0 || seconds != 0) text += std::to_string(seconds) + " s ";
  return text + std::to_string(static_cast<std::int64_t>(rest)) + " ms";
}

void logRunTimeSummary(const RunTimeTable& table, bool onGpu) {
  logRunTimeBlock(table, onGpu ? "\n============ RUN TIME SUMMARY GPU ============"
                               : "\n============ RUN TIME SUMMARY CPU ============");
}

void logRunTimeBlock(const RunTimeTable& table, const std::string& header) {
  KVR_LOG(info) << header;
  for (const auto& [step, ms] : table) KVR_LOG(info) << "\t" << step << "\t" << formatDuration(ms);
  KVR_LOG(info) << "==============================================";
}

double StepClock::elapsedMs() const {
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_).count();
  return static_cast<double>(ns / 1000000);
}

void StepClock::record(RunTimeTable& table, std::string_view step) {
  addStepTime(table, step, elapsedMs());
  restart();
}
