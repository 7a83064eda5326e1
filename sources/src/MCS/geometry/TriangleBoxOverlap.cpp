#include "MCS/geometry/TriangleBoxOverlap.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace mcs {
namespace {

// True when axis separates the triangle (v0, v1, v2, centred on the box) from a
// box of half sizes h. The margin keeps touching contacts from being rejected by
// rounding.
bool separates(const glm::vec3& axis, const glm::vec3& v0, const glm::vec3& v1, const glm::vec3& v2,
               const glm::vec3& h) {
  const float p0 = glm::dot(axis, v0);
  const float p1 = glm::dot(axis, v1);
  const float p2 = glm::dot(axis, v2);
  const float r = h.x * std::fabs(axis.x) + h.y * std::fabs(axis.y) + h.z * std::fabs(axis.z);
  const float margin = 1e-6f * (r + std::max({std::fabs(p0), std::fabs(p1), std::fabs(p2)}));
  return std::min({p0, p1, p2}) > r + margin || std::max({p0, p1, p2}) < -r - margin;
}

}  // namespace

bool triangle_box_overlap(const glm::vec3& boxMin, const glm::vec3& boxMax, const glm::vec3& a, const glm::vec3& b,
                          const glm::vec3& c) {
  const glm::vec3 centre = (boxMin + boxMax) * 0.5f;
  const glm::vec3 h = (boxMax - boxMin) * 0.5f;
  const glm::vec3 v[3] = {a - centre, b - centre, c - centre};
  const glm::vec3 edges[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
  const glm::vec3 boxAxes[3] = {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)};
  for (const glm::vec3& axis : boxAxes)
    if (separates(axis, v[0], v[1], v[2], h)) return false;
  if (separates(glm::cross(edges[0], edges[1]), v[0], v[1], v[2], h)) return false;
  for (const glm::vec3& boxAxis : boxAxes)
    for (const glm::vec3& edge : edges)
      if (separates(glm::cross(boxAxis, edge), v[0], v[1], v[2], h)) return false;
  return true;
}

}  // namespace mcs
