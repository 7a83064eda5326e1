#pragma once
// Collects the materials of the Monte Carlo scene (one record per addMaterial)
// and flattens them into the MaterialsTable the cross-section tables and the
// kernels read: per material its elements with atomic number and atoms per mm^3.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MCS/global/MaterialsTable.h"
#include "MCS/materials/MaterialLayer.h"

class CompositeMaterial;

namespace mcs {

// One registered material, quantities in the internal units of MaterialLayer.h.
struct MaterialRecord {
  std::vector<int32_t> atomicNumbers;
  std::vector<float> atomicWeights;
  std::vector<float> massFractions;
  std::vector<std::string> elementNames;
  std::string name;
  float density = 0.0f;
  uint32_t nbElements = 0;
};

class MaterialBuilder {
public:
  MaterialBuilder() = default;
  ~MaterialBuilder();
  MaterialBuilder(const MaterialBuilder&) = delete;
  MaterialBuilder& operator=(const MaterialBuilder&) = delete;

  // density in kg/m^3; a negative one takes the material's own. Returns the
  // material index (0, 1, ... in call order; a material added twice gets two).
  // Throws std::invalid_argument for a null material.
  uint32_t addMaterial(std::shared_ptr<CompositeMaterial> material, float density);

  // Fills cpuTable from the records (replacing an earlier table) and registers
  // each material with the material layer. Throws std::invalid_argument for a
  // material without a name or with an element the layer refuses; the table is
  // then left as it was.
  void buildMaterialsTable();
  void copyTableToGPU();
  void freeGPUTable();
  void freeCPUTable();

  MaterialsTable cpuTable;
  MaterialsTable gpuTable;
  std::vector<MaterialRecord> materials;
  // The layer's materials, one per record, as of the last build.
  std::vector<std::shared_ptr<MonteCarloMaterial>> registeredMaterials;
};

}  // namespace mcs
