#pragma once
// Rayleigh (coherent) scattering from the Livermore data: tabulated cross
// sections per atom and atomic scattering functions F(x, Z), x = sin(theta/2)/lambda.
// The data arrays are the "cs" and "sf" files (element Z's pairs start at the
// float index given by the Rayleigh_LV_* tables).

#include <math.h>

#include "common/core/KissState.h"
#include "MCS/global/Kiss.h"
#include "MCS/global/MaterialsTable.h"
#include "MCS/global/NumericTools.h"
#include "MCS/global/Particle.h"
#include "MCS/processes/PhotonCrossSectionTable.h"
#include "MCS/processes/PhotonTables.h"

namespace mcs {

constexpr float kHcMeVcm = 1.2398418e-10f;  // h c in MeV cm: lambda[cm] = kHcMeVcm / E[MeV]
constexpr float kBarnToMm2 = 1e-22f;
constexpr float kSfAbscissaScale = 1e-6f;  // "sf" abscissa x 1e-6 = x in cm^-1

namespace detail {
// Float index of the upper pair bracketing key within count pairs from offset
// (abscissas scaled by scale): the first pair from the second one whose abscissa
// is >= key, else the last. The lower pair (index - 2) stays inside the element.
// A bisection over the ascending abscissas (a scattering function has hundreds
// of pairs and is searched at every trial of the angle sampling).
KVR_HD_INLINE uint32_t bracketPair(const float* data, uint32_t offset, uint32_t count, float key, float scale) {
  uint32_t lo = 1, hi = count > 1 ? count - 1 : 1;  // pair numbers; hi answers when no pair before it does
  while (lo < hi) {
    const uint32_t mid = (lo + hi) / 2;
    if (data[offset + 2 * mid] * scale < key)
      lo = mid + 1;
    else
      hi = mid;
  }
  return offset + 2 * lo;
}

// Log-log interpolation, or linear where a tabulated value is zero (a form
// factor vanishing at large momentum transfer), whose logarithm would turn the
// whole table into NaN.
KVR_HD_INLINE float tableInterpolation(float x, float x0, float y0, float x1, float y1) {
  if (y0 > 0.0f && y1 > 0.0f) return loglog_interpolation(x, x0, y0, x1, y1);
  return linear_interpolation(x0, y0, x1, y1, x);
}
}  // namespace detail

// Cross section per atom (mm^2) of element Z at energy E (MeV), 0 outside
// [2.5e-4, 1e5] MeV and for an element without data.
KVR_HD_INLINE float Rayleigh_CSPA_Livermore(const float* data, float E, uint16_t Z) {
  if (E < 2.5e-4f || E > 1e5f) return 0.0f;
  const uint32_t n = Rayleigh_LV_CS_NbIntervals(Z);
  const uint32_t o = Rayleigh_LV_CS_CumulIntervals(Z);
  if (n == 0) return 0.0f;
  if (n == 1) return data[o + 1] * kBarnToMm2;
  const uint32_t i = detail::bracketPair(data, o, n, E, 1.0f);
  if (E < 1000.0f) return detail::tableInterpolation(E, data[i - 2], data[i - 1], data[i], data[i + 1]) * kBarnToMm2;
  return data[i - 1] * kBarnToMm2;
}

KVR_HD_INLINE float Rayleigh_CS_Livermore(const MaterialsTable& materials, const float* data, uint16_t m, float E) {
  return sumOverElements(materials, m, [data, E](uint16_t Z) { return Rayleigh_CSPA_Livermore(data, E, Z); });
}

// Scattering function of element Z at momentum transfer x (cm^-1); F(0) = Z.
KVR_HD_INLINE float Rayleigh_SF_Livermore(const float* data, float x, int Z) {
  const uint32_t o = Rayleigh_LV_SF_CumulIntervals(Z);
  const uint32_t n = Rayleigh_LV_SF_NbIntervals(Z);
  if (n == 0) return 0.0f;
  if (x == 0.0f || n == 1) return data[o + 1];
  const uint32_t i = detail::bracketPair(data, o, n, x, kSfAbscissaScale);
  const float x0 = data[i - 2];
  if (x0 == 0.0f) return data[i - 1];
  return detail::tableInterpolation(x, x0 * kSfAbscissaScale, data[i - 1], data[i] * kSfAbscissaScale, data[i + 1]);
}

namespace detail {
// Entry of material m hit by a Rayleigh event at energy E: probability
// proportional to atom density x cross section per atom at grid point bin.
KVR_HD_INLINE uint32_t rayleighElementEntry(KissState& state, const MaterialsTable& materials,
                                            const PhotonCrossSectionTable& T, uint32_t bin, uint16_t m, float E) {
  const uint32_t first = materials.firstEntry[m];
  const uint32_t last = first + materials.nbElements[m] - 1;
  if (first == last) return first;  // one element: no draw
  const float* grid = T.energyGrid;
  const float sigma = linear_interpolation(grid[bin - 1], T.rayleigh[m * T.nbBins + bin - 1], grid[bin],
                                           T.rayleigh[m * T.nbBins + bin], E);
  const float target = sigma * kiss_uniform(state);
  float sum = 0.0f;
  for (uint32_t e = first; e < last; ++e) {
    sum += T.rayleighAtom[materials.Z[e] * T.nbBins + bin] * materials.atomsPerVolume[e];
    if (sum >= target) return e;
  }
  return last;
}
}  // namespace detail

// Samples the coherent scattering angle: cos(theta) from the Thomson factor
// (1 + cos^2)/2, accepted with probability F(x)^2 / Z^2 where F is evaluated at
// the sampled momentum transfer, so cos(theta) follows (1 + cos^2)/2 * F(x)^2.
// The energy is unchanged; a photon at or below the first grid energy is dead.
KVR_HD_INLINE void RayleighUpdateParticle_Livermore(Particle& photon, KissState& state, const MaterialsTable& materials,
                                                    const PhotonCrossSectionTable& T, uint32_t bin, uint16_t m) {
  const float E = photon.energy;
  if (E <= T.energyGrid[0]) {
    photon.status = PHOTON_DEAD;
    return;
  }
  const int Z = materials.Z[detail::rayleighElementEntry(state, materials, T, bin, m, E)];
  const float Z2 = static_cast<float>(Z * Z);
  float c, F;
  do {
    do {
      c = 2.0f * kiss_uniform(state) - 1.0f;
    } while (kiss_uniform(state) > 0.5f * (1.0f + c * c));
    if (E > 5.0f) c = 1.0f;
    const float x = sqrtf(0.5f * (1.0f - c)) / (kHcMeVcm / E);
    F = Rayleigh_SF_Livermore(T.rayleighSFData, x, Z);
  } while (kiss_uniform(state) * Z2 > F * F);
  const float sinTheta = sqrtf(fmaxf(0.0f, 1.0f - c * c));
  const float phi = 6.2831853f * kiss_uniform(state);
  photon.direction = rotateUz(glm::vec3(sinTheta * cosf(phi), sinTheta * sinf(phi), c), photon.direction);
}

}  // namespace mcs
