#pragma once
// The engine set up in the scatter run's frame (PanelScene.h), on the CPU path
// unless asked for the GPU: world box, detector slab and panel with a flat
// response, a one-line cone-beam source of a chosen aperture, water meshes.

#include <memory>
#include <string>
#include <vector>

#include "MCS/SimulationBuilder.h"
#include "MCS/navigator/NavigatorScene_test.h"

namespace mcs::test {

struct EngineGeometry {
  float sourceDistance = 1.0f;    // source to origin, metres
  float detectorDistance = 0.2f;  // origin to detector
  int pixels = 16;                // square panel
  float pixelSize = 0.01f;
  uint32_t batch = 20000;
  float energy = 0.06f;  // MeV, one line
  double aperture = 0.1;  // cone half-angle, radians
};

class EngineScene {
public:
  // gpu: every object, the store and the panel for the device path.
  EngineScene(const EngineGeometry& geometry, const std::string& outputFolder, bool gpu = false);

  // A water mesh (1 g/cm3) with centre and diagonal scale, child of the world.
  int addWater(const std::vector<glm::vec3>& triangles, glm::vec3 centre, glm::vec3 scale);
  // Processes, grid, tables, uploads and a detector reset.
  void prepare();
  // Summed direct and scatter values over the central square of side roi pixels.
  std::pair<double, double> centralSums(int roi);

  SimulationBuilder engine;
  std::shared_ptr<FlatPanelDetector> panel;
  EngineGeometry g;

private:
  bool gpu = false;
  uint32_t waterIndex = 0;
  bool waterAdded = false;
};

}  // namespace mcs::test
