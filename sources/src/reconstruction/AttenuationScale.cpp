/*
 * Works the factor out in double with the arc capped at pi: 360 degrees, 1000 projections and 1e-4
 * m give pi / 0.1, about 31.4.
 */
#include "AttenuationScale.h"

#include <algorithm>

namespace recon {

float attenuationScale(int64_t projections, float angleRangeDegrees, float pixelSizeAtRotationAxis) {
  const double pi = 3.141592653589793;
  const double arc = std::min(double(angleRangeDegrees) * pi / 180.0, pi);
  return float(arc / (double(projections) * double(pixelSizeAtRotationAxis)));
}

void scaleToAttenuation(float* values, size_t count, float scale) {
  for (size_t k = 0; k < count; ++k) values[k] *= scale;
}

}  // namespace recon
