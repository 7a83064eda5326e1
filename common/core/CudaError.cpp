#include "CudaError.h"

namespace kvr {

std::string cudaDeviceErrorMessage(int device, const std::string& errorText, const std::string& function,
                                   const std::string& file, int line) {
  return "Cuda error with device:" + std::to_string(device) + " Error:" + errorText + " Function:" + function +
         " File:" + file + " Line:" + std::to_string(line);
}

}  // namespace kvr
