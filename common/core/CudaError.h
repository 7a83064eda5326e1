#pragma once
// CUDA failures become std::runtime_error with the message
// "Cuda error with device:<n> Error:<text> Function:<f> File:<file> Line:<line>".
// This header is plain C++ so that code outside nvcc can compose and test it.

#include <string>

namespace kvr {

std::string cudaDeviceErrorMessage(int device, const std::string& errorText, const std::string& function,
                                   const std::string& file, int line);

}  // namespace kvr
