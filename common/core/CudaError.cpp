#include "CudaError.h"

#ifdef KVR_HAVE_CUDA
#include <cuda_runtime.h>
#endif

namespace kvr {

std::string cudaDeviceErrorMessage(int device, const std::string& errorText, const std::string& function,
                                   const std::string& file, int line) {
  return "Cuda error with device:" + std::to_string(device) + " Error:" + errorText + " Function:" + function +
         " File:" + file + " Line:" + std::to_string(line);
}

bool cudaCompiledIn() {
#ifdef KVR_HAVE_CUDA
  return true;
#else
  return false;
#endif
}

int cudaDeviceCount() {
#ifdef KVR_HAVE_CUDA
  int count = 0;  // left unwritten when the call fails (no driver on the machine)
  if (cudaGetDeviceCount(&count) != cudaSuccess) {
    cudaGetLastError();  // clear the sticky error for later calls
    return 0;
  }
  return count;
#else
  return 0;
#endif
}

std::vector<CudaDeviceInfo> cudaDevices() {
  std::vector<CudaDeviceInfo> devices;
#ifdef KVR_HAVE_CUDA
  const int count = cudaDeviceCount();
  for (int i = 0; i < count; ++i) {
    cudaDeviceProp properties{};
    if (cudaGetDeviceProperties(&properties, i) != cudaSuccess) {
      cudaGetLastError();
      continue;
    }
    devices.push_back({i, properties.name, properties.totalGlobalMem});
  }
#endif
  return devices;
}

}  // namespace kvr
