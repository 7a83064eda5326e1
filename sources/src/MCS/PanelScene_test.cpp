#include "MCS/PanelScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

using namespace mcs;

namespace {

// Records the releases it is asked for; one of them may fail.
struct CountingEngine {
  std::vector<std::string> calls;
  std::string failing;
  void step(const std::string& name) {
    calls.push_back(name);
    if (name == failing) throw std::runtime_error("device lost");
  }
  void releaseObjects() { step("objects"); }
  void deleteMaterialsTables() { step("tables"); }
  void releaseParameters() { step("parameters"); }
};

TEST(EngineReleases, RunInOrderWhenTheRunThrows) {
  CountingEngine engine;
  try {
    EngineReleases<CountingEngine> releases(engine);
    throw std::runtime_error("batch failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"objects", "tables", "parameters"}));
}

TEST(EngineReleases, AFailingReleaseLeavesTheOthersToRun) {
  CountingEngine engine;
  engine.failing = "objects";
  { EngineReleases<CountingEngine> releases(engine); }
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"objects", "tables", "parameters"}));
}

// The cone from the source reaches the panel's corner exactly: tan(aperture)
// is the corner's distance from the axis over the source-panel distance.
TEST(PanelScene, SourceConeJustCoversThePanel) {
  PanelGeometry g;
  g.sourceDistance = 0.3f;
  g.detectorDistance = 0.1f;
  g.width = 40;
  g.height = 30;
  g.pixelSizeX = 0.002f;
  g.pixelSizeY = 0.001f;
  const double corner = std::hypot(0.04, 0.015);
  EXPECT_TRUE(std::abs(std::tan(panelCoverAperture(g)) - corner / 0.4) < 1e-6);
  const auto source = makePanelSource(g, {20000.0f}, {1.0f});
  const glm::vec3 axis = source->get_rotation() * glm::vec3(1, 0, 0);
  EXPECT_TRUE(glm::length(axis - glm::vec3(0, 0, 1)) < 1e-6f);
  EXPECT_EQ(source->position, glm::vec3(0.0f, 0.0f, -0.3f));
}

}  // namespace
