#include "CudaCheck.cuh"
#include "MCS/global/DeviceMemory.h"
#include "MCS/global/DeviceTwins_test.h"

namespace mcs::test {

__global__ void kernel_twins(const TwinInput* in, TwinOutput* out, unsigned n) {
  const unsigned i = blockIdx.x * blockDim.x + threadIdx.x;
  if (i < n) out[i] = twinCompute(in[i]);
}

std::vector<TwinOutput> runTwinsOnDevice(const std::vector<TwinInput>& inputs) {
  const unsigned n = static_cast<unsigned>(inputs.size());
  TwinInput* in = nullptr;
  MCS_DEVICE_UPLOAD(in, inputs.data(), n);
  TwinOutput* out = MCS_DEVICE_ALLOC(TwinOutput, n);
  kernel_twins<<<(n + 63) / 64, 64>>>(in, out, n);
  cuda_error_check("Error ", " kernel_twins");
  std::vector<TwinOutput> result(n);
  device::copyToHost(result.data(), out, sizeof(TwinOutput) * n, __FILE__, __LINE__);
  MCS_DEVICE_FREE(in);
  MCS_DEVICE_FREE(out);
  return result;
}

}  // namespace mcs::test
