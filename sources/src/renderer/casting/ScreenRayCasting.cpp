// Filling a screen by one ray per pixel, or by the earlier 1/16-pixel
// rasteriser that stores depths. The mesh projection does not use them.

#include "ProjectionScreen.h"

#include "CastGeometry.h"
#include "RayTriangle.h"
#include "TriangleRaster.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Point (c, r, depth) taken back through the inverse projection.
glm::vec3 unproject(const glm::mat4& inverse, int c, int r, float depth) {
  const glm::vec4 p = transformPoint(inverse, static_cast<float>(c), static_cast<float>(r), depth, 1.0f);
  return glm::vec3(p) / p.w;
}

struct Ray {
  glm::vec3 origin, direction;
};

// One watertight ray test per pixel of the range; rayOf(c, r) gives the ray.
template <class RayOf>
void castPixelRays(ProjectionScreen& screen, const ScreenTriangle& t, int c0, int c1, int r0, int r1, RayOf rayOf) {
  for (int r = r0; r < r1; ++r)
    for (int c = c0; c < c1; ++c) {
      const Ray ray = rayOf(c, r);
      const RayHit hit = intersectRayTriangle(ray.origin, ray.direction, t[0], t[1], t[2]);
      if (hit.hit) screen.distances[static_cast<size_t>(c + r * screen.width)].push_back(hit.distance);
    }
}

}  // namespace

void ProjectionScreen::castParallelRays(const ScreenTriangle& t, int c0, int c1, int r0, int r1,
                                        const glm::mat4& inverseProjection, const glm::vec3& direction) {
  checkRange(c0, c1, r0, r1, "ProjectionScreen::castParallelRays");
  castPixelRays(*this, t, c0, c1, r0, r1, [&](int c, int r) {
    return Ray{unproject(inverseProjection, c, r, 0.0f), direction};
  });
}

void ProjectionScreen::castConeRays(const ScreenTriangle& t, int c0, int c1, int r0, int r1,
                                    const glm::mat4& inverseProjection, const glm::vec3& source) {
  checkRange(c0, c1, r0, r1, "ProjectionScreen::castConeRays");
  const float depth = inverseProjection[3][3] + 1.0f;
  castPixelRays(*this, t, c0, c1, r0, r1, [&](int c, int r) {
    const glm::vec3 origin = unproject(inverseProjection, c, r, depth);
    return Ray{origin, glm::normalize(source - origin)};
  });
}

void ProjectionScreen::castRaysFromPlane(const ScreenTriangle& t, int c0, int c1, int r0, int r1,
                                         const glm::dvec3& origin, const glm::dvec3& u, const glm::dvec3& v,
                                         const glm::dvec3& source) {
  checkRange(c0, c1, r0, r1, "ProjectionScreen::castRaysFromPlane");
  castPixelRays(*this, t, c0, c1, r0, r1, [&](int c, int r) {
    const glm::dvec3 pixel = origin + double(c) * u + double(r) * v;
    return Ray{glm::vec3(pixel), glm::vec3(glm::normalize(source - pixel))};
  });
}

namespace {

// Vertices this rasteriser can put on its grid: finite, and close enough that
// the edge products of the fixed-point coordinates stay inside 64 bits.
bool onFixedPointGrid(const ScreenTriangle& t, int offsetX, int offsetY) {
  constexpr double limit = double(1 << 26);  // pixels: 2^30 grid steps
  for (const glm::vec3& p : t) {
    const double x = double(p.x) + offsetX, y = double(p.y) + offsetY;
    if (!(std::fabs(x) < limit) || !(std::fabs(y) < limit)) return false;
  }
  return true;
}

}  // namespace

void ProjectionScreen::rasterizeTriangle(const ScreenTriangle& t, int offsetX, int offsetY) {
  constexpr int64_t grid = 16;
  if (!onFixedPointGrid(t, offsetX, offsetY)) return;
  int64_t X[3], Y[3];
  for (int k = 0; k < 3; ++k) {
    X[k] = raster::roundToFixed(grid * (t[static_cast<size_t>(k)].x + static_cast<float>(offsetX)));
    Y[k] = raster::roundToFixed(grid * (t[static_cast<size_t>(k)].y + static_cast<float>(offsetY)));
  }
  const int64_t c0 = std::max<int64_t>((std::min({X[0], X[1], X[2]}) + grid - 1) / grid, 0);
  const int64_t c1 = std::min<int64_t>((std::max({X[0], X[1], X[2]}) + grid - 1) / grid, width - 1);
  const int64_t r0 = std::max<int64_t>((std::min({Y[0], Y[1], Y[2]}) + grid - 1) / grid, 0);
  const int64_t r1 = std::min<int64_t>((std::max({Y[0], Y[1], Y[2]}) + grid - 1) / grid, height - 1);
  const std::array<raster::Edge, 3> edges = raster::triangleEdges(X, Y);

  // Depth of the triangle's plane at a pixel, from the vertices in their given
  // order; nearly degenerate triangles take the mean depth.
  const glm::vec3 a = t[0], e1 = t[1] - t[0], e2 = t[2] - t[0];
  const float area2 = e1.x * e2.y - e1.y * e2.x;
  const float meanDepth = (t[0].z + t[1].z + t[2].z) / 3.0f;
  for (int64_t r = r0; r <= r1; ++r)
    for (int64_t c = c0; c <= c1; ++c) {
      if (!(edges[0].at(c, r, grid) > 0 && edges[1].at(c, r, grid) > 0 && edges[2].at(c, r, grid) > 0)) continue;
      float depth = meanDepth;
      if (std::fabs(area2) >= 0.1f) {
        const float x = float(c - offsetX) - a.x, y = float(r - offsetY) - a.y;
        const float u = (x * e2.y - y * e2.x) / area2, v = (e1.x * y - e1.y * x) / area2;
        depth = a.z + u * e1.z + v * e2.z;
      }
      distances[static_cast<size_t>(c + r * width)].push_back(depth);
    }
}
