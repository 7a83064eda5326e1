#pragma once
// Macroscopic cross sections of every material and process on one logarithmic
// energy grid, plus the per-element Rayleigh rows; copied by value into the
// kernels and the CPU navigator step.

#include <cstdint>

#include "common/core/HostDevice.h"
#include "MCS/global/NumericTools.h"

namespace mcs {

struct PhotonCrossSectionTable {
  float* energyGrid = nullptr;     // nbBins energies, MeV, ascending
  float* compton = nullptr;        // nbMaterials x nbBins, mm^-1, material m at m * nbBins + k
  float* photoelectric = nullptr;  // same layout
  float* rayleigh = nullptr;       // same layout
  float* rayleighSF = nullptr;     // 101 x nbBins: Rayleigh_SF_Livermore(grid energy) of element Z (diagnostic)
  float* rayleighAtom = nullptr;   // 101 x nbBins: Rayleigh cross section per atom of element Z, mm^2
  float minEnergy = 0.0f;          // MeV
  float maxEnergy = 0.0f;          // MeV
  uint32_t nbBins = 0;             // 0: not built
  uint32_t nbMaterials = 0;
  // The scattering functions of the "sf" file (kRayleighSfFloats floats), kept
  // for the whole run: Rayleigh angles are sampled against F at the sampled
  // momentum transfer, which no energy-indexed table can give.
  float* rayleighSFData = nullptr;
};

// Value of one material row at energy; bin is the grid point at or above the
// energy (1 .. nbBins - 1). Clamped to the pair's end values outside it.
KVR_HD_INLINE float get_CS_from_table(const float* energyGrid, const float* table, float energy, uint32_t bin,
                                      uint32_t material, uint32_t nbBins) {
  const uint32_t r = material * nbBins;
  return linear_interpolation(energyGrid[bin - 1], table[r + bin - 1], energyGrid[bin], table[r + bin], energy);
}

}  // namespace mcs
