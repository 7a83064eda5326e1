/*
 * Holds the replaceable sources of the device count and list, and the decision on what to advise
 * at start. Each source is a function-local static returned by reference, so a scoped replacement
 * changes what later callers get.
 */
#include "interface/shell/GpuCheck.h"

#include "common/core/Device.h"

#include <algorithm>

namespace gpucheck {

DeviceCounter& deviceCounter() {
  static DeviceCounter counter = [] { return kvr::cudaDeviceCount(); };
  return counter;
}

DeviceLister& deviceLister() {
  static DeviceLister lister = [] { return kvr::listDevices(); };
  return lister;
}

// The length is read before the list is moved away: counter_ is declared before lister_ and so is
// initialised first.
ScopedDevices::ScopedDevices(std::vector<kvr::DeviceProperties> devices)
    : counter_([count = static_cast<int>(devices.size())] { return count; }),
      lister_([devices = std::move(devices)] { return devices; }) {}

Advice advise(int deviceCount, const std::vector<std::int32_t>& selected, bool selectionStored) {
  if (selected.empty()) return !selectionStored && deviceCount != 0 ? Advice::CompatibleGpuDetected : Advice::None;
  const bool missing = std::any_of(selected.begin(), selected.end(), [&](std::int32_t id) { return id >= deviceCount; });
  return missing ? Advice::GpuNotFound : Advice::None;
}

}  // namespace gpucheck
