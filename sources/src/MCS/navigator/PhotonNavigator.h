#pragma once
// Moves every photon of a batch through the scene until it is absorbed, leaves
// the world, is detected or runs out of steps: on the host (a block of photons
// per call, with optional drawing of each step) or on the GPU (one thread per
// photon).

#include <functional>

#include <glm/vec3.hpp>

#include "common/core/KissState.h"
#include "MCS/geometry/BaseObject.h"
#include "MCS/global/GlobalSimulationParameters.h"
#include "MCS/global/MaterialsTable.h"
#include "MCS/global/Particle.h"
#include "MCS/processes/PhotonCrossSectionTable.h"

namespace mcs {

using DrawPointFunction = std::function<void(glm::vec3 position, glm::vec3 colour)>;
using DrawSegmentFunction = std::function<void(glm::vec3 start, glm::vec3 end, glm::vec3 colour)>;

// Where the CPU path reports its steps; either member may be null.
struct NavigatorDrawing {
  const DrawPointFunction* point = nullptr;
  const DrawSegmentFunction* segment = nullptr;
  bool any() const { return point != nullptr || segment != nullptr; }
};

// One step of one photon on the host, reported to the drawing hooks: the
// segment coloured by energy (0..0.1 MeV), a point coloured by the outcome.
void photon_navigator_step(Particle& photon, KissState& state, BaseObject** objects, const int* materialOfObject,
                           const MaterialsTable& materials, const PhotonCrossSectionTable& table,
                           const GlobalSimulationParameters& params, const NavigatorDrawing& drawing);

// Host photons begin .. end - 1, on the calling thread: every photon in flight
// is stepped until it stops, or until it has taken maxSteps + 1 steps (a
// warning; it stays in flight and is ignored). A batch is transported in
// blocks that any thread may take (each photon has its own random state, so
// the blocks' order changes no photon).
void cpu_photon_navigator(Particle* particles, KissState* states, uint32_t begin, uint32_t end, BaseObject** objects,
                          const int* materialOfObject, const MaterialsTable& materials,
                          const PhotonCrossSectionTable& table, const GlobalSimulationParameters& params,
                          const NavigatorDrawing& drawing);

// The GPU batch on device arrays (at most maxSteps steps per photon). Throws
// std::runtime_error in a build without CUDA.
void gpu_photon_navigator(Particle* particles, KissState* states, uint32_t n, BaseObject** deviceObjects,
                          int* deviceMaterialOfObject, const MaterialsTable& deviceMaterials,
                          const PhotonCrossSectionTable& deviceTable, const GlobalSimulationParameters& deviceParams,
                          unsigned threadsPerBlock);

}  // namespace mcs
