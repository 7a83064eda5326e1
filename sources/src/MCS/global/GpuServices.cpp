/*
 * Picks and resets the CUDA device and turns values, byte counts and durations into colours or
 * text. Device selection runs in a fixed order: count the devices, wrap the index, compare the
 * major capability, then select. The text builders are separate from the functions that log or
 * print, so their results can be checked without capturing output.
 */
#include "MCS/global/GpuServices.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "common/core/Device.h"
#include "common/core/Errors.h"
#include "common/core/Log.h"

#ifdef KVR_HAVE_CUDA
#include <cuda_runtime.h>  // cudaDeviceReset
#endif

namespace mcs {

// The remainder takes the sign of device, so count is added and the remainder taken again: -1 with
// 2 devices gives -1, then 1. A count of zero must be ruled out by the caller.
int wrapDeviceIndex(int device, int count) { return ((device % count) + count) % count; }

// Only the major number counts: a 3.5 device passes 3.0 but fails 3.5.
bool meetsMinimumMajor(int major, float minimumMajor) { return !(minimumMajor > static_cast<float>(major)); }

void set_gpu_device(int device, float minimumMajor) {
  const int count = kvr::cudaDeviceCount();  // 0 without driver, device or CUDA build
  // This has to come before the wrapping below, which divides by count.
  if (count == 0) KVR_THROW(std::runtime_error, "No CUDA device found");
  const kvr::DeviceProperties prop = kvr::deviceProperties(wrapDeviceIndex(device, count));
  if (!meetsMinimumMajor(prop.major, minimumMajor)) {
    // The longest float printed with %f needs 47 characters and a terminator, so 64 bytes suffice;
    // 3.5 appears as 3.500000.
    char number[64];
    std::snprintf(number, sizeof number, "%f", minimumMajor);
    KVR_THROW(std::runtime_error, std::string("Your device isn't compatible with the minimum required CUDA version: ") +
                                      number);
  }
  // A failed selection is only logged, as the engine always did: its later
  // CUDA calls fail on their own.
  const std::string failure = kvr::trySelectDevice(prop.id);
  if (!failure.empty()) KVR_LOG(error) << failure;
  KVR_LOG(info) << "CUDA device used: " << prop.name;
}

// The reset destroys the allocations this process holds on the current device, so device pointers
// obtained earlier must not be used or freed afterwards.
int reset_gpu() {
  KVR_LOG(debug) << "Reset GPU to clear all data allocated.";
#ifdef KVR_HAVE_CUDA
  return static_cast<int>(cudaDeviceReset());
#else
  return -1;
#endif
}

// Each quarter of the range moves one channel while the other two stay at 0 or 1. On 0 to 0.1, the
// value 0.0125 lies in the first quarter: green is 4 * 0.0125 / 0.1 = 0.5 and blue stays 1. The
// range is a divisor, so minimum must lie below maximum.
glm::vec3 color_from_value(float value, float minimum, float maximum) {
  value = std::min(std::max(value, minimum), maximum);
  const double range = static_cast<double>(maximum) - minimum;
  glm::vec3 colour(1.0f);
  if (value < minimum + range / 4) {
    colour.r = 0.0f;
    colour.g = static_cast<float>(4 * (value - minimum) / range);
  } else if (value < minimum + range / 2) {
    colour.r = 0.0f;
    colour.b = static_cast<float>(1 + 4 * (minimum + range / 4 - value) / range);
  } else {
    // Blue is absent from the upper half: red rises to 1 in the third quarter, then green falls to
    // 0 in the fourth.
    colour.b = 0.0f;
    if (value < minimum + 3 * range / 4)
      colour.r = static_cast<float>(4 * (value - minimum - range / 2) / range);
    else
      colour.g = static_cast<float>(1 + 4 * (minimum + 3 * range / 4 - value) / range);
  }
  return colour;
}

std::string memoryUsageText(const std::string& label, unsigned int bytes) {
  // The integer part of log1000(bytes), counted without logarithms so that
  // 0 bytes (log undefined) gives "0B".
  static const char* const units[] = {"B", "kB", "MB", "GB"};
  int p = 0;
  double scale = 1.0;
  // For 1500000 bytes the scale grows to 1000, then 1000000, and stops, giving 1.5MB. The bound on
  // p keeps the index inside units.
  while (p < 3 && bytes >= scale * 1000.0) {
    scale *= 1000.0;
    ++p;
  }
  std::ostringstream text;
  // The stream's default of six significant digits shortens long amounts: 1234567 bytes read
  // 1.23457MB.
  text << "[Memory usage]" << label << static_cast<float>(bytes / scale) << units[p];
  return text.str();
}

void print_memory_usage(std::string label, unsigned int bytes) { KVR_LOG(debug) << memoryUsageText(label, bytes); }

std::string runTimeText(const std::string& label, double seconds) {
  const int h = static_cast<int>(seconds / 3600);
  double rest = seconds - 3600.0 * h;
  const int m = static_cast<int>(rest / 60);
  rest -= 60.0 * m;
  const int s = static_cast<int>(rest);
  const int ms = static_cast<int>((rest - s) * 1000);
  std::string text = "[\033[32;01mRun time\033[00m] " + label + ": ";
  if (h > 0) text += std::to_string(h) + " h ";
  if (m > 0) text += std::to_string(m) + " m ";
  if (s > 0) text += std::to_string(s) + " s ";
  return text + std::to_string(ms) + " ms\n";
}

void print_run_time(std::string label, double seconds) {
  std::fputs(runTimeText(label, seconds).c_str(), stdout);
  // The flush makes the line appear at once even when standard output is buffered.
  std::fflush(stdout);
}

}  // namespace mcs
