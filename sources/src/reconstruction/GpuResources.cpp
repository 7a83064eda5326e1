/*
 * Gets GPU memory and cuFFT plans for the reconstruction and turns CUDA and cuFFT failures into
 * exceptions. An allocation first waits for room, then calls cudaMalloc, and `allocate` hands the
 * result over as an owning buffer. Both plan makers only work out the layout and pass it to one
 * helper, which makes a forward and an inverse plan or throws. A plan pair is later destroyed
 * through its `release`.
 */
#include "GpuResources.cuh"

#include "common/core/CudaCheck.cuh"
#include "common/core/CudaError.h"
#include "common/core/Errors.h"
#include "GpuMemoryWait.h"
#include "common/image/ImageFFT.h"
#include "common/core/Log.h"
#include "common/core/RunControl.h"

#include <chrono>
#include <iostream>
#include <thread>

namespace {

recon::GpuMemoryInfo memoryInfo() {
  size_t freeBytes = 0, totalBytes = 0;
  // The status is not looked at: both values start at 0, so a query that writes nothing reads as
  // no free memory.
  cudaMemGetInfo(&freeBytes, &totalBytes);
  return {freeBytes, totalBytes};
}

// The function, file and line go with the exception, for the developer; the
// message says what failed and what to do.
void throwPlanError(cufftResult result, const char* function, int line) {
  int device = -1;  // left unwritten without a driver
  cudaGetDevice(&device);
  kvr::detail::throwWithTrace<std::invalid_argument>(
      kvr::cudaDeviceErrorMessage(device, "the FFT plans of the reconstruction cannot be made (" +
                                              kvr::cufftResultName(result) + ")"),
      __FILE__, line, function, true);
}

// One plan of either direction: real rows `realDist` floats apart, spectra
// `complexDist` bins apart; n, inembed and onembed as cuFFT wants them.
cufftResult planMany(int* plan, int rank, int* n, int* realEmbed, int realDist, int* complexEmbed, int complexDist,
                     bool forward, int batch) {
  cufftHandle handle = 0;
  // cuFFT takes the input layout before the output layout, so the real and complex arguments
  // change places for the inverse, whose input is the spectrum. The handle reaches `*plan` on
  // success only.
  const cufftResult result =
      forward ? cufftPlanMany(&handle, rank, n, realEmbed, 1, realDist, complexEmbed, 1, complexDist, CUFFT_R2C, batch)
              : cufftPlanMany(&handle, rank, n, complexEmbed, 1, complexDist, realEmbed, 1, realDist, CUFFT_C2R, batch);
  if (result == CUFFT_SUCCESS) *plan = handle;
  return result;
}

// Forward then inverse plan; the forward one is destroyed again when the
// inverse one fails, so a failure leaves nothing to release.
void makePlanPair(int* forwardPlan, int* inversePlan, int rank, int* n, int* realEmbed, int realDist,
                  int* complexEmbed, int complexDist, int batch, const char* function) {
  cufftResult result = planMany(forwardPlan, rank, n, realEmbed, realDist, complexEmbed, complexDist, true, batch);
  if (result == CUFFT_SUCCESS) {
    result = planMany(inversePlan, rank, n, realEmbed, realDist, complexEmbed, complexDist, false, batch);
    if (result != CUFFT_SUCCESS) cufftDestroy(*forwardPlan);
  }
  if (result != CUFFT_SUCCESS) throwPlanError(result, function, __LINE__);
}

}  // namespace

cudaError_t allocateGpuMemory(void** devicePointer, size_t bytes, const RunControl* control) {
  recon::GpuMemoryWaitHooks hooks;
  hooks.query = memoryInfo;
  hooks.sleepOneSecond = [] { std::this_thread::sleep_for(std::chrono::seconds(1)); };
  hooks.control = control;
  // A wait that ends any other way returns the same code as a failed cudaMalloc, so a caller must
  // look at `control` to tell a cancelled run from a full device.
  if (recon::waitForGpuMemory(bytes, hooks, std::cerr) != recon::GpuMemoryWait::Ready) return cudaErrorMemoryAllocation;
  return cudaMalloc(devicePointer, bytes);
}

int createPlans1D(int* forwardPlan, int* inversePlan, int width, int rows, int pitch) {
  // A real row of `width` samples has width / 2 + 1 distinct bins, the rest being their
  // conjugates: 1000 samples give 501 bins. `pitch` counts floats, not bytes.
  int n[1] = {width}, realEmbed[1] = {pitch}, complexEmbed[1] = {width / 2 + 1};
  makePlanPair(forwardPlan, inversePlan, 1, n, realEmbed, pitch, complexEmbed, width / 2 + 1, rows, "createPlans1D");
  // Reached on success only, since a failed plan throws.
  return CUFFT_SUCCESS;
}

void createPlans2D(int* forwardPlan, int* inversePlan, int width, int height, int batch, int pitch) {
  const int bins = width / 2 + 1;
  // cuFFT wants the slowest dimension first, hence height before width. For images 1000 wide and
  // 800 high, successive spectra lie 800 * 501 = 400800 bins apart.
  int n[2] = {height, width}, realEmbed[2] = {height, pitch}, complexEmbed[2] = {height, bins};
  makePlanPair(forwardPlan, inversePlan, 2, n, realEmbed, height * pitch, complexEmbed, height * bins, batch,
               "createPlans2D");
}

namespace recon::gpu {

kvr::DeviceBuffer allocate(const char* operation, const char* what, size_t bytes, const RunControl& control) {
  void* pointer = nullptr;
  const cudaError_t code = allocateGpuMemory(&pointer, bytes, &control);
  if (code == cudaSuccess) return kvr::DeviceBuffer::adopt(pointer, bytes);
  cudaGetLastError();  // reported here, not again by the next launch check
  // A cancelled run gets an empty buffer instead of an exception, so callers must check for it
  // before using the pointer.
  if (control.isCancelled()) return {};
  KVR_THROW(std::runtime_error, std::string(operation) + ": cannot allocate " + std::to_string(bytes) +
                                    " bytes of GPU memory for " + what + ": " + cudaGetErrorString(code));
}

void PlanPair::release() noexcept {
  // The flag lets `release` be called again, or on a pair without plans, without destroying a
  // handle twice.
  if (!made) return;
  cufftDestroy(forward);
  cufftDestroy(inverse);
  made = false;
}

void checkLastError(const char* function, const char* file, int line) {
  // cudaGetLastError also clears the error it returns, so a failure is raised once, with the
  // caller's position.
  kvr::checkCuda(cudaGetLastError(), function, file, line);
}

void checkFft(cufftResult result, const char* call) {
  if (result != CUFFT_SUCCESS)
    KVR_THROW(std::invalid_argument, std::string(call) + ": a Fourier transform on the GPU failed (" +
                                         kvr::cufftResultName(result) + "). " + kvr::cudaFailureAdvice);
}

}  // namespace recon::gpu
