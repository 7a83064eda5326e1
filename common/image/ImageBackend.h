#pragma once
// Internal to the image unit: the compute steps of kvr::Image. The image code
// settles preconditions and domains once, then hands one element-wise job to
// the host loop or to the GPU kernels. The GPU functions are implemented in
// the .cu files, or by stubs that fail in a build without CUDA.

#include "ImageFFT.h"

#include <cstddef>

namespace kvr::detail {

enum class ElementOp { fill, add, subtract, multiply, divide, timesFactors, addValue, timesValue, overScalar };

// out[i] = a[i] op b[i] (or op factors[i], value, scalar) for i < n. Operands
// that the operation does not use stay null. For a GPU image every pointer is
// a device address.
struct ElementJob {
  ElementOp op = ElementOp::fill;
  const kiss_fft_cpx* a = nullptr;
  const kiss_fft_cpx* b = nullptr;
  const float* factors = nullptr;
  kiss_fft_cpx value{0.0f, 0.0f};
  float scalar = 1.0f;
  kiss_fft_cpx* out = nullptr;
  int n = 0;
};

void runOnHost(const ElementJob& job);

// Launch shape of every image kernel: one thread per sample, 256 per block.
constexpr unsigned threadsPerBlock = 256;
inline unsigned blocksFor(int n) { return (static_cast<unsigned>(n) + threadsPerBlock - 1) / threadsPerBlock; }

// Launches the job's kernel on the default stream, then checks the launch;
// failures name `function`.
void gpuRun(const ElementJob& job, const char* function);

// Allocates and zeroes both device buffers and builds both plans, storing each
// in the image as soon as it exists, so that gpuRelease frees a partial build.
void gpuCreate(Image& image);
void gpuRelease(Image& image) noexcept;
void gpuTransform(Image& image, bool inverse);

// Blocking copies between host and device; bytes of whole samples.
void gpuCopy(void* dst, const void* src, size_t bytes, bool toDevice, const char* function);
// One float per 8-byte sample: the device side is strided (pitch 8), the host
// side packed (pitch 4). Pointers already include the component's offset.
void gpuCopyComponent(void* dst, const void* src, int n, bool toDevice, const char* function);
void gpuZero(void* dst, size_t bytes, const char* function);

}  // namespace kvr::detail
