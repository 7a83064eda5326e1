#pragma once
// Run parameters of the engine, passed by value to the kernels and by reference
// to the host functions.

#include <cstdint>

namespace mcs {

struct GlobalSimulationParameters {
  uint8_t* processFlags = nullptr;  // three bytes, 1 = enabled: [0] Compton, [1] photoelectric, [2] Rayleigh
  int8_t maxScatterOrder = -1;      // highest allowed scatter count; below 1: no limit
  uint32_t nbBins = 1000;           // points of the cross-section energy grid
  float minEnergy = 0.001f;         // MeV: lowest grid energy and the photon energy cut
  float maxEnergy = 1.0f;           // MeV: highest grid energy
  uint32_t maxSteps = 100;          // step limit per photon
};

}  // namespace mcs
