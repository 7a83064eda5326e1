#pragma once
// Tabulates, before a run, the macroscopic cross section of every material for
// every enabled process on one logarithmic energy grid, and the per-element
// Rayleigh rows the Rayleigh model samples from; copies them to the GPU.

#include <string>

#include "MCS/global/GlobalSimulationParameters.h"
#include "MCS/global/MaterialsTable.h"
#include "MCS/processes/PhotonCrossSectionTable.h"

namespace mcs {

// Grid point k of nbBins between minEnergy and maxEnergy (MeV), logarithmic,
// in single precision.
float energyGridPoint(uint32_t k, uint32_t nbBins, float minEnergy, float maxEnergy);

class CrossSectionsBuilder {
public:
  CrossSectionsBuilder() = default;
  ~CrossSectionsBuilder();
  CrossSectionsBuilder(const CrossSectionsBuilder&) = delete;
  CrossSectionsBuilder& operator=(const CrossSectionsBuilder&) = delete;

  // Fills hostTable for the process flags of params ([0] Compton,
  // [1] photoelectric, [2] Rayleigh; disabled processes stay zero). With
  // Rayleigh enabled both data files under dataFolder are checked first.
  void build(const MaterialsTable& materials, const GlobalSimulationParameters& params, const std::string& dataFolder);
  // Allocates deviceTable and copies hostTable into it. Throws before a build.
  void copy_cs_table_cpu2gpu();
  // Writes every table to standard output (diagnostic).
  void print() const;

  PhotonCrossSectionTable hostTable;
  PhotonCrossSectionTable deviceTable;

private:
  void releaseHost();
  void releaseDevice();
};

}  // namespace mcs
