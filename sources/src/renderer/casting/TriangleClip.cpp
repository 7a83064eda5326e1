#include "TriangleRaster.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace raster {

namespace {

constexpr int planeCount = 5;

// Signed distance of a vertex to guard plane k; inside when >= 0. Double
// precision, because clipped vertices may lie very far out.
double planeValue(const CastGeometry& g, const glm::vec4& p, int k) {
  const double x = p.x, y = p.y, w = p.w, guard = guardPixels;
  switch (k) {
    case 0: return w - double(minClipW);
    case 1: return x + guard * w;
    case 2: return (g.width - 1 + guard) * w - x;
    case 3: return y + guard * w;
    default: return (g.height - 1 + guard) * w - y;
  }
}

// Always interpolated from the inside vertex toward the outside one, so that
// two triangles sharing the edge get bit-identical new vertices and the fill
// rule still counts a sample on it once.
CastVertex crossing(const CastVertex& in, double fin, const CastVertex& out, double fout) {
  const double t = fin / (fin - fout);
  const glm::dvec4 clip = glm::dvec4(in.clip) + t * (glm::dvec4(out.clip) - glm::dvec4(in.clip));
  const glm::dvec3 scene = glm::dvec3(in.scene) + t * (glm::dvec3(out.scene) - glm::dvec3(in.scene));
  return CastVertex{glm::vec4(clip), glm::vec3(scene)};
}

}  // namespace

bool insideGuardBand(const CastGeometry& g, const CastVertex* v) {
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < planeCount; ++k)
      if (!(planeValue(g, v[i].clip, k) >= 0.0)) return false;
  return true;
}

ClippedPolygon clipTriangle(const CastGeometry& g, const CastVertex* v) {
  ClippedPolygon poly;
  for (int i = 0; i < 3; ++i) poly.vertices[static_cast<size_t>(i)] = v[i];
  poly.count = 3;
  for (int k = 0; k < planeCount && poly.count > 0; ++k) {
    ClippedPolygon next;
    for (int i = 0; i < poly.count; ++i) {
      const CastVertex& a = poly.vertices[static_cast<size_t>(i)];
      const CastVertex& b = poly.vertices[static_cast<size_t>((i + 1) % poly.count)];
      const double fa = planeValue(g, a.clip, k), fb = planeValue(g, b.clip, k);
      const bool aIn = fa >= 0.0, bIn = fb >= 0.0;
      if (aIn) next.vertices[static_cast<size_t>(next.count++)] = a;
      if (aIn && !bIn) next.vertices[static_cast<size_t>(next.count++)] = crossing(a, fa, b, fb);
      if (!aIn && bIn) next.vertices[static_cast<size_t>(next.count++)] = crossing(b, fb, a, fa);
    }
    poly = next;
  }
  return poly;
}

PixelWindow coverBox(const CastGeometry& g, const glm::vec3* scene) {
  PixelWindow box{0, 0, 0, 0};
  CastVertex v[3];
  if (!projectVertices(g, scene, v)) return box;
  ClippedPolygon polygon;
  if (insideGuardBand(g, v)) {
    polygon.count = 3;
    for (int k = 0; k < 3; ++k) polygon.vertices[static_cast<size_t>(k)] = v[k];
  } else {
    polygon = clipTriangle(g, v);
  }
  if (polygon.count < 3) return box;
  float xlo = std::numeric_limits<float>::infinity(), ylo = xlo, xhi = -xlo, yhi = -xlo;
  for (int k = 0; k < polygon.count; ++k) {
    const glm::vec4& c = polygon.vertices[static_cast<size_t>(k)].clip;
    xlo = std::min(xlo, c.x / c.w), xhi = std::max(xhi, c.x / c.w);
    ylo = std::min(ylo, c.y / c.w), yhi = std::max(yhi, c.y / c.w);
  }
  // Fixed-point vertices move by 1/64 pixel at most; a covered pixel's
  // sample point lies strictly inside them.
  const auto clampTo = [](float x, int limit) {
    return x >= float(limit) ? limit : x > 0.0f ? static_cast<int>(x) : 0;  // NaN gives 0
  };
  box.c0 = clampTo(std::floor(xlo - 0.1f), g.width);
  box.c1 = clampTo(std::ceil(xhi + 0.1f) + 1.0f, g.width);
  box.r0 = clampTo(std::floor(ylo - 0.1f), g.height);
  box.r1 = clampTo(std::ceil(yhi + 0.1f) + 1.0f, g.height);
  return box;
}

}  // namespace raster
