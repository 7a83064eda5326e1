#include "interface/shell/GpuCheck.h"

#include <algorithm>

namespace gpucheck {

DeviceCounter& deviceCounter() {
  static DeviceCounter counter = [] { return kvr::cudaDeviceCount(); };
  return counter;
}

ScopedDeviceCounter::ScopedDeviceCounter(DeviceCounter counter) : saved_(deviceCounter()) {
  deviceCounter() = std::move(counter);
}

ScopedDeviceCounter::~ScopedDeviceCounter() { deviceCounter() = std::move(saved_); }

DeviceLister& deviceLister() {
  static DeviceLister lister = [] { return kvr::cudaDevices(); };
  return lister;
}

ScopedDevices::ScopedDevices(std::vector<kvr::CudaDeviceInfo> devices)
    : counter_([count = static_cast<int>(devices.size())] { return count; }), saved_(deviceLister()) {
  deviceLister() = [devices = std::move(devices)] { return devices; };
}

ScopedDevices::~ScopedDevices() { deviceLister() = std::move(saved_); }

Advice advise(int deviceCount, const std::vector<std::int32_t>& selected, bool selectionStored) {
  if (selected.empty()) return !selectionStored && deviceCount != 0 ? Advice::CompatibleGpuDetected : Advice::None;
  const bool missing = std::any_of(selected.begin(), selected.end(), [&](std::int32_t id) { return id >= deviceCount; });
  return missing ? Advice::GpuNotFound : Advice::None;
}

}  // namespace gpucheck
