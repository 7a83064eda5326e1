#pragma once
// Error helpers of the CUDA code (included by .cu files and by C++ files of the
// CUDA-only units; never by code that must build without the toolkit).

#include <cuda_runtime.h>

#include "CudaError.h"
#include "Errors.h"

namespace kvr {

// Throws std::runtime_error with the device message when code is not
// cudaSuccess; the caller's function, file and line go with the exception.
inline void throwCudaError(cudaError_t code, const char* function, const char* file, int line) {
  int device = -1;  // cudaGetDevice leaves it unwritten without a driver
  cudaGetDevice(&device);
  detail::throwWithTrace<std::runtime_error>(cudaDeviceErrorMessage(device, cudaGetErrorString(code)), file, line,
                                             function, true);
}

inline void checkCuda(cudaError_t code, const char* function, const char* file, int line) {
  if (code != cudaSuccess) throwCudaError(code, function, file, line);
}

}  // namespace kvr

// HandleError: "Cuda error: <CUDA error text>. <what to do>", logged and
// thrown; the caller's file and line go with the exception.
inline void HandleError(cudaError_t err, const char* file, int line) {
  if (err != cudaSuccess)
    kvr::detail::throwWithTrace<std::runtime_error>(
        std::string("Cuda error: ") + cudaGetErrorString(err) + ". " + kvr::cudaFailureAdvice, file, line,
        "HandleError", true);
}
#define HANDLE_ERROR(err) (HandleError((err), __FILE__, __LINE__))

// Checks the error left by the last kernel launch: prefix + error text + suffix.
// Without an error nothing happens and nothing is cleared.
inline void cuda_error_check(const char* prefix, const char* suffix) {
  if (cudaPeekAtLastError() != cudaSuccess)
    KVR_THROW(std::runtime_error, std::string(prefix) + cudaGetErrorString(cudaGetLastError()) + suffix);
}

// KVR_CUDA_CHECK wraps a runtime call; KVR_CUDA_CHECK_LAUNCH follows every kernel
// launch of the common library (reads and clears the thread's last error).
#define KVR_CUDA_CHECK(call) ::kvr::checkCuda((call), BOOST_CURRENT_FUNCTION, __FILE__, __LINE__)
#define KVR_CUDA_CHECK_LAUNCH() ::kvr::checkCuda(cudaGetLastError(), BOOST_CURRENT_FUNCTION, __FILE__, __LINE__)
