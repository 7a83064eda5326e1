#pragma once
// CUDA failures become std::runtime_error with the message
// "Cuda error with device:<n> Error:<text> Function:<f> File:<file> Line:<line>".
// This header is plain C++ so that code outside nvcc can compose and test it.

#include <string>

namespace kvr {

std::string cudaDeviceErrorMessage(int device, const std::string& errorText, const std::string& function,
                                   const std::string& file, int line);

// True when this build contains the CUDA paths.
bool cudaCompiledIn();

// Number of usable CUDA devices; 0 without a driver, without a device or in a
// build without CUDA. Never throws.
int cudaDeviceCount();

}  // namespace kvr
