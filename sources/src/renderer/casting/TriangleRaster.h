#pragma once
// Casting of one scene triangle onto the detector grid.
//
// Vertices are put on a 1/32-pixel fixed-point grid and a pixel (c, r) is
// covered when its sample point, the integer point (c, r), lies strictly
// inside all three edges, with a fill rule that gives a sample on an edge
// shared by two triangles to exactly one of them. So a ray through a closed
// mesh crosses it an even number of times, which the even-odd pairing of the
// merge needs. The inner loop only adds integers until a pixel is covered.
//
// Triangles that reach the source plane or far beyond the detector are first
// clipped in homogeneous coordinates; without that, a vertex at or behind the
// source would be divided by a zero or negative w and its infinite or NaN
// coordinates would reach integer conversions.

#include "CastGeometry.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace raster {

// A vertex after projection: clip coordinates and the scene point (m).
struct CastVertex {
  glm::vec4 clip;
  glm::vec3 scene;
};

// Polygon of a triangle clipped by the five planes below: at most 3 + 5 vertices.
struct ClippedPolygon {
  std::array<CastVertex, 8> vertices;
  int count = 0;
};

// Margin (pixels) around the detector inside which triangles are cast as they
// are; it keeps the fixed-point products far below 64 bits.
constexpr float guardPixels = 1024.0f;
// Smallest w kept: points closer to the source plane are clipped away.
constexpr float minClipW = 1e-6f;

// True when every vertex lies in front of the source and within the guard band.
bool insideGuardBand(const CastGeometry& g, const CastVertex* v);
// Sutherland-Hodgman clipping of a triangle against the guard planes.
ClippedPolygon clipTriangle(const CastGeometry& g, const CastVertex* v);

// Per-pixel state of one projected triangle: the interpolation of the scene
// hit point from the first vertex order.
struct HitInterpolator {
  glm::vec2 q0;
  glm::vec2 e1, e2;
  float inv;
  glm::vec3 p0, d1, d2;
  // Inverse w of each vertex: with a cone beam the barycentric weights of
  // the screen are divided by the vertices' depths, so that the hit point is
  // where the pixel's ray meets the triangle's plane; with a parallel
  // projection all three are 1 and the weights are the screen's own.
  float invW[3];

  glm::vec3 hitPoint(float c, float r) const {
    float u = inv * (e2.y * (c - q0.x) - e2.x * (r - q0.y));
    float v = inv * (e1.x * (r - q0.y) - e1.y * (c - q0.x));
    u = u > 0.0f ? std::min(u, 1.0f) : 0.0f;  // NaN becomes 0
    v = v > 0.0f ? std::min(v, 1.0f) : 0.0f;
    const float a0 = (1.0f - u - v) * invW[0], a1 = u * invW[1], a2 = v * invW[2];
    const float s = a0 + a1 + a2;
    if (s > 0.0f && std::isfinite(s)) {
      u = a1 / s;
      v = a2 / s;
    }
    return p0 + u * d1 + v * d2;
  }
};

// Fixed-point edge function C + DX * grid * r - DY * grid * c of one edge,
// grid being the fixed-point steps per pixel.
struct Edge {
  int64_t dx, dy, c;
  int64_t at(int64_t col, int64_t row, int64_t grid = 32) const { return c + dx * grid * row - dy * grid * col; }
};

// Nearest integer, halfway cases away from zero; exact in double for every
// float below 2^52, and cheaper than llroundf.
inline int64_t roundToFixed(float x) {
  const double d = x;
  return static_cast<int64_t>(d + (d < 0.0 ? -0.5 : 0.5));
}

inline Edge makeEdge(int64_t xa, int64_t ya, int64_t xb, int64_t yb) {
  Edge e{xa - xb, ya - yb, 0};
  e.c = e.dy * xa - e.dx * ya;
  if (e.dy < 0 || (e.dy == 0 && e.dx > 0)) e.c += 1;
  return e;
}

// The three edges of a fixed-point triangle, after turning it so that its
// inside is where all three are positive: front and back faces cast alike.
inline std::array<Edge, 3> triangleEdges(int64_t* X, int64_t* Y) {
  if ((X[2] - X[0]) * (Y[1] - Y[0]) < (X[1] - X[0]) * (Y[2] - Y[0])) {
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
  }
  return {makeEdge(X[0], Y[0], X[1], Y[1]), makeEdge(X[1], Y[1], X[2], Y[2]), makeEdge(X[2], Y[2], X[0], Y[0])};
}

