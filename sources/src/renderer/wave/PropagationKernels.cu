// The Fresnel propagation's kernels. Kernels only compute an index and call the
// per-sample functions that the CPU loops call too.

#include "common/core/CudaCheck.cuh"
#include "Propagation.h"

__global__ void propagate_kernel(float2* data, FresnelGrid grid) {
  const int x = blockIdx.x * blockDim.x + threadIdx.x;
  const int y = blockIdx.y * blockDim.y + threadIdx.y;
  if (x >= grid.width || y >= grid.height) return;
  const int i = y * grid.width + x;
  data[i] = fresnelPropagated(data[i], grid, x, y);
}

__global__ void removeCoherence_kernel(float2* data, int count) {
  const int i = blockIdx.x * blockDim.x + threadIdx.x;
  if (i < count) data[i] = coherentIntensity(data[i]);
}

// Each launch is checked at once, as every other kernel's: a launch that never
// started is not left for the next, unrelated device call to report.
void propagateOnGpu(kiss_fft_cpx* spectrum, const FresnelGrid& grid) {
  const dim3 block(16, 16, 1);
  const dim3 blocks((grid.width + 15) / 16, (grid.height + 15) / 16, 1);
  propagate_kernel<<<blocks, block>>>(reinterpret_cast<float2*>(spectrum), grid);
  KVR_CUDA_CHECK_LAUNCH();
}

void removeCoherenceOnGpu(kiss_fft_cpx* samples, int count) {
  removeCoherence_kernel<<<(count + 255) / 256, 256>>>(reinterpret_cast<float2*>(samples), count);
  KVR_CUDA_CHECK_LAUNCH();
}
