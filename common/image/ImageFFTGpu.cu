// GPU compute steps of kvr::Image: device buffers, cuFFT plans and transforms,
// host/device copies. Every call acts on the calling thread's current device.

#include "common/core/CudaCheck.cuh"
#include "ImageBackend.h"
#include "common/core/Log.h"

#include <cufft.h>

#include <type_traits>

static_assert(std::is_same<cufftHandle, int>::value, "kvr::Image stores cuFFT plans as int");

namespace kvr::detail {

namespace {

constexpr const char* constructorName = "kvr::Image::Image";

// A failure that is reported as an exception is also cleared from the thread,
// so that the next launch check does not report it a second time.
void check(cudaError_t code, const char* function, int line) {
  if (code == cudaSuccess) return;
  cudaGetLastError();
  throwCudaError(code, function, __FILE__, line);
}

float2* deviceBuffer(size_t bytes) {
  float2* buffer = nullptr;
  check(cudaMalloc(&buffer, bytes), constructorName, __LINE__);
  return buffer;
}

int planFor(const Image& image) {
  cufftHandle plan = 0;
  const cufftResult result = cufftPlan2d(&plan, image.height, image.width, CUFFT_C2C);  // rows first
  if (result != CUFFT_SUCCESS)
    KVR_THROW(std::invalid_argument,
              std::string(constructorName) + ": cufftPlan2d: a Fourier transform on the GPU cannot be set up (" +
                  cufftResultName(result) + "). " + cudaFailureAdvice);
  return plan;
}

void freeLogged(float2*& buffer) noexcept {
  if (buffer == nullptr) return;
  const cudaError_t code = cudaFree(buffer);
  buffer = nullptr;
  if (code == cudaSuccess) return;
  try {
    int device = -1;  // left unwritten when the runtime has no device
    cudaGetDevice(&device);
    KVR_LOG(error) << cudaDeviceErrorMessage(device, cudaGetErrorString(code));
  } catch (...) {
    // A destructor must not throw, not even from logging.
  }
  cudaGetLastError();
}

}  // namespace

void gpuCreate(Image& image) {
  const size_t bytes = static_cast<size_t>(image.height) * static_cast<size_t>(image.width) * sizeof(float2);
  image.devData = deviceBuffer(bytes);
  check(cudaMemset(image.devData, 0, bytes), constructorName, __LINE__);
  image.devFFT = deviceBuffer(bytes);
  check(cudaMemset(image.devFFT, 0, bytes), constructorName, __LINE__);
  image.planFwd = planFor(image);
  image.planInv = planFor(image);
}

void gpuRelease(Image& image) noexcept {
  freeLogged(image.devData);
  freeLogged(image.devFFT);
  if (image.planFwd != Image::noPlan) cufftDestroy(image.planFwd);
  if (image.planInv != Image::noPlan) cufftDestroy(image.planInv);
  image.planFwd = image.planInv = Image::noPlan;
}

void gpuTransform(Image& image, bool inverse) {
  const cufftResult result = inverse ? cufftExecC2C(image.planInv, image.devFFT, image.devData, CUFFT_INVERSE)
                                     : cufftExecC2C(image.planFwd, image.devData, image.devFFT, CUFFT_FORWARD);
  if (result != CUFFT_SUCCESS)
    KVR_THROW(std::invalid_argument, "cufftExecC2C: a Fourier transform on the GPU failed (" + cufftResultName(result) +
                                         "). " + cudaFailureAdvice);
}

void gpuCopy(void* dst, const void* src, size_t bytes, bool toDevice, const char* function) {
  check(cudaMemcpy(dst, src, bytes, toDevice ? cudaMemcpyHostToDevice : cudaMemcpyDeviceToHost), function, __LINE__);
}

void gpuCopyComponent(void* dst, const void* src, int n, bool toDevice, const char* function) {
  const size_t sample = sizeof(float2);
  const size_t component = sizeof(float);
  const cudaError_t code = toDevice
                               ? cudaMemcpy2D(dst, sample, src, component, component, n, cudaMemcpyHostToDevice)
                               : cudaMemcpy2D(dst, component, src, sample, component, n, cudaMemcpyDeviceToHost);
  check(code, function, __LINE__);
}

void gpuZero(void* dst, size_t bytes, const char* function) { check(cudaMemset(dst, 0, bytes), function, __LINE__); }

}  // namespace kvr::detail
