/*
 * Puts together the parts of a scatter scene from one PanelGeometry, so that box, cone and panel
 * agree on the same distances and sizes. addWorldBox comes first on an empty engine, and the index
 * it returns is the parent that addFlatPanel needs. setPhotonPhysics has to run before the engine
 * builds its tables.
 */
#include "MCS/PanelScene.h"

#include <cmath>
#include <utility>

namespace mcs {

int32_t addWorldBox(SimulationBuilder& engine, const PanelGeometry& g, bool gpu) {
  const float d0 = g.sourceDistance, d1 = g.detectorDistance;
  // The margins keep the source and the panel's edges strictly inside.
  const glm::vec3 size(g.panelWidth() + 1e-6f, g.panelHeight() + 1e-6f, d0 + d1 + 1e-6f);
  // With d0 = 1 and d1 = 0.2 the centre lies at z = -0.4 and the depth is 1.2, so the box runs
  // from -1 to 0.2. Parent -1 is accepted just for the first object.
  return engine.addObject(std::make_shared<Aabb>(glm::vec3(0.0f, 0.0f, (d1 - d0) / 2.0f), size, gpu), -1, -1,
                          glm::vec3(1.0f), 0.9f);
}

double panelCoverAperture(const PanelGeometry& g) {
  // The farthest points of the panel are its corners, so half the diagonal sets the angle. A panel
  // of 0.08 by 0.03 at 0.4 from the source gives atan(0.0427 / 0.4), about 0.106 radians.
  const double halfWidth = double(g.panelWidth()) / 2.0, halfHeight = double(g.panelHeight()) / 2.0;
  return std::atan(std::sqrt(halfWidth * halfWidth + halfHeight * halfHeight) /
                   (double(g.sourceDistance) + double(g.detectorDistance)));
}

std::shared_ptr<ConeBeamSource> makePanelSource(const PanelGeometry& g, std::vector<float> energies,
                                                std::vector<float> weights) {
  auto source = std::make_shared<ConeBeamSource>();
  source->set_position(0.0f, 0.0f, -g.sourceDistance);
  // The cone axis is the source's local +x: a turn of -pi/2 about y aims it at +z.
  source->set_orientation(0.0f, -1.5707964f, 0.0f);
  source->set_aperture(panelCoverAperture(g));
  source->set_energySpectrum(std::move(energies), std::move(weights));
  source->set_name("coneBeam");
  return source;
}

std::shared_ptr<FlatPanelDetector> addFlatPanel(SimulationBuilder& engine, const PanelGeometry& g, int32_t world,
                                                const PanelResponse& response, const std::string& outputFolder,
                                                bool gpu) {
  auto panel = std::make_shared<FlatPanelDetector>();
  panel->nx = g.width;
  panel->ny = g.height;
  panel->pixelSizeX = g.pixelSizeX;
  panel->pixelSizeY = g.pixelSizeY;
  panel->outputFolder = outputFolder;
  // Size, folder, response and path are all set before init; keep that order.
  panel->set_energyResponse(response.values, response.minEnergy, response.maxEnergy);
  panel->useGPU = gpu;
  panel->init();
  auto slab = std::make_shared<Aabb>(glm::vec3(0.0f, 0.0f, g.detectorDistance),
                                     glm::vec3(g.panelWidth(), g.panelHeight(), 1e-12f), gpu);
  // This flag marks the slab as the detector; its face matches the panel's size, which the world
  // box exceeds by a small margin.
  slab->isDetector = true;
  engine.addObject(slab, world, -1, glm::vec3(0.0f, 1.0f, 0.0f), 0.5f);
  engine.detector = panel;
  return panel;
}

void setPhotonPhysics(SimulationBuilder& engine, const std::string& dataFolder) {
  for (uint8_t process : {PROCESS_COMPTON, PROCESS_PHOTOELECTRIC, PROCESS_RAYLEIGH}) engine.enableProcess(process);
  engine.parameters.nbBins = 1000;
  // The grid limits are in MeV, while the source and the panel response take eV.
  engine.parameters.minEnergy = 0.01f;
  engine.parameters.maxEnergy = 1.0f;
  engine.dataFolder = dataFolder;
}

}  // namespace mcs
