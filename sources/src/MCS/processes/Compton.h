#pragma once
// Compton (incoherent) scattering: the standard parametrised cross section per
// atom with its empirical low-energy correction, and Klein-Nishina sampling of
// the scattered photon. No recoil electron is followed.

#include <math.h>

#include "common/core/KissState.h"
#include "MCS/global/GlobalSimulationParameters.h"
#include "MCS/global/Kiss.h"
#include "MCS/global/MaterialsTable.h"
#include "MCS/global/NumericTools.h"
#include "MCS/global/Particle.h"

namespace mcs {

constexpr float kElectronMassMeV = 0.5109989f;
constexpr float kTwoPi = 6.2831853f;

namespace detail {
// The parametrised cross section at X = E / mc^2 (mm^2), coefficients p1..p4.
KVR_HD_INLINE float comptonSigma(float X, float p1, float p2, float p3, float p4) {
  return p1 * logf(1.0f + 2.0f * X) / X + (p2 + p3 * X + p4 * X * X) / (1.0f + 20.0f * X + 230.0f * X * X + 440.0f * X * X * X);
}
}  // namespace detail

// Cross section per atom (mm^2) of element Z at energy E (MeV).
KVR_HD_INLINE float Compton_CSPA_standard(float E, uint16_t atomicNumber) {
  const float Z = static_cast<float>(atomicNumber);
  if (atomicNumber == 0 || E < 1e-4f) return 0.0f;
  const float p1 = Z * (2.7965e-23f + 1.9756e-27f * Z - 3.9178e-29f * Z * Z);
  const float p2 = Z * (-1.83e-23f - 1.0205e-24f * Z + 6.8241e-27f * Z * Z);
  const float p3 = Z * (6.7527e-22f - 7.3913e-24f * Z + 6.048e-27f * Z * Z);
  const float p4 = Z * (-1.9798e-21f + 2.7079e-24f * Z + 3.0274e-26f * Z * Z);
  const float T0 = Z < 1.5f ? 0.04f : 0.015f;
  const float X = fmaxf(E, T0) / kElectronMassMeV;
  const float sigma = detail::comptonSigma(X, p1, p2, p3, p4);
  if (E >= T0) return sigma;
  // Below T0 the parametrisation is continued by an empirical exponential in ln(E / T0).
  const float X1 = (T0 + 0.001f) / kElectronMassMeV;
  const float sigma1 = detail::comptonSigma(X1, p1, p2, p3, p4);
  const float c1 = -T0 * (sigma1 - sigma) / (sigma * 0.001f);
  const float c2 = Z > 1.5f ? 0.375f - 0.0556f * logf(Z) : 0.15f;
  const float y = logf(E / T0);
  return sigma * expf(-y * (c1 + c2 * y));
}

// Macroscopic cross section (mm^-1) of material m.
KVR_HD_INLINE float Compton_CS_standard(const MaterialsTable& materials, uint16_t m, float E) {
  return sumOverElements(materials, m, [E](uint16_t Z) { return Compton_CSPA_standard(E, Z); });
}

// Samples the Klein-Nishina distribution of the energy fraction eps (three
// draws per trial), turns the photon by theta, phi and lowers its energy; a
// photon left at or below the energy cut is dead.
KVR_HD_INLINE void ComptonUpdateParticle(Particle& photon, KissState& state, const GlobalSimulationParameters& params) {
  const float E = photon.energy;
  const float k = E / kElectronMassMeV;
  const float eps0 = 1.0f / (1.0f + 2.0f * k);
  const float eps0Sq = eps0 * eps0;
  const float alpha1 = -logf(eps0);
  const float alpha2 = alpha1 + 0.5f * (1.0f - eps0Sq);
  float eps, epsSq, t, s;
  do {
    if (alpha1 > alpha2 * kiss_uniform(state)) {
      eps = powf(eps0, kiss_uniform(state));
      epsSq = eps * eps;
    } else {
      epsSq = eps0Sq + (1.0f - eps0Sq) * kiss_uniform(state);
      eps = sqrtf(epsSq);
    }
    t = (1.0f - eps) / (eps * k);
    s = t * (2.0f - t);
  } while (kiss_uniform(state) > 1.0f - eps * s / (1.0f + epsSq));
  const float cosTheta = 1.0f - t;
  const float sinTheta = sqrtf(fmaxf(0.0f, s));
  const float phi = kTwoPi * kiss_uniform(state);
  photon.direction = rotateUz(glm::vec3(sinTheta * cosf(phi), sinTheta * sinf(phi), cosTheta), photon.direction);
  photon.energy = eps * E;
  if (!(photon.energy > params.minEnergy)) photon.status = PHOTON_DEAD;
}

}  // namespace mcs
