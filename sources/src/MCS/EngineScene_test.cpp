/*
 * Assembles an engine around a small square panel for tests. The constructor fixes the world box,
 * panel, photon store and source; addWater may then hang meshes in the box. prepare has to follow
 * the last addWater, since it builds the tables from the materials and hands the objects over.
 * After the runs centralSums reads the panel's images.
 */
#include "MCS/EngineScene_test.h"

#include "world/elements/CompositeMaterial.h"
#include "MCS/geometry/Meshed.h"
#include "MCS/PanelScene.h"
#include "world/elements/PeriodicTable.h"

namespace mcs::test {

EngineScene::EngineScene(const EngineGeometry& geometry, const std::string& outputFolder, bool gpu_)
    : g(geometry), gpu(gpu_) {
  PeriodicTable& table = PeriodicTable::getInstance(false);
  // The table is one shared instance, so a second scene in the same program finds it loaded.
  if (!table.isLoaded()) table.load(PELORIX_RESOURCES_DIR);
  PanelGeometry panelGeometry;
  panelGeometry.sourceDistance = g.sourceDistance;
  panelGeometry.detectorDistance = g.detectorDistance;
  panelGeometry.width = panelGeometry.height = g.pixels;
  panelGeometry.pixelSizeX = panelGeometry.pixelSizeY = g.pixelSize;
  engine.nbThreads = -1;
  engine.setUseGPU(gpu);
  engine.setGPUThreadsPerBlock(512);
  const int32_t world = addWorldBox(engine, panelGeometry, gpu);
  // A flat response: the panel counts every detected MeV alike.
  panel = addFlatPanel(engine, panelGeometry, world, PanelResponse{std::vector<float>(100, 1.0f), 0.0f, 1e6f},
                       outputFolder, gpu);
  engine.setParticleBuilder(std::make_shared<ParticleBuilder>(g.batch, 1234, gpu));
  engine.source = makePanelSource(panelGeometry, {g.energy * 1e6f}, {1.0f});
  // Replaces the aperture that makePanelSource fitted to the panel. With the defaults that fit is
  // atan(0.113 / 1.2) = 0.094, so 0.1 slightly overshoots the corners.
  engine.source->set_aperture(g.aperture);
}

int EngineScene::addWater(const std::vector<glm::vec3>& triangles, glm::vec3 centre, glm::vec3 scale) {
  // Water is registered once and further meshes reuse its index.
  if (!waterAdded) {
    auto water = std::make_shared<CompositeMaterial>(false);
    water->setFormula("H2O");
    waterIndex = engine.addMaterial(water, 1000.0f);
    waterAdded = true;
  }
  auto mesh = std::make_shared<Meshed>(gpu);
  mesh->set_triangles(triangles);
  mesh->setTransform(glm::mat3(scale.x, 0, 0, 0, scale.y, 0, 0, 0, scale.z));
  mesh->centre = centre;
  return engine.addObject(mesh, 0, static_cast<int32_t>(waterIndex), glm::vec3(1, 1, 0), 0.5f);
}

void EngineScene::prepare() {
  setPhotonPhysics(engine, PELORIX_RESOURCES_DIR);
  engine.buildTables();
  engine.uploadParameters();
  engine.uploadObjects();
  panel->reset();
}

std::pair<double, double> EngineScene::centralSums(int roi) {
  const std::vector<float> direct = panel->get_directImage(), scatter = panel->get_scatterImage();
  // For 16 pixels and roi 4, first is 6 and the square covers pixels 6 to 9. roi must not exceed
  // g.pixels, or first turns negative.
  const int first = (g.pixels - roi) / 2;
  double d = 0, s = 0;
  for (int y = first; y < first + roi; ++y)
    for (int x = first; x < first + roi; ++x) {
      d += direct[y * g.pixels + x];
      s += scatter[y * g.pixels + x];
    }
  return {d, s};
}

}  // namespace mcs::test
