#include "TriangleRaster.h"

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

}  // namespace raster
