#include "common/core/CudaCheck.cuh"
#include "MCS/global/DeviceMemory.h"
#include "MCS/global/DeviceTwins_test.h"

namespace mcs::test {

__global__ void kernel_twins(const TwinInput* in, TwinOutput* out, unsigned n, MaterialsTable materials,
                             PhotonCrossSectionTable table) {
  const unsigned i = blockIdx.x * blockDim.x + threadIdx.x;
  if (i < n) out[i] = twinCompute(in[i], materials, table);
}

std::vector<TwinOutput> runTwinsOnDevice(const std::vector<TwinInput>& inputs, const MaterialsTable& hostMaterials,
                                         const PhotonCrossSectionTable& deviceTable) {
  const unsigned n = static_cast<unsigned>(inputs.size());
  MaterialsTable materials = hostMaterials;
  materials.nbElements = materials.firstEntry = materials.Z = nullptr;
  materials.atomsPerVolume = nullptr;
  MCS_DEVICE_UPLOAD(materials.nbElements, hostMaterials.nbElements, hostMaterials.nbMaterials);
  MCS_DEVICE_UPLOAD(materials.firstEntry, hostMaterials.firstEntry, hostMaterials.nbMaterials);
  MCS_DEVICE_UPLOAD(materials.Z, hostMaterials.Z, hostMaterials.nbEntries);
  MCS_DEVICE_UPLOAD(materials.atomsPerVolume, hostMaterials.atomsPerVolume, hostMaterials.nbEntries);
  TwinInput* in = nullptr;
  MCS_DEVICE_UPLOAD(in, inputs.data(), n);
  TwinOutput* out = MCS_DEVICE_ALLOC(TwinOutput, n);
  kernel_twins<<<(n + 63) / 64, 64>>>(in, out, n, materials, deviceTable);
  cuda_error_check("Error ", " kernel_twins");
  std::vector<TwinOutput> result(n);
  kvr::copyToHost(result.data(), out, sizeof(TwinOutput) * n, __FILE__, __LINE__);
  MCS_DEVICE_FREE(in);
  MCS_DEVICE_FREE(out);
  for (void* array : {static_cast<void*>(materials.nbElements), static_cast<void*>(materials.firstEntry),
                      static_cast<void*>(materials.Z), static_cast<void*>(materials.atomsPerVolume)})
    MCS_DEVICE_FREE(array);
  return result;
}

}  // namespace mcs::test
