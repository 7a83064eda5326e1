#pragma once
// One navigator step of one photon, host and device: free paths of the three
// processes in the current material, the nearest boundary, the shorter of the
// two, and what happens there. The CPU step adds its drawing around this; the
// kernel loops over it.

#include <math.h>

#include "common/core/KissState.h"
#include "MCS/global/GlobalSimulationParameters.h"
#include "MCS/global/Kiss.h"
#include "MCS/global/MaterialsTable.h"
#include "MCS/global/Particle.h"
#include "MCS/navigator/GeometrySearch.h"
#include "MCS/processes/Compton.h"
#include "MCS/processes/PhotonCrossSectionTable.h"
#include "MCS/processes/Rayleigh.h"

namespace mcs {

constexpr float kBoundaryBackOff = 1e-7f;  // metres: a crossing photon stops this short of the surface

// What a step did, for the drawing hooks of the CPU path.
struct StepOutcome {
  bool moved = false;  // false: the photon died at the start, below the first grid energy
  uint8_t process = PROCESS_PHOTOELECTRIC;
  glm::vec3 start{0.0f};
  float energy = 0.0f;  // before the interaction
};

// Grid point at or above E on the logarithmic grid, found arithmetically.
KVR_HD_INLINE uint32_t energyBin(float E, const GlobalSimulationParameters& params) {
  const double position = static_cast<double>(params.nbBins - 1) * logf(E / params.minEnergy) /
                              logf(params.maxEnergy / params.minEnergy) + 1.0;
  const double last = static_cast<double>(params.nbBins - 1);
  const double clamped = position < 1.0 ? 1.0 : (position > last ? last : position);
  return static_cast<uint32_t>(floor(clamped));
}

// Free path in metres of a process with table cross section sigma (mm^-1); a
// zero draw or cross section gives an infinite path.
KVR_HD_INLINE float freePath(float u, float sigma) { return -logf(u) / sigma / 1000.0f; }

KVR_HD_INLINE StepOutcome navigatorStep(Particle& photon, KissState& state, BaseObject** objects,
                                        const int* materialOfObject, const MaterialsTable& materials,
                                        const PhotonCrossSectionTable& T, const GlobalSimulationParameters& params) {
  StepOutcome out;
  const float E = photon.energy;
  if (E <= T.energyGrid[0]) {
    photon.status = PHOTON_DEAD;
    return out;
  }
  const int m = materialOfObject[photon.currentObject];
  const uint32_t bin = energyBin(E, params);
  uint8_t process = PROCESS_PHOTOELECTRIC;
  float s = kNoHit;
  float limit = kNoHit;
  if (m >= 0) {
    // Three draws in the order photoelectric, Compton, Rayleigh; ties keep the earlier.
    s = fminf(freePath(kiss_uniform(state), get_CS_from_table(T.energyGrid, T.photoelectric, E, bin, m, T.nbBins)),
              kNoHit);
    const float sC = freePath(kiss_uniform(state), get_CS_from_table(T.energyGrid, T.compton, E, bin, m, T.nbBins));
    if (sC < s) {
      process = PROCESS_COMPTON;
      s = sC;
    }
    const float sR = freePath(kiss_uniform(state), get_CS_from_table(T.energyGrid, T.rayleigh, E, bin, m, T.nbBins));
    if (sR < s) {
      process = PROCESS_RAYLEIGH;
      s = sR;
    }
    limit = sR >= s ? sR : s;  // never below s, so it prunes without changing the outcome
  }
  int next = 0;
  int crossedObject = photon.lastObject;
  int crossedSurface = photon.lastSurface;
  get_distance_to_object(objects, photon.currentObject, photon.position, photon.direction, limit, next,
                         crossedObject, crossedSurface);
  out.start = photon.position;
  out.energy = E;
  out.moved = true;
  if (m < 0 && !(limit < kNoHit)) {
    // Vacuum with no surface ahead: the photon stands outside the world box
    // (a sample wider than the box reaches beyond it, and the photon left the
    // sample there). It leaves the world where it is, rather than fly to the
    // largest float, which no track, phase space or view can hold.
    out.process = PROCESS_BOUNDARY;
    photon.lastObject = -1;
    photon.lastSurface = -1;
    photon.currentObject = -1;
    photon.status = PHOTON_DEAD;
    return out;
  }
  float length = s;
  if (limit < s) {
    process = PROCESS_BOUNDARY;
    length = limit - kBoundaryBackOff;
    photon.lastObject = static_cast<int16_t>(crossedObject);
    photon.lastSurface = crossedSurface;
    photon.currentObject = static_cast<int16_t>(next);
  } else {
    photon.lastObject = -1;
    photon.lastSurface = -1;
  }
  photon.position = photon.position + photon.direction * length;
  out.process = process;

  if (process == PROCESS_BOUNDARY) {
    if (photon.currentObject < 0)
      photon.status = PHOTON_DEAD;  // left the world
    else if (objects[photon.currentObject]->isDetector)
      photon.status = PHOTON_DETECTED;
    return out;
  }
  if (process != PROCESS_PHOTOELECTRIC) {
    photon.scatterCount = static_cast<uint8_t>(photon.scatterCount + 1);
    if (params.maxScatterOrder >= 1 && photon.scatterCount > params.maxScatterOrder) photon.status = PHOTON_DEAD;
  }
  if (process == PROCESS_COMPTON)
    ComptonUpdateParticle(photon, state, params);
  else if (process == PROCESS_PHOTOELECTRIC)
    photon.status = PHOTON_DEAD;  // absorbed
  else
    RayleighUpdateParticle_Livermore(photon, state, materials, T, bin, static_cast<uint16_t>(m));
  return out;
}

}  // namespace mcs
