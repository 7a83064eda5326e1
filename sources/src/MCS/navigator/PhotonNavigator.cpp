#include "MCS/navigator/PhotonNavigator.h"

#include "common/core/Device.h"
#include "common/core/Errors.h"
#include "common/core/Log.h"
#include "MCS/global/GpuServices.h"
#include "MCS/navigator/NavigatorStep.h"

namespace mcs {
namespace {

void drawPoint(const NavigatorDrawing& drawing, glm::vec3 position, glm::vec3 colour) {
  if (drawing.point != nullptr) (*drawing.point)(position, colour);
}

glm::vec3 outcomeColour(const Particle& photon, uint8_t process) {
  if (process == PROCESS_BOUNDARY) return photon.currentObject < 0 ? glm::vec3(1, 1, 1) : glm::vec3(0, 1, 1);
  if (process == PROCESS_PHOTOELECTRIC) return glm::vec3(0, 0, 1);
  return glm::vec3(0, 1, 0);  // Compton or Rayleigh
}

// Drawn between the move and the interaction: colours use the energy before it.
void drawStep(const NavigatorDrawing& drawing, const Particle& photon, BaseObject** objects, const StepOutcome& out) {
  const bool intoDetector = out.process == PROCESS_BOUNDARY && photon.currentObject >= 0 &&
                            objects[photon.currentObject]->isDetector;
  if (intoDetector) drawPoint(drawing, photon.position, glm::vec3(1, 1, 0));
  const glm::vec3 energyColour = color_from_value(out.energy, 0.0f, 0.1f);
  // A photon that leaves the world where it stands has no segment.
  if (drawing.segment != nullptr && out.start != photon.position)
    (*drawing.segment)(out.start, photon.position, energyColour);
  drawPoint(drawing, photon.position, outcomeColour(photon, out.process));
}

}  // namespace

void photon_navigator_step(Particle& photon, KissState& state, BaseObject** objects, const int* materialOfObject,
                           const MaterialsTable& materials, const PhotonCrossSectionTable& table,
                           const GlobalSimulationParameters& params, const NavigatorDrawing& drawing) {
  if (!drawing.any()) {
    navigatorStep(photon, state, objects, materialOfObject, materials, table, params);
    return;
  }
  // An interaction changes direction, energy and status, never the position or
  // the current object, so drawing after the whole step shows the move; the
  // colours use the energy before the interaction, kept in the outcome.
  const StepOutcome out = navigatorStep(photon, state, objects, materialOfObject, materials, table, params);
  if (out.moved) drawStep(drawing, photon, objects, out);
}

void cpu_photon_navigator(Particle* particles, KissState* states, uint32_t begin, uint32_t end, BaseObject** objects,
                          const int* materialOfObject, const MaterialsTable& materials,
                          const PhotonCrossSectionTable& table, const GlobalSimulationParameters& params,
                          const NavigatorDrawing& drawing) {
  for (uint32_t i = begin; i < end; ++i) {
    uint32_t steps = 0;
    while (particles[i].status == PHOTON_IN_FLIGHT) {
      photon_navigator_step(particles[i], states[i], objects, materialOfObject, materials, table, params, drawing);
      if (++steps > params.maxSteps) {
        KVR_LOG(warning) << "Simulation reach max number of steps for particle:" << steps;
        break;
      }
    }
  }
}

#ifndef KVR_HAVE_CUDA
void gpu_photon_navigator(Particle*, KissState*, uint32_t, BaseObject**, int*, const MaterialsTable&,
                          const PhotonCrossSectionTable&, const GlobalSimulationParameters&, unsigned) {
  kvr::throwNoCuda("gpu_photon_navigator", __FILE__, __LINE__);
}
#endif

}  // namespace mcs
