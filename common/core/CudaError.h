#pragma once
// CUDA failures become std::runtime_error with the message
// "Cuda error with device:<n> Error:<text>. <what to do>". Where in the code
// the failure arose is the exception's own record (its throw file, line and
// function, and the logged stack), never part of the message a user reads.
// This header is plain C++ so that code outside nvcc can compose and test it.

#include <string>

namespace kvr {

// What a user can do about a failed GPU computation.
extern const char* const cudaFailureAdvice;

std::string cudaDeviceErrorMessage(int device, const std::string& errorText);

}  // namespace kvr
