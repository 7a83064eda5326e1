#pragma once
// The materials of a Monte Carlo scene flattened for the kernels: per material
// its element entries (atomic number, atoms per mm^3). Passed by value.

#include <cstdint>

#include "common/core/HostDevice.h"

namespace mcs {

struct MaterialsTable {
  uint32_t nbMaterials = 0;
  uint32_t nbEntries = 0;              // element entries of all materials
  uint16_t* nbElements = nullptr;      // per material
  uint16_t* firstEntry = nullptr;      // per material: index of its first entry
  uint16_t* Z = nullptr;               // per entry: atomic number
  float* atomsPerVolume = nullptr;     // per entry: atoms per mm^3 of the material
};

// Macroscopic cross section (mm^-1) of material m: the sum over its entries of
// perAtom(Z) (mm^2) times the atom density (mm^-3).
template <class PerAtom>
KVR_HD_INLINE float sumOverElements(const MaterialsTable& table, uint16_t m, PerAtom perAtom) {
  float sum = 0.0f;
  const uint32_t first = table.firstEntry[m];
  for (uint32_t e = first; e < first + table.nbElements[m]; ++e) sum += perAtom(table.Z[e]) * table.atomsPerVolume[e];
  return sum;
}

}  // namespace mcs
