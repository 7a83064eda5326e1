#pragma once
// Device memory that waits for free space, and the cuFFT plans of the
// reconstruction's GPU paths. CUDA-only: included by the CUDA units of the
// reconstruction. Device selection and owned buffers are common/core/Device.h's.

#include <cuda_runtime.h>
#include <cufft.h>

#include <cstddef>
#include <string>

#include "common/core/Device.h"

// Allocates `bytes` on the current device once enough of it is free, checking
// once a second for a limited time and giving up when `control` is cancelled.
// Returns cudaErrorMemoryAllocation when the device is too small, the wait timed
// out or was cancelled, else cudaMalloc's result.
class RunControl;

cudaError_t allocateGpuMemory(void** devicePointer, size_t bytes, const RunControl* control = nullptr);

// Batched 1-D real-to-complex and complex-to-real plans over `rows` rows of
// `width` samples, `pitch` floats apart; spectra width / 2 + 1 bins apart.
// Throws std::invalid_argument naming the cuFFT status when a plan fails.
int createPlans1D(int* forwardPlan, int* inversePlan, int width, int rows, int pitch);

// Batched 2-D plans over `batch` images of height rows of `width` samples
// (rows `pitch` floats apart, images height x pitch apart). Throws
// std::invalid_argument naming the cuFFT status when a plan fails.
void createPlans2D(int* forwardPlan, int* inversePlan, int width, int height, int batch, int pitch);

namespace recon::gpu {

// Device memory through allocateGpuMemory; empty when the run was cancelled
// while waiting, std::runtime_error naming `what` on any other failure.
kvr::DeviceBuffer allocate(const char* operation, const char* what, size_t bytes, const RunControl& control);

// A forward and an inverse plan, destroyed together.
struct PlanPair {
  int forward = 0, inverse = 0;
  bool made = false;
  PlanPair() = default;
  PlanPair(const PlanPair&) = delete;
  PlanPair& operator=(const PlanPair&) = delete;
  ~PlanPair() { release(); }
  void release() noexcept;
};

// The thread's last CUDA error as the "Cuda error with device:" exception.
void checkLastError(const char* function, const char* file, int line);

// A cuFFT execution status other than success as std::invalid_argument
// saying that a Fourier transform on the GPU failed, with the status name and
// what to do (the call at the debug level).
void checkFft(cufftResult result, const char* call);

}  // namespace recon::gpu
