/*
 * Builds a complete small simulation for tests: a world box, a thin detector slab, a one-energy
 * cone beam and a flat panel, with optional water meshes between them. The constructor sets up
 * everything but the water; addWater may then be called several times before prepare, which builds
 * the tables and uploads the objects added so far. After a run, centralSums reads the panel images
 * back. One gpu flag goes to the engine, the shapes, the photon store and the panel, so they all
 * work on the same path.
 */
#include "MCS/global/EngineScene_test.h"

#include "CompositeMaterial.h"
#include "MCS/geometry/Meshed.h"
#include "PeriodicTable.h"

namespace mcs::test {

EngineScene::EngineScene(const EngineGeometry& geometry, const std::string& outputFolder, bool gpu_)
    : g(geometry), gpu(gpu_) {
  PeriodicTable& table = PeriodicTable::getInstance(false);
  // The periodic table is a shared instance, so a second scene in the same process finds it
  // loaded. It has to be loaded before addWater parses a formula.
  if (!table.isLoaded()) table.load(PELORIX_RESOURCES_DIR);
  const float width = g.pixels * g.pixelSize;
  const float d0 = g.sourceDistance, d1 = g.detectorDistance;
  engine.nbThreads = -1;
  engine.setUseGPU(gpu);
  engine.setGPUThreadsPerBlock(512);
  // The world runs from the source at z = -d0 to the detector at z = d1: with d0 = 1 and d1 = 0.5
  // the centre is -0.25 and the length 1.5. The extra 1e-6 keeps both end planes just inside the
  // box.
  engine.addObject(std::make_shared<Aabb>(glm::vec3(0, 0, (d1 - d0) / 2), glm::vec3(width + 1e-6f, width + 1e-6f,
                                                                                   d0 + d1 + 1e-6f),
                                          gpu),
                   -1, -1, glm::vec3(1), 0.9f);
  auto detector = std::make_shared<Aabb>(glm::vec3(0, 0, d1), glm::vec3(width, width, 1e-12f), gpu);
  detector->isDetector = true;
  engine.addObject(detector, 0, -1, glm::vec3(0, 1, 0), 0.5f);
  engine.setParticleBuilder(std::make_shared<ParticleBuilder>(g.batch, 1234, gpu));
  engine.source = std::make_shared<ConeBeamSource>();
  engine.source->set_position(0, 0, -d0);
  engine.source->set_orientation(0, -1.5707963f, 0);
  engine.source->set_aperture(g.aperture);
  // The scene's energy is in MeV like the engine parameters, while the spectrum takes eV, hence
  // the factor 1e6.
  engine.source->set_energySpectrum({g.energy * 1e6f}, {1.0f});
  engine.source->set_name("coneBeam");
  panel = std::make_shared<FlatPanelDetector>();
  panel->nx = panel->ny = g.pixels;
  panel->pixelSizeX = panel->pixelSizeY = g.pixelSize;
  panel->outputFolder = outputFolder;
  panel->useGPU = gpu;
  panel->set_energyResponse(std::vector<float>(100, 1.0f), 0.0f, 1e6f);
  panel->init();
  engine.detector = panel;
}

// The material is registered on the first call and its index reused, so several meshes share one
// water entry. The scale becomes a diagonal matrix, one factor per axis.
int EngineScene::addWater(const std::vector<glm::vec3>& triangles, glm::vec3 centre, glm::vec3 scale) {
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

// Grid limits and data folder are set before buildTables, which depends on them. The lower limit
// of 0.01 MeV is also the photon energy cut. Resetting the panel last starts the run from empty
// images.
void EngineScene::prepare() {
  for (uint8_t p = 0; p < 3; ++p) engine.enableProcess(p);
  engine.parameters.nbBins = 1000;
  engine.parameters.minEnergy = 0.01f;
  engine.parameters.maxEnergy = 1.0f;
  engine.dataFolder = PELORIX_RESOURCES_DIR;
  engine.buildTables();
  engine.uploadParameters();
  engine.uploadObjects();
  panel->reset();
}

// Sums a centred square of roi by roi pixels, which must not exceed the panel. With 101 pixels and
// roi 11, first is 45 and the square covers 45 to 55; if one size is odd and the other even, it
// sits half a pixel towards index 0.
std::pair<double, double> EngineScene::centralSums(int roi) {
  const std::vector<float> direct = panel->get_directImage(), scatter = panel->get_scatterImage();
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
