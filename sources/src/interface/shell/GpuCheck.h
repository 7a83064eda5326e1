#pragma once
// The check of the selected GPUs when the main window starts: a machine with
// GPUs and no choice yet is offered the processing devices; a choice that
// names a device the machine no longer has asks for a new one.

#include <cstdint>
#include <functional>
#include <vector>

#include "common/core/Device.h"
#include "common/core/ScopedReplacement.h"

namespace gpucheck {

// The number of CUDA devices of this machine: kvr::cudaDeviceCount unless a
// test put another count in its place. GUI thread only.
using DeviceCounter = std::function<int()>;
DeviceCounter& deviceCounter();

// Puts a counter in place for its lifetime, then the previous one back.
using ScopedDeviceCounter = kvr::ScopedReplacement<DeviceCounter, deviceCounter>;

// The CUDA devices of this machine with their names and memory:
// kvr::listDevices unless a test put another list in its place. GUI thread only.
using DeviceLister = std::function<std::vector<kvr::DeviceProperties>()>;
DeviceLister& deviceLister();

// Puts a fixed device list in place for its lifetime, and its length as the
// device count, then the previous ones back.
class ScopedDevices {
public:
  explicit ScopedDevices(std::vector<kvr::DeviceProperties> devices);

private:
  ScopedDeviceCounter counter_;
  kvr::ScopedReplacement<DeviceLister, deviceLister> lister_;
};

enum class Advice {
  None,
  CompatibleGpuDetected,  // GPUs and no stored choice: offer them
  GpuNotFound,            // the choice names a device this machine lacks
};

// selectionStored: whether the setting "GPUids" exists, even empty (an empty
// stored list is a choice: the CPU only).
Advice advise(int deviceCount, const std::vector<std::int32_t>& selected, bool selectionStored);

}  // namespace gpucheck
