#pragma once
// The navigator's boundary search in the geometry tree, host and device: from
// inside object `current`, the nearest of its own surface (leaving it) and the
// surfaces of its children (entering one). Device code follows the device*
// pointers of the objects' device copies, host code the host arrays.

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

#include "MCS/geometry/BaseObject.h"
#include "MCS/geometry/Meshed.h"
#include "MCS/geometry/RayTests.h"

namespace mcs {

namespace detail {

KVR_HD_INLINE const int32_t* childrenOf(const BaseObject* object) {
#ifdef __CUDA_ARCH__
  return object->deviceChildren;
#else
  return object->children;
#endif
}

KVR_HD_INLINE const glm::vec3* verticesOf(const Meshed* mesh) {
#ifdef __CUDA_ARCH__
  return mesh->deviceVertices;
#else
  return mesh->vertices;
#endif
}

KVR_HD_INLINE const BvhNode* bvhNodesOf(const Meshed* mesh) {
#ifdef __CUDA_ARCH__
  return mesh->deviceBvhNodes;
#else
  return mesh->bvhNodes;
#endif
}

KVR_HD_INLINE const uint32_t* bvhTrianglesOf(const Meshed* mesh) {
#ifdef __CUDA_ARCH__
  return mesh->deviceBvhTriangles;
#else
  return mesh->bvhTriangles;
#endif
}

// Nearest triangle other than skip with 0 < t < best in index order, the first
// on a tie; best becomes its distance. Through the hierarchy when the mesh has one.
KVR_HD_INLINE int nearestTriangle(const Meshed* mesh, const glm::vec3& o, const glm::vec3& d, int skip, float& best) {
  const glm::vec3* v = verticesOf(mesh);
  if (mesh->nbBvhNodes > 0) return bvhNearestTriangle(bvhNodesOf(mesh), bvhTrianglesOf(mesh), v, o, d, skip, best);
  int hit = -1;
  const int nbTriangles = static_cast<int>(mesh->nbVertices / 3);
  for (int i = 0; i < nbTriangles; ++i) {
    if (i == skip) continue;
    const float t = ray_triangle_distance(o, d, v[3 * i], v[3 * i + 1], v[3 * i + 2]);
    if (t > 0.0f && t < best) {
      best = t;
      hit = i;
    }
  }
  return hit;
}

// Entering (from outside) or leaving (from inside) a sphere; no surface id.
KVR_HD_INLINE bool sphereDistance(const BaseObject* object, const glm::vec3& p, const glm::vec3& d, float limit,
                                  float& distance) {
  const float r = static_cast<const Sphere*>(object)->radius;
  const glm::vec3 e = object->centre - p;
  const float f = glm::dot(e, d);
  const float h2 = glm::dot(e, e) - f * f;
  if (h2 > r * r) return false;
  const float g = sqrtf(r * r - h2);
  const float t = f > g + kTriangleEpsilon ? f - g : f + g;
  if (!(t > kTriangleEpsilon) || t > limit) return false;
  distance = t;
  return true;
}

// Nearest triangle hit of a mesh, after a cull against its local bounds when
// the ray starts outside them. Works in local units, returns world distance.
KVR_HD_INLINE bool meshDistance(const BaseObject* object, const glm::vec3& p, const glm::vec3& d, int skip,
                                float limit, float& distance, int& surface) {
  const Meshed* mesh = static_cast<const Meshed*>(object);
  const glm::vec3 o = object->worldToLocal * (p - object->centre);
  const glm::vec3 dl = glm::normalize(object->worldToLocal * d);
  float best = glm::length(object->worldToLocal * (d * limit));
  // A far limit (the largest float in vacuum, +inf without Rayleigh) overflows
  // in local units, to NaN where +inf meets -inf or 0 meets inf, and would hide
  // every triangle. No triangle lies that far, so the largest float serves.
  if (!(best < kNoHit)) best = kNoHit;
  const glm::vec3& lo = object->localMin;
  const glm::vec3& hi = object->localMax;
  const bool outside = o.x < lo.x || o.y < lo.y || o.z < lo.z || o.x > hi.x || o.y > hi.y || o.z > hi.z;
  float boxDistance;
  int boxFace;
  if (outside && !ray_box_distance(o, dl, lo, hi, -1, best, boxDistance, boxFace)) return false;
  const int hit = nearestTriangle(mesh, o, dl, skip, best);
  if (hit < 0) return false;
  const float world = glm::length(object->localToWorld * (dl * best));
  if (world > limit) return false;
  distance = world;
  surface = hit;
  return true;
}

// Surface hit of one object within limit; surface -1 for a sphere.
KVR_HD_INLINE bool objectDistance(const BaseObject* object, const glm::vec3& p, const glm::vec3& d, int skip,
                                  float limit, float& distance, int& surface) {
  switch (object->type) {
    case OBJECT_AABB:
      return ray_box_distance(p - object->centre, d, object->localMin, object->localMax, skip, limit, distance,
                              surface);
    case OBJECT_OBB:
      return ray_box_distance(object->worldToLocal * (p - object->centre), object->worldToLocal * d,
                              object->localMin, object->localMax, skip, limit, distance, surface);
    case OBJECT_SPHERE:
      surface = -1;
      return sphereDistance(object, p, d, limit, distance);
    case OBJECT_MESHED:
      return meshDistance(object, p, d, skip, limit, distance, surface);
    default:
      return false;
  }
}

}  // namespace detail

// In: distance = the farthest boundary of interest, lastObject/lastSurface = the
// surface the photon was just placed next to (ignored by the search). Out: the
// boundary distance (unchanged when none is nearer), nextObject = the object on
// the far side (the parent when leaving), lastObject/lastSurface = the crossed
// object and surface (-1 for a sphere). A child wins a tie with the current
// object's own surface and with earlier children.
KVR_HD_INLINE void get_distance_to_object(BaseObject** objects, int current, const glm::vec3& position,
                                          const glm::vec3& direction, float& distance, int& nextObject,
                                          int& lastObject, int& lastSurface) {
  const int skippedObject = lastObject;
  const int skippedSurface = lastSurface;
  const BaseObject* self = objects[current];
  nextObject = self->parent;
  float t;
  int surface;
  if (detail::objectDistance(self, position, direction, skippedObject == current ? skippedSurface : -1, distance, t,
                             surface)) {
    distance = t;
    lastObject = current;
    lastSurface = surface;
  }
  const int32_t* children = detail::childrenOf(self);
  for (uint32_t i = 0; i < self->nbChildren; ++i) {
    const int k = children[i];
    if (detail::objectDistance(objects[k], position, direction, skippedObject == k ? skippedSurface : -1, distance,
                               t, surface)) {
      distance = t;
      nextObject = k;
      lastObject = objects[k]->type == OBJECT_SPHERE ? -1 : k;
      lastSurface = surface;
    }
  }
}

}  // namespace mcs
