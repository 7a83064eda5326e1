// convertToWave_kernel and its host step: one thread per pixel, index
// arithmetic, then the per-sample function that the host loop uses too.

#include "common/core/CudaCheck.cuh"
#include "common/core/Device.h"
#include "WaveConversion.h"
#include "WaveConversionGpu.h"

namespace {

constexpr const char* kFunction = "ProjectionScreen::convertToWave";
constexpr int kThreadsPerBlock = 256;

}  // namespace

__global__ void convertToWave_kernel(float* pathLengths, float2* wave, int count, float attenuation, float phase) {
  const int i = blockIdx.x * blockDim.x + threadIdx.x;
  if (i < count) wave[i] = kvr::transmitSample(wave[i], pathLengths[i], attenuation, phase);
}

namespace kvr {

void convertToWaveOnGpu(const float* hostPathLengths, float2* deviceWave, int count, float attenuation,
                        float phase) {
  if (count <= 0) return;
  const size_t bytes = sizeof(float) * static_cast<size_t>(count);
  // Freed on every path, so a failed launch leaks nothing.
  DeviceBuffer buffer(bytes);
  buffer.upload(hostPathLengths, bytes);
  const int blocks = (count + kThreadsPerBlock - 1) / kThreadsPerBlock;
  convertToWave_kernel<<<blocks, kThreadsPerBlock>>>(buffer.as<float>(), deviceWave, count, attenuation, phase);
  checkCuda(cudaGetLastError(), kFunction, __FILE__, __LINE__);
}

}  // namespace kvr
