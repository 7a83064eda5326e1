/*
 * Builds the text of a CUDA failure by concatenation; the period after the error text is added
 * here, before the shared advice.
 */
#include "CudaError.h"

namespace kvr {

const char* const cudaFailureAdvice =
    "Check the GPU and its driver (nvidia-smi), or compute on the processors without GPUs.";

std::string cudaDeviceErrorMessage(int device, const std::string& errorText) {
  return "Cuda error with device:" + std::to_string(device) + " Error:" + errorText + ". " + cudaFailureAdvice;
}

}  // namespace kvr
