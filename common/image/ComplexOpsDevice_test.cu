// Test twin of the host sample operators: the float2 operators run in a kernel
// of this (separate) module, as the renderer's kernels use them.

#include "ComplexOpsDevice_test.h"

#include <cuda_runtime.h>

namespace {

__global__ void applySampleOperators(const float2* a, const float2* b, float2* out, int n) {
  const int i = blockIdx.x * blockDim.x + threadIdx.x;
  if (i >= n) return;
  out[4 * i + 0] = a[i] + b[i];
  out[4 * i + 1] = a[i] - b[i];
  out[4 * i + 2] = a[i] * b[i];
  out[4 * i + 3] = a[i] / b[i];
}

}  // namespace

std::vector<kiss_fft_cpx> sampleOperatorsOnDevice(const std::vector<kiss_fft_cpx>& a,
                                                  const std::vector<kiss_fft_cpx>& b) {
  const int n = static_cast<int>(a.size());
  const size_t bytes = a.size() * sizeof(float2);
  float2 *da = nullptr, *db = nullptr, *dout = nullptr;
  cudaMalloc(&da, bytes);
  cudaMalloc(&db, bytes);
  cudaMalloc(&dout, 4 * bytes);
  cudaMemcpy(da, a.data(), bytes, cudaMemcpyHostToDevice);
  cudaMemcpy(db, b.data(), bytes, cudaMemcpyHostToDevice);
  applySampleOperators<<<(n + 255) / 256, 256>>>(da, db, dout, n);
  std::vector<kiss_fft_cpx> out(4 * a.size());
  cudaMemcpy(out.data(), dout, 4 * bytes, cudaMemcpyDeviceToHost);
  cudaFree(da);
  cudaFree(db);
  cudaFree(dout);
  return out;
}
