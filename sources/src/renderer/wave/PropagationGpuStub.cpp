// The renderer's device services in a build without CUDA: every use fails with
// the device message, and nothing can have been allocated.

#include "common/core/CudaError.h"
#include "common/core/Errors.h"
#include "Propagation.h"
#include "renderer/RenderDevice.h"

namespace {

[[noreturn]] void unavailable(const char* function, int line) {
  KVR_THROW(std::runtime_error,
            kvr::cudaDeviceErrorMessage(-1, "CUDA support is not compiled into this build", function, __FILE__, line));
}

}  // namespace

void propagateOnGpu(kiss_fft_cpx*, const FresnelGrid&) { unavailable("propagateWave", __LINE__); }
void removeCoherenceOnGpu(kiss_fft_cpx*, int) { unavailable("propagateWave", __LINE__); }

std::string selectRenderDevice(int) { return "CUDA support is not compiled into this build"; }

DeviceFloats::DeviceFloats(const std::vector<float>&) { unavailable("DeviceFloats::DeviceFloats", __LINE__); }
DeviceFloats::~DeviceFloats() = default;
DeviceFloats& DeviceFloats::operator=(DeviceFloats&& other) noexcept {
  data_ = other.data_;
  other.data_ = nullptr;
  return *this;
}
void DeviceFloats::reset() noexcept { data_ = nullptr; }
