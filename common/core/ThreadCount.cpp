/*
 * Bounds the requested thread count by the processors available and keeps the setting's name
 * behind a mutex.
 */
#include "ThreadCount.h"

#include <omp.h>

#include <algorithm>
#include <mutex>
#include <utility>

int maxThreadCount() {
  constexpr int kPerProcessor = 4;
  constexpr int kFloor = 64;
  // 8 processors give 32, so the floor of 64 holds; 32 give 128.
  return std::max(kFloor, kPerProcessor * omp_get_num_procs());
}

bool isThreadCountAllowed(int n) { return n == -1 || (n >= 1 && n <= maxThreadCount()); }

namespace {

std::mutex settingMutex;
std::string& setting() {
  static std::string name = "Nthreads";
  return name;
}

}  // namespace

std::string threadCountSetting() {
  std::lock_guard<std::mutex> lock(settingMutex);
  // The copy is made before the lock goes.
  return setting();
}

void setThreadCountSetting(std::string name) {
  std::lock_guard<std::mutex> lock(settingMutex);
  setting() = std::move(name);
}
