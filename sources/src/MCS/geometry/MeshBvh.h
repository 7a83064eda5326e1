#pragma once
// Bounding-volume hierarchy over the triangles of a mesh, in the mesh's local
// coordinates: a ray tests the triangles of the boxes it crosses, nearest box
// first, instead of every triangle of the mesh.
//
// The answer is the one of the full test in index order: the same ray-triangle
// test decides every candidate, the smallest distance wins and a tie goes to
// the lower triangle index; boxes are widened and their distances given some
// slack, so rounding never hides a triangle that the full test would accept.
// Host and device share the traversal; nodes and lists are flat arrays.

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "common/core/HostDevice.h"
#include "MCS/geometry/RayTests.h"

namespace mcs {

struct BvhNode {
  glm::vec3 lo;   // widened bounds of the node's triangles
  int32_t first;  // inner node: index of the left child (the right one follows); leaf: first list entry
  glm::vec3 hi;
  int32_t count;  // leaf: number of triangles (at least 1); inner node: 0
};

struct MeshBvh {
  std::vector<BvhNode> nodes;       // nodes[0] is the root; empty for a mesh without triangles
  std::vector<uint32_t> triangles;  // triangle indices, leaf by leaf
};

// The hierarchy of nbTriangles triangles (vertices 3i, 3i + 1, 3i + 2), split by
// the surface-area heuristic; at most kBvhMaxDepth levels. Empty when there is
// no triangle or a vertex is not finite.
MeshBvh buildMeshBvh(const glm::vec3* vertices, uint32_t nbTriangles);

constexpr int kBvhMaxDepth = 48;

namespace detail {

// Relative slack on box distances: far above the rounding of the slab test and
// of the hit distance of any triangle the ray-triangle test accepts.
constexpr float kBvhSlack = 1e-5f;

// t moved by the slack towards +inf (up) or -inf; infinities stay as they are.
KVR_HD_INLINE float slackened(float t, bool up) {
  return (t > 0.0f) == up ? t * (1.0f + kBvhSlack) : t * (1.0f - kBvhSlack);
}

// Entry distance of the ray into the node's box, if it reaches it before
// limit. The slab distances are never NaN (bvhInverse), so plain comparisons do.
KVR_HD_INLINE bool bvhBoxEntry(const BvhNode& n, const glm::vec3& o, const glm::vec3& inverse, float limit,
                               float& entry) {
  float tNear = -kNoHit, tFar = kNoHit;
  for (int a = 0; a < 3; ++a) {
    const float t0 = (n.lo[a] - o[a]) * inverse[a];
    const float t1 = (n.hi[a] - o[a]) * inverse[a];
    const float low = t0 < t1 ? t0 : t1, high = t0 < t1 ? t1 : t0;
    tNear = low > tNear ? low : tNear;
    tFar = high < tFar ? high : tFar;
  }
  tNear = slackened(tNear, false);
  tFar = slackened(tFar, true);
  if (tNear > tFar || tFar < 0.0f || tNear > slackened(limit, true)) return false;
  entry = tNear;
  return true;
}

// 1/d per axis; a zero component becomes the reciprocal of a tiny one, so the
// slab distances stay finite or infinite, never NaN.
KVR_HD_INLINE glm::vec3 bvhInverse(const glm::vec3& d) {
  glm::vec3 inverse;
  for (int a = 0; a < 3; ++a) inverse[a] = 1.0f / (fabsf(d[a]) > 1e-30f ? d[a] : copysignf(1e-30f, d[a]));
  return inverse;
}

}  // namespace detail

// Nearest triangle (other than skip) that the ray (o, d) hits at 0 < t < best,
// the lower index on a tie; best becomes its distance. Returns -1, best
// unchanged, when there is none.
KVR_HD_INLINE int bvhNearestTriangle(const BvhNode* nodes, const uint32_t* triangles, const glm::vec3* v,
                                     const glm::vec3& o, const glm::vec3& d, int skip, float& best) {
  const glm::vec3 inverse = detail::bvhInverse(d);
  int hit = -1;
  int stack[kBvhMaxDepth];
  float stackEntry[kBvhMaxDepth];
  int top = 0;
  float entry;
  if (!detail::bvhBoxEntry(nodes[0], o, inverse, best, entry)) return -1;
  int node = 0;
  for (;;) {
    const BvhNode& n = nodes[node];
    if (n.count > 0) {
      for (int j = n.first; j < n.first + n.count; ++j) {
        const int i = static_cast<int>(triangles[j]);
        if (i == skip) continue;
        const float t = ray_triangle_distance(o, d, v[3 * i], v[3 * i + 1], v[3 * i + 2]);
        if (t > 0.0f && (t < best || (t == best && hit >= 0 && i < hit))) {
          best = t;
          hit = i;
        }
      }
    } else {
      float e0, e1;
      const bool in0 = detail::bvhBoxEntry(nodes[n.first], o, inverse, best, e0);
      const bool in1 = detail::bvhBoxEntry(nodes[n.first + 1], o, inverse, best, e1);
      if (in0 && in1) {
        const bool leftFirst = e0 <= e1;
        stack[top] = leftFirst ? n.first + 1 : n.first;
        stackEntry[top++] = leftFirst ? e1 : e0;
        node = leftFirst ? n.first : n.first + 1;
        continue;
      }
      if (in0 || in1) {
        node = in0 ? n.first : n.first + 1;
        continue;
      }
    }
    // Next deferred box that still starts before the best hit so far.
    do {
      if (top == 0) return hit;
      node = stack[--top];
    } while (stackEntry[top] > detail::slackened(best, true));
  }
}

}  // namespace mcs
