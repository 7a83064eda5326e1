#pragma once
// The frame that every scatter run of the engine shares: a point source at
// (0, 0, -d0) aimed along +z, the sample around the origin and a flat panel
// centred on the axis in the plane z = d1 (metres). The scatter run and the
// engine's own test scenes build it here, so they cannot drift apart.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "MCS/SimulationBuilder.h"

namespace mcs {

struct PanelGeometry {
  float sourceDistance = 1.0f;    // d0: source to origin
  float detectorDistance = 0.2f;  // d1: origin to panel
  int32_t width = 16;             // pixels
  int32_t height = 16;
  float pixelSizeX = 0.01f;
  float pixelSizeY = 0.01f;

  float panelWidth() const { return pixelSizeX * float(width); }
  float panelHeight() const { return pixelSizeY * float(height); }
};

// The world box, from the source to the panel and just wider than the panel,
// as the engine's first object. Returns its index.
int32_t addWorldBox(SimulationBuilder& engine, const PanelGeometry& g, bool gpu);

// Half-angle of the cone from the source that just covers the panel.
double panelCoverAperture(const PanelGeometry& g);

// The source "coneBeam" at (0, 0, -d0), its axis along +z, its cone covering
// the panel; energies in eV, weights in any unit.
std::shared_ptr<ConeBeamSource> makePanelSource(const PanelGeometry& g, std::vector<float> energies,
                                                std::vector<float> weights);

// Detector response per energy bin over [minEnergy, maxEnergy) in eV.
struct PanelResponse {
  std::vector<float> values;
  float minEnergy = 0.0f;
  float maxEnergy = 0.0f;
};

// A detector slab of no thickness at z = d1, child of `world`, and the flat
// panel that counts what reaches it, installed as the engine's detector. The
// CPU path saves its images into outputFolder after every batch.
std::shared_ptr<FlatPanelDetector> addFlatPanel(SimulationBuilder& engine, const PanelGeometry& g, int32_t world,
                                                const PanelResponse& response, const std::string& outputFolder,
                                                bool gpu);

// Compton, photoelectric and Rayleigh on the tables' grid of 1000 bins from
// 10 keV to 1 MeV; the Rayleigh data are read from dataFolder.
void setPhotonPhysics(SimulationBuilder& engine, const std::string& dataFolder);

// Releases the engine's objects, its material tables and its parameters, in
// that order, when it goes out of scope: after the last batch, a cancel or an
// exception alike. A release that fails is logged and the others still run.
template <class Engine>
class EngineReleases {
public:
  explicit EngineReleases(Engine& engine) : engine_(engine) {}
  EngineReleases(const EngineReleases&) = delete;
  EngineReleases& operator=(const EngineReleases&) = delete;
  ~EngineReleases() {
    quietly("objects", [this] { engine_.releaseObjects(); });
    quietly("material tables", [this] { engine_.deleteMaterialsTables(); });
    quietly("parameters", [this] { engine_.releaseParameters(); });
  }

private:
  template <class F>
  static void quietly(const char* what, F release) noexcept {
    try {
      release();
    } catch (const std::exception& e) {
      KVR_LOG(error) << "Releasing the Monte Carlo engine's " << what << " failed: " << kvr::messageForUser(e.what());
    } catch (...) {
      KVR_LOG(error) << "Releasing the Monte Carlo engine's " << what << " failed";
    }
  }

  Engine& engine_;
};

}  // namespace mcs
