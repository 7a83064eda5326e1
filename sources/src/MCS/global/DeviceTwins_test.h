#pragma once
// One evaluation of the shared per-photon functions, run by a test kernel on the
// device and by the test on the host: the twins must agree.

#include <vector>

#include "KissState.h"
#include "MCS/geometry/RayTests.h"
#include "MCS/global/Kiss.h"
#include "MCS/global/NumericTools.h"
#include "MCS/processes/Compton.h"
#include "MCS/processes/Photoelectric.h"

namespace mcs::test {

struct TwinInput {
  KissState state;
  glm::vec3 origin;
  glm::vec3 direction;
};

struct TwinOutput {
  float draws[4];
  float triangleDistance;
  float boxDistance;
  int boxFace;
  glm::vec3 rotated;
  float loglog;
  float comptonPerAtom;
  float photoPerAtom;  // reads the Sandia tables from constant memory on the device
  Particle scattered;  // one Compton event
};

KVR_HD_INLINE TwinOutput twinCompute(TwinInput in) {
  TwinOutput out;
  for (float& d : out.draws) d = kiss_uniform(in.state);
  out.triangleDistance = ray_triangle_distance(in.origin, in.direction, glm::vec3(-1, -1, 0), glm::vec3(1, -1, 0),
                                               glm::vec3(0, 1, 0));
  out.boxDistance = kNoHit;
  out.boxFace = -1;
  ray_box_distance(in.origin, in.direction, glm::vec3(-0.5f), glm::vec3(0.5f), -1, kNoHit, out.boxDistance,
                   out.boxFace);
  out.rotated = rotateUz(glm::vec3(0.6f, 0.0f, 0.8f), in.direction);
  out.loglog = loglog_interpolation(out.draws[0] + 1.0f, 1.0f, 3.0f, 2.0f, 0.5f);
  const float energy = 0.005f + 0.2f * out.draws[1];
  const uint16_t Z = static_cast<uint16_t>(1 + out.draws[2] * 99.0f);
  out.comptonPerAtom = Compton_CSPA_standard(energy, Z);
  out.photoPerAtom = Photoelec_CSPA_standard(energy, Z);
  out.scattered.energy = energy;
  out.scattered.direction = in.direction;
  out.scattered.status = PHOTON_IN_FLIGHT;
  GlobalSimulationParameters params;
  ComptonUpdateParticle(out.scattered, in.state, params);
  return out;
}

// Runs twinCompute for every input in a kernel (CUDA builds only).
std::vector<TwinOutput> runTwinsOnDevice(const std::vector<TwinInput>& inputs);

}  // namespace mcs::test
