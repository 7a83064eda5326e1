#pragma once
// Photoelectric absorption from the Sandia parametrisation: per element a set
// of energy intervals, in each sigma/rho = a1/E + a2/E^2 + a3/E^3 + a4/E^4.
// The absorbed photon is killed by the navigator; no electron or fluorescence
// photon is followed.

#include <math.h>

#include "common/core/KissState.h"
#include "MCS/global/Kiss.h"
#include "MCS/global/MaterialsTable.h"
#include "MCS/global/Particle.h"
#include "MCS/processes/PhotonTables.h"

namespace mcs {

// Cross section per atom (mm^2) of element Z at energy E (MeV).
KVR_HD_INLINE float Photoelec_CSPA_standard(float E, uint16_t Z) {
  if (Z == 0) return 0.0f;
  if (E < fmaxf(PhotoElec_std_IonizationPotentials(Z) * 1e-6f, 1e-5f)) return 0.0f;
  // Walk down from the element's last interval to the one holding E; its first
  // interval starts at 0.01 keV and stops the walk.
  int row = PhotoElec_std_CumulIntervals(Z - 1) + PhotoElec_std_NbIntervals(Z);
  const int firstRow = PhotoElec_std_CumulIntervals(Z - 1) + 1;
  while (row > firstRow && E < PhotoElec_std_SandiaTable(row, 0) * 0.001f) --row;
  // Atom mass in the engine's unit (0.010364269 per atomic mass unit); the
  // factors take cm2 keV^i / g to mm2 MeV^i per that unit.
  const float mass = (Z / PhotoElec_std_ZtoAratio(Z)) * 0.010364269f;
  const float v = 1.0f / E;
  return mass * (PhotoElec_std_SandiaTable(row, 1) * v * 1.6021765e-23f +
                 PhotoElec_std_SandiaTable(row, 2) * v * v * 1.6021765e-26f +
                 PhotoElec_std_SandiaTable(row, 3) * v * v * v * 1.6021765e-29f +
                 PhotoElec_std_SandiaTable(row, 4) * v * v * v * v * 1.6021765e-32f);
}

// Macroscopic cross section (mm^-1) of material m.
KVR_HD_INLINE float Photoelec_CS_standard(const MaterialsTable& materials, uint16_t m, float E) {
  return sumOverElements(materials, m, [E](uint16_t Z) { return Photoelec_CSPA_standard(E, Z); });
}

// Cosine of the photo-electron's emission angle for kinetic energy T (MeV),
// Sauter-Gavrila distribution by rejection; forward (1) above gamma 5.
KVR_HD_INLINE float Photoelec_ElecCosThetaDistribution(const Particle&, KissState& state, float T) {
  const float gamma = 1.0f + T * 1.9569514f;
  if (gamma > 5.0f) return 1.0f;
  const float beta = sqrtf(gamma * gamma - 1.0f) / gamma;
  const float b = 0.5f * gamma * (gamma - 1.0f) * (gamma - 2.0f);
  const float g = gamma < 2.0f ? gamma * gamma * (1.0f + b - beta * b) : gamma * gamma * (1.0f + b + beta * b);
  float c, q;
  do {
    const float r = 1.0f - 2.0f * kiss_uniform(state);
    c = (r + beta) / (r * beta + 1.0f);
    q = 1.0f - beta * c;
  } while ((1.0f - c * c) * (1.0f + b * q) / (q * q) < kiss_uniform(state) * g);
  return c;
}

}  // namespace mcs
