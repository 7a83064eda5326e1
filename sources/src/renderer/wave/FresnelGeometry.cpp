/*
 * Derives the propagation distance, the fringe width and the frequency grid from the set-up. The
 * other two functions both take their distance from detectorPlanePropagationDistance, and with it
 * its checks.
 */
#include "FresnelGeometry.h"

#include "common/core/Errors.h"

#include <cmath>
#include <string>

double detectorPlanePropagationDistance(double d0, double d1) {
  // Written as negations so that a NaN distance is refused too.
  if (!(d0 > 0.0) || !(d1 >= 0.0))
    KVR_THROW(std::invalid_argument, "propagateWave: distances must be d0 > 0 and d1 >= 0, got d0 = " +
                                         std::to_string(d0) + " m, d1 = " + std::to_string(d1) + " m");
  // For d0 = 0.2 and d1 = 0.3 this is 0.3 x 0.5 / 0.2 = 0.75 m.
  return d1 * (d0 + d1) / d0;
}

double fresnelFringeSize(double lambda, double d0, double d1) {
  return std::sqrt(0.75 * lambda * detectorPlanePropagationDistance(d0, d1));
}

FresnelGrid makeFresnelGrid(int width, int height, double d0, double d1, double lambda, double pixelX,
                            double pixelY) {
  if (!(pixelX > 0.0) || !(pixelY > 0.0))
    KVR_THROW(std::invalid_argument, "propagateWave: pixel sizes must be positive");
  FresnelGrid g;
  g.width = width;
  g.height = height;
  g.z = static_cast<float>(detectorPlanePropagationDistance(d0, d1));
  g.lambda = static_cast<float>(lambda);
  // 1000 pixels of 0.1 mm give a step of 10 per metre.
  g.dfx = static_cast<float>(1.0 / (width * pixelX));
  g.dfy = static_cast<float>(1.0 / (height * pixelY));
  return g;
}
