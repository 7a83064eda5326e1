#include "MCS/navigator/NavigatorScene_test.h"

#include "MCS/navigator/NavigatorStep.h"

namespace mcs::test {

std::vector<glm::vec3> cubeTriangles(float h) {
  const glm::vec3 c[8] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                          {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
  const int faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                            {3, 7, 6}, {3, 6, 2}, {0, 4, 7}, {0, 7, 3}, {1, 2, 6}, {1, 6, 5}};
  std::vector<glm::vec3> vertices;
  for (const auto& f : faces)
    for (int k : f) vertices.push_back(c[k]);
  return vertices;
}

NavigatorScene::NavigatorScene(glm::vec3 worldSize) {
  water = MaterialsTable{1, 2, nbElements, firstEntry, Z, atomsPerVolume};
  params.processFlags = flags;
  params.nbBins = 1000;
  params.minEnergy = 0.01f;
  params.maxEnergy = 1.0f;
  add(std::make_shared<Aabb>(glm::vec3(0.0f), worldSize, false), -1, kVacuum);
}

int NavigatorScene::add(std::shared_ptr<BaseObject> object, int parent, int material) {
  const int index = static_cast<int>(owned.size());
  object->setParent(parent);
  if (parent >= 0) owned[parent]->addChild(index);
  owned.push_back(object);
  pointers.push_back(object.get());
  materials.push_back(material);
  return index;
}

void NavigatorScene::buildTables(bool compton, bool photoelectric, bool rayleigh) {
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
