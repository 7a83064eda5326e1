#pragma once
// One primary photon of the cone-beam source, the same function in the
// generation kernel and in the OpenMP loop.

#include <math.h>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

#include "common/core/KissState.h"
#include "MCS/global/Kiss.h"
#include "MCS/global/NumericTools.h"
#include "MCS/global/Particle.h"

namespace mcs {

// The source spectrum as the kernel receives it: lines (MeV) and their
// cumulative distribution (last value 1).
struct ConeBeamSpectrum {
  float* energies = nullptr;
  float* cdf = nullptr;
  uint32_t size = 0;
};

// Direction isotropic inside the cone of the given aperture around the local
// +x axis, turned by rotation; energy the first spectrum line whose cumulative
// value is not below a uniform draw. Draws, in order: phi, theta, energy.
KVR_HD_INLINE void cone_beam_source_primary_generator(Particle& photon, KissState& state, glm::vec3 position,
                                                      glm::mat3 rotation, float oneMinusCosAperture,
                                                      const ConeBeamSpectrum& spectrum, uint32_t startObject) {
  const float phi = 6.2831853f * kiss_uniform(state);
  // cos(theta) uniform on [cos(aperture), 1]; near the axis sqrt(2x) keeps the
  // precision acos(1 - x) loses in single precision.
  const float x = kiss_uniform(state) * oneMinusCosAperture;
  const float theta = x < 0.001f ? sqrtf(2.0f * x) : acosf(1.0f - x);
  const float sinTheta = sinf(theta);
  photon.direction = glm::normalize(rotation * glm::vec3(cosf(theta), sinTheta * sinf(phi), sinTheta * cosf(phi)));
  int line = binary_search(kiss_uniform(state), spectrum.cdf, static_cast<int>(spectrum.size), 0);
  if (line > static_cast<int>(spectrum.size) - 1) line = static_cast<int>(spectrum.size) - 1;
  photon.energy = spectrum.energies[line];
  photon.position = position;
  photon.scatterCount = 0;
  photon.currentObject = static_cast<int16_t>(startObject);
  photon.status = PHOTON_IN_FLIGHT;
  photon.lastObject = -1;
  photon.lastSurface = -1;
}

// Fills n device photons with the generator (CUDA builds; defined in the .cu).
void launch_cone_beam_source_primary_generator(Particle* particles, KissState* states, uint32_t n,
                                               glm::vec3 position, glm::mat3 rotation, float oneMinusCosAperture,
                                               ConeBeamSpectrum spectrum, unsigned threadsPerBlock);

}  // namespace mcs
