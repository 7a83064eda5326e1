// GPU steps of the noise model in a build without CUDA: each fails with the
// device message, so asking for the GPU is an error, never a silent CPU run.

#include "common/core/Device.h"
#include "NoiseGpu.h"

namespace noise::gpu {

namespace {

[[noreturn]] void unavailable(const char* function, int line) { kvr::throwNoCuda(function, __FILE__, line); }

}  // namespace

RandnKiss* createStates(int, int, uint32_t) { unavailable("noise::gpu::createStates", __LINE__); }
void releaseStates(RandnKiss*) noexcept {}
void noisyIntensity(kiss_fft_cpx*, RandnKiss*, int, int, float, float) {
  unavailable("noise::gpu::noisyIntensity", __LINE__);
}
void sensorImage(kiss_fft_cpx*, RandnKiss*, int, int, const SensorModel&) {
  unavailable("noise::gpu::sensorImage", __LINE__);
}
std::vector<RandnKiss> copyStates(const RandnKiss*, int64_t) { unavailable("noise::gpu::copyStates", __LINE__); }

}  // namespace noise::gpu
