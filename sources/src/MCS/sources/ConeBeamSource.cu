// Generation kernel of the cone-beam source: one thread per photon.
#include "common/core/CudaCheck.cuh"
#include "MCS/sources/PrimaryGenerator.h"

namespace mcs {

__global__ void kernel_cone_beam_source_primary_generator(Particle* particles, KissState* states, uint32_t n,
                                                          glm::vec3 position, glm::mat3 rotation,
                                                          float oneMinusCosAperture, ConeBeamSpectrum spectrum,
                                                          uint32_t startObject) {
  const uint32_t i = blockIdx.x * blockDim.x + threadIdx.x;
  if (i >= n) return;
  KissState state = states[i];
  Particle photon = particles[i];
  cone_beam_source_primary_generator(photon, state, position, rotation, oneMinusCosAperture, spectrum, startObject);
  particles[i] = photon;
  states[i] = state;
}

void launch_cone_beam_source_primary_generator(Particle* particles, KissState* states, uint32_t n,
                                               glm::vec3 position, glm::mat3 rotation, float oneMinusCosAperture,
                                               ConeBeamSpectrum spectrum, unsigned threadsPerBlock) {
  if (n == 0) return;  // an empty grid is a launch error
  const unsigned blocks = (n + threadsPerBlock - 1) / threadsPerBlock;
  kernel_cone_beam_source_primary_generator<<<blocks, threadsPerBlock>>>(particles, states, n, position, rotation,
                                                                        oneMinusCosAperture, spectrum, 0);
  cuda_error_check("Error ", " kernel_cone_beam_source_primary_generator");
}

}  // namespace mcs
