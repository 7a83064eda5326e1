#pragma once
// CUDA failures become std::runtime_error with the message
// "Cuda error with device:<n> Error:<text> Function:<f> File:<file> Line:<line>".
// This header is plain C++ so that code outside nvcc can compose and test it.

#include <cstddef>
#include <string>
#include <vector>

namespace kvr {

std::string cudaDeviceErrorMessage(int device, const std::string& errorText, const std::string& function,
                                   const std::string& file, int line);

// True when this build contains the CUDA paths.
bool cudaCompiledIn();

// Number of usable CUDA devices; 0 without a driver, without a device or in a
// build without CUDA. Never throws.
int cudaDeviceCount();

struct CudaDeviceInfo {
  int index = 0;  // the runtime's device number
  std::string name;
  std::size_t totalMemoryBytes = 0;
};

// The usable CUDA devices in device order; a device whose properties cannot
// be read is left out, so index need not equal the position. Empty without a
// driver, without a device or in a build without CUDA. Never throws.
std::vector<CudaDeviceInfo> cudaDevices();

}  // namespace kvr
