/*
 * Intersects a ray with a triangle in two independent ways, and adds a random draw and a 2-D
 * inside test. The watertight path moves the vertices into a frame where the ray is the z axis, so
 * a hit depends on the signs of three edge values. The hit test and the plane distance share that
 * step, while the basis variant uses cross products on the untransformed vertices.
 */
#include "RayTriangle.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <limits>
#include <utility>

namespace {

// The ray's frame of the watertight test: the axis of the direction's largest
// component becomes z, and the shear brings the direction onto it.
struct ShearedRay {
  int kx, ky, kz;
  float sx, sy, sz;

  explicit ShearedRay(const glm::vec3& d) {
    const glm::vec3 m = glm::abs(d);
    kz = m.x > m.y ? (m.x > m.z ? 0 : 2) : (m.y > m.z ? 1 : 2);
    kx = (kz + 1) % 3;
    ky = (kx + 1) % 3;
    if (d[kz] < 0.0f) std::swap(kx, ky);  // keeps the winding of the edge values
    // Dividing by the largest component keeps sx and sy within -1 to 1.
    sx = d[kx] / d[kz];
    sy = d[ky] / d[kz];
    sz = 1.0f / d[kz];
  }
};

// Edge values U, V, W, their sum and the scaled distance T of the test.
struct Sheared {
  float u, v, w, det, t;
};

Sheared shear(const glm::vec3& origin, const glm::vec3& direction, const glm::vec3& a, const glm::vec3& b,
              const glm::vec3& c) {
  const ShearedRay r(direction);
  const glm::vec3 A = a - origin, B = b - origin, C = c - origin;
  const float ax = A[r.kx] - r.sx * A[r.kz], ay = A[r.ky] - r.sy * A[r.kz];
  const float bx = B[r.kx] - r.sx * B[r.kz], by = B[r.ky] - r.sy * B[r.kz];
  const float cx = C[r.kx] - r.sx * C[r.kz], cy = C[r.ky] - r.sy * C[r.kz];
  // Each value weights the vertex opposite its edge: u for a, v for b, w for c. Origin (1,1,0),
  // direction (0,0,1) and triangle (0,0,5), (4,0,5), (0,4,5) give -8, -4, -4, so det is -16, t is
  // -80 and the distance 5.
  Sheared s{cx * by - cy * bx, ax * cy - ay * cx, bx * ay - by * ax, 0.0f, 0.0f};
  if (s.u == 0.0f || s.v == 0.0f || s.w == 0.0f) {
    // An edge through the ray: decide its side without the float rounding.
    s.u = static_cast<float>(double(cx) * by - double(cy) * bx);
    s.v = static_cast<float>(double(ax) * cy - double(ay) * cx);
    s.w = static_cast<float>(double(bx) * ay - double(by) * ax);
  }
  s.det = s.u + s.v + s.w;
  s.t = s.u * (r.sz * A[r.kz]) + s.v * (r.sz * B[r.kz]) + s.w * (r.sz * C[r.kz]);
  return s;
}

}  // namespace

RayHit intersectRayTriangle(const glm::vec3& origin, const glm::vec3& direction, const glm::vec3& a,
                            const glm::vec3& b, const glm::vec3& c) {
  const Sheared s = shear(origin, direction, a, b, c);
  // Either winding may hit, so only mixed signs reject; a zero agrees with both.
  if ((s.u < 0.0f || s.v < 0.0f || s.w < 0.0f) && (s.u > 0.0f || s.v > 0.0f || s.w > 0.0f)) return {};
  if (s.det == 0.0f) return {};
  if (std::signbit(s.t) != std::signbit(s.det)) return {};
  return {true, s.t / s.det};
}

float rayTriangleDistance(const glm::vec3& origin, const glm::vec3& direction, const glm::vec3& a,
                          const glm::vec3& b, const glm::vec3& c) {
  const Sheared s = shear(origin, direction, a, b, c);
  // Outside the triangle some weights turn negative but still sum to det, so the quotient
  // extrapolates along the plane.
  return s.t / s.det;
}

RayHit intersectRayTriangleBasis(const glm::vec3& origin, const glm::vec3& direction, const glm::vec3& a,
                                 const glm::vec3& b, const glm::vec3& c) {
  const glm::vec3 e1 = b - a, e2 = c - a;
  const glm::vec3 p = glm::cross(direction, e2);
  const float det = glm::dot(e1, p);
  if (det == 0.0f) return {};
  const glm::vec3 s = origin - a;
  const float u = glm::dot(s, p) / det;
  const glm::vec3 q = glm::cross(s, e1);
  const float v = glm::dot(direction, q) / det;
  // Written as a negation so that a NaN in u or v is a miss.
  if (!(u >= 0.0f && v >= 0.0f && u + v <= 1.0f)) return {};
  return {true, glm::dot(e2, q) / det};
}

float randomUnitFloat(uint32_t& state) {
  state = (state ^ 0xa3c59ac3u) * 0x9e3779b9u;
  state ^= state >> 16;
  state *= 0x9e3779b9u;
  state ^= state >> 16;
  state *= 0x9e3779b9u;
  // The cast to float rounds the highest states up to 2^32, which is why 1.0 can be returned.
  return static_cast<float>(static_cast<double>(static_cast<float>(state)) / 4294967295.0);
}

float edgeSign(const glm::vec2& p1, const glm::vec2& p2, const glm::vec2& p3) {
  return (p1.x - p3.x) * (p2.y - p3.y) - (p2.x - p3.x) * (p1.y - p3.y);
}

bool pointInTriangle(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b, const glm::vec2& c) {
  // For (0,0), (4,0), (0,4), point (1,1) gives 4, 8, 4 and is inside; (3,3) gives 12, -8, 12 and
  // is outside.
  const float d1 = edgeSign(p, a, b), d2 = edgeSign(p, b, c), d3 = edgeSign(p, c, a);
  const bool negative = d1 < 0.0f || d2 < 0.0f || d3 < 0.0f;
  const bool positive = d1 > 0.0f || d2 > 0.0f || d3 > 0.0f;
  return !(negative && positive);
}
