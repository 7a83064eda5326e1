#pragma once
// One evaluation of the shared per-photon functions, run by a test kernel on the
// device and by the test on the host: the twins must agree.

#include <vector>

#include "KissState.h"
#include "MCS/geometry/RayTests.h"
#include "MCS/global/Kiss.h"
#include "MCS/global/NumericTools.h"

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
  return out;
}

// Runs twinCompute for every input in a kernel (CUDA builds only).
std::vector<TwinOutput> runTwinsOnDevice(const std::vector<TwinInput>& inputs);

}  // namespace mcs::test
