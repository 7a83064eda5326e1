// Navigator kernel: one thread per photon, the photon and its random state kept
// in local memory for the whole walk and stored back once.
#include "common/core/CudaCheck.cuh"
#include "MCS/navigator/NavigatorStep.h"
#include "MCS/navigator/PhotonNavigator.h"

namespace mcs {

namespace {

__device__ void navigatePhoton(Particle* particles, KissState* states, uint32_t n, BaseObject** objects,
                               int* materialOfObject, const MaterialsTable& materials,
                               const PhotonCrossSectionTable& table, const GlobalSimulationParameters& params) {
  const uint32_t i = blockIdx.x * blockDim.x + threadIdx.x;
  if (i >= n) return;
  Particle photon = particles[i];
  KissState state = states[i];
  for (uint32_t steps = 0; photon.status == PHOTON_IN_FLIGHT && steps < params.maxSteps; ++steps)
    navigatorStep(photon, state, objects, materialOfObject, materials, table, params);
  particles[i] = photon;
  states[i] = state;
}

}  // namespace

__global__ void kernel_photon_navigator(Particle* particles, KissState* states, uint32_t n, BaseObject** objects,
                                        int* materialOfObject, MaterialsTable materials,
                                        PhotonCrossSectionTable table, GlobalSimulationParameters params) {
  navigatePhoton(particles, states, n, objects, materialOfObject, materials, table, params);
}

// Kept for a fused generation-transport-detection pass; no batch launches it yet.
__global__ void kernel_photon_generator_navigator_detector(Particle* particles, KissState* states, uint32_t n,
                                                           BaseObject** objects, int* materialOfObject,
                                                           MaterialsTable materials, PhotonCrossSectionTable table,
                                                           GlobalSimulationParameters params) {
  navigatePhoton(particles, states, n, objects, materialOfObject, materials, table, params);
}

void gpu_photon_navigator(Particle* particles, KissState* states, uint32_t n, BaseObject** deviceObjects,
                          int* deviceMaterialOfObject, const MaterialsTable& deviceMaterials,
                          const PhotonCrossSectionTable& deviceTable, const GlobalSimulationParameters& deviceParams,
                          unsigned threadsPerBlock) {
  if (n == 0) return;  // an empty grid is a launch error
  const unsigned block = threadsPerBlock < n ? threadsPerBlock : n;
  const unsigned grid = (n + block - 1) / block;
  kernel_photon_navigator<<<grid, block>>>(particles, states, n, deviceObjects, deviceMaterialOfObject,
                                           deviceMaterials, deviceTable, deviceParams);
  cuda_error_check("Error ", "Kernel_photon_navigator");
}

}  // namespace mcs
