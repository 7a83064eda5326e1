#include "CastGeometry.h"

#include <cmath>
#include <limits>

bool isParallelProjection(const glm::mat4& projection) {
  const float tiny = std::numeric_limits<float>::min();
  return std::fabs(projection[0][3]) <= tiny && std::fabs(projection[1][3]) <= tiny &&
         std::fabs(projection[2][3]) <= tiny;
}

CastGeometry makeCastGeometry(const glm::mat4& projection, const glm::mat4& inverseProjection, int width,
                              int height) {
  CastGeometry g;
  g.projection = projection;
  g.inverseProjection = inverseProjection;
  g.width = width;
  g.height = height;
  g.cone = !isParallelProjection(projection);
  g.referenceDepth = g.cone ? inverseProjection[3][3] + 1.0f : 0.0f;
  return g;
}
