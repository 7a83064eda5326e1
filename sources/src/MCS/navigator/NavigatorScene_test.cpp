/*
 * Assembles the object tree, material list and cross-section tables that a navigator step takes as
 * input. The world box is added first and gets index 0; tables must be built before cross sections
 * are read.
 */
#include "MCS/navigator/NavigatorScene_test.h"

#include "MCS/navigator/NavigatorStep.h"

namespace mcs::test {

NavigatorScene::NavigatorScene(glm::vec3 worldSize) {
  // The table points into this scene's own arrays, so it is valid only as long as the scene is.
  water = MaterialsTable{1, 2, nbElements, firstEntry, Z, atomsPerVolume};
  params.processFlags = flags;
  params.nbBins = 1000;
  params.minEnergy = 0.01f;
  params.maxEnergy = 1.0f;
  add(std::make_shared<Aabb>(glm::vec3(0.0f), worldSize, false), -1, kVacuum);
}

int NavigatorScene::add(std::shared_ptr<BaseObject> object, int parent, int material) {
  const int index = static_cast<int>(owned.size());
  // The parent must already be in the scene, since its index is used at once to link the child.
  object->setParent(parent);
  if (parent >= 0) owned[parent]->addChild(index);
  owned.push_back(object);
  pointers.push_back(object.get());
  materials.push_back(material);
  return index;
}

void NavigatorScene::buildTables(bool compton, bool photoelectric, bool rayleigh) {
  // params.processFlags points at this array, so the flags must be set before the build.
  flags[PROCESS_COMPTON] = compton;
  flags[PROCESS_PHOTOELECTRIC] = photoelectric;
  flags[PROCESS_RAYLEIGH] = rayleigh;
  tables.build(water, params, PELORIX_RESOURCES_DIR);
}

float NavigatorScene::totalCrossSection(float E) const {
  const PhotonCrossSectionTable& t = tables.hostTable;
  const uint32_t bin = energyBin(E, params);
  float sum = 0.0f;
  for (const float* table : {t.compton, t.photoelectric, t.rayleigh})
    sum += get_CS_from_table(t.energyGrid, table, E, bin, kWater, t.nbBins);
  return sum;
}

}  // namespace mcs::test