// Casts a triangle whose vertices lie inside the guard band; calls
// sink(pixel index, distance) for every covered pixel.
template <class Sink>
void rasterizeProjected(const CastGeometry& g, const CastVertex* v, Sink& sink) {
  glm::vec2 q[3];
  for (int k = 0; k < 3; ++k) q[k] = glm::vec2(v[k].clip) / v[k].clip.w;
  const int xlo = static_cast<int>(std::min({q[0].x, q[1].x, q[2].x}) - 1.0f);
  const int xhi = static_cast<int>(std::max({q[0].x, q[1].x, q[2].x}) + 1.0f);
  const int ylo = static_cast<int>(std::min({q[0].y, q[1].y, q[2].y}) - 1.0f);
  const int yhi = static_cast<int>(std::max({q[0].y, q[1].y, q[2].y}) + 1.0f);
  if (xhi < 0 || xlo > g.width || yhi < 0 || ylo > g.height) return;
  const int c0 = std::max(xlo, g.window.c0), c1 = std::min({g.width, g.window.c1, xhi + 1});
  const int r0 = std::max(ylo, g.window.r0), r1 = std::min({g.height, g.window.r1, yhi + 1});
  if (c0 >= c1 || r0 >= r1) return;

  int64_t X[3], Y[3];
  for (int k = 0; k < 3; ++k) {
    X[k] = roundToFixed(32.0f * q[k].x);
    Y[k] = roundToFixed(32.0f * q[k].y);
  }
  const std::array<Edge, 3> edges = triangleEdges(X, Y);
  const Edge &e01 = edges[0], &e12 = edges[1], &e20 = edges[2];

  HitInterpolator h;
  h.q0 = q[0];
  h.e1 = q[1] - q[0];
  h.e2 = q[2] - q[0];
  h.inv = 1.0f / (h.e1.x * h.e2.y - h.e1.y * h.e2.x);
  h.p0 = v[0].scene;
  h.d1 = v[1].scene - v[0].scene;
  h.d2 = v[2].scene - v[0].scene;
  for (int k = 0; k < 3; ++k) h.invW[k] = g.cone ? 1.0f / v[k].clip.w : 1.0f;

  for (int r = r0; r < r1; ++r) {
    int64_t w0 = e01.at(c0, r), w1 = e12.at(c0, r), w2 = e20.at(c0, r);
    for (int c = c0; c < c1; ++c) {
      if (w0 > 0 && w1 > 0 && w2 > 0) {
        const float fc = static_cast<float>(c), fr = static_cast<float>(r);
        const float d = glm::length(h.hitPoint(fc, fr) - g.referencePoint(fc, fr));
        sink(static_cast<int64_t>(c) + static_cast<int64_t>(r) * g.width, d);
      }
      w0 -= 32 * e01.dy;
      w1 -= 32 * e12.dy;
      w2 -= 32 * e20.dy;
    }
  }
}

// The projected vertices of a scene triangle; false when one is not finite
// (such a triangle covers nothing).
inline bool projectVertices(const CastGeometry& g, const glm::vec3* scene, CastVertex* v) {
  for (int k = 0; k < 3; ++k) {
    v[k].scene = scene[k];
    v[k].clip = transformPoint(g.projection, scene[k].x, scene[k].y, scene[k].z, 1.0f);
    if (!std::isfinite(v[k].clip.x) || !std::isfinite(v[k].clip.y) || !std::isfinite(v[k].clip.w)) return false;
  }
  return true;
}

// The detector pixels a scene triangle may cover: the box of its projection
// (clipped as the cast clips it), a little wider than the fixed-point
// vertices can reach. c0 >= c1 or r0 >= r1 when it covers none.
PixelWindow coverBox(const CastGeometry& g, const glm::vec3* scene);

// Casts one scene triangle (clipping it first when it needs it).
template <class Sink>
void castTriangle(const CastGeometry& g, const glm::vec3* scene, Sink& sink) {
  CastVertex v[3];
  if (!projectVertices(g, scene, v)) return;
  if (insideGuardBand(g, v)) {
    rasterizeProjected(g, v, sink);
    return;
  }
  const ClippedPolygon polygon = clipTriangle(g, v);
  for (int k = 1; k + 1 < polygon.count; ++k) {
    const CastVertex fan[3] = {polygon.vertices[0], polygon.vertices[k], polygon.vertices[k + 1]};
    rasterizeProjected(g, fan, sink);
  }
}

}  // namespace raster
