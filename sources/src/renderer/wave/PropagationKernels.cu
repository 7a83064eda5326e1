// The renderer's kernels and device services. Kernels only compute an index and
// call the per-sample functions that the CPU loops call too.

#include "common/core/CudaCheck.cuh"
#include "Propagation.h"
#include "renderer/RenderDevice.h"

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

// The launches are left unchecked on purpose: the image operations that follow
// on the same stream report any device failure.
void propagateOnGpu(kiss_fft_cpx* spectrum, const FresnelGrid& grid) {
  const dim3 block(16, 16, 1);
  const dim3 blocks((grid.width + 15) / 16, (grid.height + 15) / 16, 1);
  propagate_kernel<<<blocks, block>>>(reinterpret_cast<float2*>(spectrum), grid);
}

void removeCoherenceOnGpu(kiss_fft_cpx* samples, int count) {
  removeCoherence_kernel<<<(count + 255) / 256, 256>>>(reinterpret_cast<float2*>(samples), count);
}

std::string selectRenderDevice(int id) {
  const cudaError_t err = cudaSetDevice(id);
  if (err == cudaSuccess) return {};
  cudaGetLastError();  // the failure must not be blamed on the next launch
  return cudaGetErrorString(err);
}

DeviceFloats::DeviceFloats(const std::vector<float>& host) {
  const size_t bytes = host.size() * sizeof(float);
  KVR_CUDA_CHECK(cudaMalloc(reinterpret_cast<void**>(&data_), bytes));
  try {
    KVR_CUDA_CHECK(cudaMemcpy(data_, host.data(), bytes, cudaMemcpyHostToDevice));
  } catch (...) {
    reset();
    throw;
  }
}

DeviceFloats::~DeviceFloats() { reset(); }

DeviceFloats& DeviceFloats::operator=(DeviceFloats&& other) noexcept {
  if (this != &other) {
    reset();
    data_ = other.data_;
    other.data_ = nullptr;
  }
  return *this;
}

void DeviceFloats::reset() noexcept {
  if (data_) cudaFree(data_);
  data_ = nullptr;
}
