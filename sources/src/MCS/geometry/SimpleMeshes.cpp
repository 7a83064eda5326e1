/*
 * Builds vertex lists for a cube, a sphere and a cylinder by computing corner points and writing
 * them out again for each triangle that uses them. There is no index list, so three consecutive
 * vertices form a triangle, the layout that Meshed::set_triangles takes.
 */
#include "MCS/geometry/SimpleMeshes.h"

#include <cmath>

namespace mcs {

std::vector<glm::vec3> cubeTriangles(float h) {
  const glm::vec3 c[8] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                          {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
  // Two triangles per face, wound so that the cross product of their first two edges points out of
  // the cube for positive h.
  const int faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                            {3, 7, 6}, {3, 6, 2}, {0, 4, 7}, {0, 7, 3}, {1, 2, 6}, {1, 6, 5}};
  std::vector<glm::vec3> vertices;
  for (const auto& f : faces)
    for (int k : f) vertices.push_back(c[k]);
  return vertices;
}

std::vector<glm::vec3> sphereTriangles(float radius, int rings, int segments) {
  auto point = [&](int ring, int segment) {
    // The float constant is multiplied first, so ring / rings is never evaluated as an integer
    // division.
    const float theta = 3.1415927f * ring / rings, phi = 6.2831853f * segment / segments;
    return radius * glm::vec3(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
  };
  std::vector<glm::vec3> v;
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const glm::vec3 a = point(r, s), b = point(r + 1, s), c = point(r + 1, s + 1), d = point(r, s + 1);
      // In the first ring a and d coincide at the pole, and in the last ring b and c do, so the
      // triangle that would have no area is left out. This gives 2 * segments * (rings - 1)
      // triangles: 48 for 4 rings and 8 segments.
      if (r > 0) v.insert(v.end(), {a, b, d});
      if (r < rings - 1) v.insert(v.end(), {b, c, d});
    }
  return v;
}

std::vector<glm::vec3> cylinderTriangles(float radius, float halfHeight, int segments) {
  std::vector<glm::vec3> v;
  for (int i = 0; i < segments; ++i) {
    // The end angle uses the same expression as the next segment's start angle, so neighbouring
    // segments share identical points.
    const float a0 = 6.2831853f * i / segments, a1 = 6.2831853f * (i + 1) / segments;
    const glm::vec3 p0(radius * std::cos(a0), 0, radius * std::sin(a0));
    const glm::vec3 p1(radius * std::cos(a1), 0, radius * std::sin(a1));
    const glm::vec3 lo(0, -halfHeight, 0), hi(0, halfHeight, 0);
    // Two side triangles, then one for the bottom cap and one for the top, 12 vertices per
    // segment.
    for (const glm::vec3& t : {p0 + lo, p1 + lo, p1 + hi, p0 + lo, p1 + hi, p0 + hi, lo, p1 + lo, p0 + lo, hi,
                               p0 + hi, p1 + hi})
      v.push_back(t);
  }
  return v;
}

}  // namespace mcs
