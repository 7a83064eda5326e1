#pragma once
// A small Monte Carlo scene for navigator tests: a vacuum world box, objects
// added under a parent, water as material 0, cross-section tables built from
// the shipped Rayleigh data for the chosen processes.

#include <memory>
#include <vector>

#include "MCS/geometry/BaseObject.h"
#include "MCS/geometry/Meshed.h"
#include "MCS/geometry/SimpleMeshes.h"
#include "MCS/global/GlobalSimulationParameters.h"
#include "MCS/global/MaterialsTable.h"
#include "MCS/processes/CrossSectionsBuilder.h"

namespace mcs::test {

constexpr int kVacuum = -1;
constexpr int kWater = 0;

class NavigatorScene {
public:
  // World box centred at the origin with the given size (metres).
  explicit NavigatorScene(glm::vec3 worldSize);

  int add(std::shared_ptr<BaseObject> object, int parent, int material);
  // Water: 2 H + 1 O at 1 g/cm3. flags: Compton, photoelectric, Rayleigh.
  void buildTables(bool compton, bool photoelectric, bool rayleigh);
  BaseObject** objects() { return pointers.data(); }
  const int* materialOfObject() const { return materials.data(); }

  // Total macroscopic cross section of water at E, mm^-1, from the tables.
  float totalCrossSection(float E) const;

  GlobalSimulationParameters params;
  MaterialsTable water;
  CrossSectionsBuilder tables;

private:
  std::vector<std::shared_ptr<BaseObject>> owned;
  std::vector<BaseObject*> pointers;
  std::vector<int> materials;
  uint8_t flags[3] = {0, 0, 0};
  uint16_t nbElements[1] = {2};
  uint16_t firstEntry[1] = {0};
  uint16_t Z[2] = {1, 8};
  float atomsPerVolume[2] = {6.6853e19f, 3.3428e19f};
};

}  // namespace mcs::test
