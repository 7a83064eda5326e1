// Binning kernel of the flat panel: one thread per photon.
#include "common/core/CudaCheck.cuh"
#include "MCS/detector/FlatPanelBinning.h"

namespace mcs {

__global__ void kernel_flatPanelParticleAdd(const Particle* particles, uint32_t n, float* direct, float* scatter,
                                            FlatPanelGeometry geometry) {
  const uint32_t i = blockIdx.x * blockDim.x + threadIdx.x;
  if (i < n) flatPanelParticleAdd(particles[i], direct, scatter, geometry);
}

void launch_flatPanelParticleAdd(const Particle* particles, uint32_t n, float* direct, float* scatter,
                                 const FlatPanelGeometry& geometry) {
  if (n == 0) return;  // an empty grid is a launch error
  const unsigned block = 512;
  kernel_flatPanelParticleAdd<<<(n + block - 1) / block, block>>>(particles, n, direct, scatter, geometry);
  cuda_error_check("Error ", " kernel_flatPanelParticleAdd");
}

}  // namespace mcs
