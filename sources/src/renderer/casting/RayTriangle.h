#pragma once
// Ray/triangle tests and small geometry helpers of the per-pixel ray casts.
// Distances are in units of the ray direction's length (metres for a unit
// direction), signed along it.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>

struct RayHit {
  bool hit = false;
  float distance = 0.0f;
};

// Watertight test (Woop, Benthin and Wald, 2013): a ray through an edge or a
// vertex shared by several triangles meets at least one of them. Hits behind
// the origin are rejected; both faces count.
RayHit intersectRayTriangle(const glm::vec3& origin, const glm::vec3& direction, const glm::vec3& a,
                            const glm::vec3& b, const glm::vec3& c);
// The same transformation without the rejection tests: the signed distance to
// the triangle's plane, NaN or infinite when the ray runs parallel to it.
float rayTriangleDistance(const glm::vec3& origin, const glm::vec3& direction, const glm::vec3& a,
                          const glm::vec3& b, const glm::vec3& c);
// Solves origin + t * direction = a + u (b - a) + v (c - a) in the frame of the
// triangle's edges; a hit when u >= 0, v >= 0 and u + v <= 1, at any t.
RayHit intersectRayTriangleBasis(const glm::vec3& origin, const glm::vec3& direction, const glm::vec3& a,
                                 const glm::vec3& b, const glm::vec3& c);

// Hash-based draw: advances state and returns a float in [0, 1].
float randomUnitFloat(uint32_t& state);

// Twice the signed area of the triangle (p1, p2, p3): (p1 - p3) x (p2 - p3).
float edgeSign(const glm::vec2& p1, const glm::vec2& p2, const glm::vec2& p3);
// Points on an edge count as inside.
bool pointInTriangle(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b, const glm::vec2& c);
