// Noise kernels: one thread per pixel, each with its own generator state, so
// no state is shared and each image continues the pixel's sequence.

#include "common/core/CudaCheck.cuh"
#include "NoiseGpu.h"

namespace {

// 16 x 16 threads per block over the image.
const dim3 blockShape(16, 16, 1);

dim3 gridFor(int width, int height) { return dim3((width + 15) / 16, (height + 15) / 16, 1); }

// Sample and state index of this thread, or false outside the image.
__device__ __forceinline__ bool pixelIndex(int width, int height, unsigned& i) {
  const unsigned x = blockIdx.x * blockDim.x + threadIdx.x;
  const unsigned y = blockIdx.y * blockDim.y + threadIdx.y;
  if (x >= static_cast<unsigned>(width) || y >= static_cast<unsigned>(height)) return false;
  i = y * static_cast<unsigned>(width) + x;
  return true;
}

}  // namespace

__global__ void initRndStates_kernel(RandnKiss* states, int width, int height, uint32_t seed) {
  unsigned i;
  if (!pixelIndex(width, height, i)) return;
  states[i] = RandnKiss::fromSeed(noise::pixelSeed(i, seed));
}

__global__ void convertToNoisyIntensity_X_kernel(kiss_fft_cpx* data, RandnKiss* states, int width, int height,
                                                 float flux, float efficiency) {
  unsigned i;
  if (!pixelIndex(width, height, i)) return;
  RandnKiss rng = states[i];
  data[i].r = noise::noisyElectrons(data[i].r, flux, efficiency, rng);
  states[i] = rng;
}

__global__ void convertToNoisyIntensity_radio_kernel(kiss_fft_cpx* data, RandnKiss* states, int width, int height,
                                                     float countsPerElectron, float darkCurrent,
                                                     float readoutDeviation, float darkOffset, float maxCount,
                                                     float divisor, float frames) {
  unsigned i;
  if (!pixelIndex(width, height, i)) return;
  const noise::SensorModel model{countsPerElectron, darkCurrent, readoutDeviation, darkOffset,
                                 maxCount,          divisor,     frames};
  RandnKiss rng = states[i];
  data[i].r = noise::sensorPixel(data[i].r, model, rng, false);
  states[i] = rng;
}

namespace noise::gpu {

RandnKiss* createStates(int width, int height, uint32_t seed) {
  RandnKiss* states = nullptr;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  KVR_CUDA_CHECK(cudaMalloc(reinterpret_cast<void**>(&states), count * sizeof(RandnKiss)));
  initRndStates_kernel<<<gridFor(width, height), blockShape>>>(states, width, height, seed);
  const cudaError_t launch = cudaGetLastError();
  if (launch != cudaSuccess) {
    cudaFree(states);
    KVR_CUDA_CHECK(launch);
  }
  return states;
}

void releaseStates(RandnKiss* states) noexcept { cudaFree(states); }

void noisyIntensity(kiss_fft_cpx* data, RandnKiss* states, int width, int height, float flux, float efficiency) {
  convertToNoisyIntensity_X_kernel<<<gridFor(width, height), blockShape>>>(data, states, width, height, flux,
                                                                           efficiency);
  KVR_CUDA_CHECK_LAUNCH();
}

void sensorImage(kiss_fft_cpx* data, RandnKiss* states, int width, int height, const SensorModel& m) {
  convertToNoisyIntensity_radio_kernel<<<gridFor(width, height), blockShape>>>(
      data, states, width, height, m.countsPerElectron, m.darkCurrent, m.readoutDeviation, m.darkOffset,
      m.maxCount, m.divisor, m.frames);
  KVR_CUDA_CHECK_LAUNCH();
}

std::vector<RandnKiss> copyStates(const RandnKiss* states, int64_t count) {
  std::vector<RandnKiss> host(static_cast<size_t>(count));
  KVR_CUDA_CHECK(cudaMemcpy(host.data(), states, host.size() * sizeof(RandnKiss), cudaMemcpyDeviceToHost));
  return host;
}

}  // namespace noise::gpu
