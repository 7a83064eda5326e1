#pragma once
// Ray tests of the geometry objects, compiled for the host and the GPU from this
// one source. Box faces are numbered 1 (-x), 2 (+x), 3 (-y), 4 (+y), 5 (-z), 6 (+z).

#include <math.h>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "common/core/HostDevice.h"
#include "MCS/global/NumericTools.h"

namespace mcs {

constexpr float kNoHit = 3.4028235e38f;            // the largest float: "no hit"
constexpr float kTriangleEpsilon = 1.1920929e-7f;  // float machine epsilon

// Slab test of the ray (o, d) against [bmin, bmax]. limit: farthest accepted
// distance. skipFace: the face the ray has just been placed next to (-1 none),
// which is ignored. On a hit returns true with the distance (the exit when o is
// inside) and the first face, in face order, at that distance; else false and
// distance/face untouched. A ray lying in a face plane does not enter the box.
KVR_HD_INLINE bool ray_box_distance(const glm::vec3& o, const glm::vec3& d, const glm::vec3& bmin,
                                    const glm::vec3& bmax, int skipFace, float limit, float& distance,
                                    int& face) {
  float planes[6];
  float tNear = -kNoHit;
  float tFar = kNoHit;
  for (int a = 0; a < 3; ++a) {
    float lo = (bmin[a] - o[a]) / d[a];
    float hi = (bmax[a] - o[a]) / d[a];
    if (skipFace == 2 * a + 1) lo = kNoHit;
    if (skipFace == 2 * a + 2) hi = kNoHit;
    planes[2 * a] = lo;
    planes[2 * a + 1] = hi;
    // Dropping NaNs (fminf/fmaxf) ignores an origin on a plane the ray runs
    // along; the sign of a zero changes no outcome below.
    tNear = maxNumber(tNear, minNumber(lo, hi));
    tFar = minNumber(tFar, maxNumber(lo, hi));
  }
  if (tNear > tFar || tFar < 0.0f) return false;
  const float t = tNear > 0.0f ? tNear : tFar;
  if (t > limit) return false;
  for (int f = 0; f < 6; ++f) {
    if (planes[f] == t) {
      distance = t;
      face = f + 1;
      return true;
    }
  }
  return false;
}

// Two-sided Moeller-Trumbore test: the signed distance t along d (also when
// negative), or kNoHit when the ray misses or runs parallel to the triangle.
// Division by det happens once, at the end, so no precision is lost on thin
// triangles.
KVR_HD_INLINE float ray_triangle_distance(const glm::vec3& o, const glm::vec3& d, const glm::vec3& a,
                                          const glm::vec3& b, const glm::vec3& c) {
  const glm::vec3 e1 = b - a;
  const glm::vec3 e2 = c - a;
  const glm::vec3 q = glm::cross(d, e2);
  const float det = glm::dot(e1, q);
  const glm::vec3 s = o - a;
  const glm::vec3 r = glm::cross(s, e1);
  const float u = glm::dot(s, q);
  const float v = glm::dot(d, r);
  if (det > kTriangleEpsilon) {
    if (u < 0.0f || u > det || v < 0.0f || u + v > det) return kNoHit;
  } else if (det < -kTriangleEpsilon) {
    if (u > 0.0f || u < det || v > 0.0f || u + v < det) return kNoHit;
  } else {
    return kNoHit;
  }
  return glm::dot(e2, r) / det;
}

}  // namespace mcs
