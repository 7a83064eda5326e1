#pragma once
// GPU compute steps of the noise model, behind plain C++ so that only the .cu
// file goes through nvcc. Every allocation, copy and launch is checked and a
// failure throws std::runtime_error with the device message; in a build
// without CUDA every step throws that message. Launches go to the calling
// thread's current device and default stream.

#include "NoisePixel.h"
#include "common/core/RandnKiss.h"

#include <kiss_fft.h>

#include <cstdint>
#include <vector>

namespace noise::gpu {

// width x height states seeded from `seed` by pixelSeed, on the current device.
RandnKiss* createStates(int width, int height, uint32_t seed);
void releaseStates(RandnKiss* states) noexcept;

// The radio and X kernels over a device image of width x height samples, whose
// states are the first width x height of `states`.
void noisyIntensity(kiss_fft_cpx* data, RandnKiss* states, int width, int height, float flux, float efficiency);
void sensorImage(kiss_fft_cpx* data, RandnKiss* states, int width, int height, const SensorModel& model);

// Host copy of the first `count` states (for comparing the paths).
std::vector<RandnKiss> copyStates(const RandnKiss* states, int64_t count);

}  // namespace noise::gpu
