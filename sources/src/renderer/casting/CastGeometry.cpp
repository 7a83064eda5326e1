#include "CastGeometry.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

bool isParallelProjection(const glm::mat4& projection) {
  const float tiny = std::numeric_limits<float>::min();
  return std::fabs(projection[0][3]) <= tiny && std::fabs(projection[1][3]) <= tiny &&
         std::fabs(projection[2][3]) <= tiny;
}

CastGeometry makeCastGeometry(const glm::mat4& projection, const glm::mat4& inverseProjection, int width,
                              int height) {
  CastGeometry g;
  g.projection = projection;
  g.inverseProjection = inverseProjection;
  g.width = width;
  g.height = height;
  g.cone = !isParallelProjection(projection);
  g.referenceDepth = g.cone ? inverseProjection[3][3] + 1.0f : 0.0f;
  return g;
}

void SceneBox::add(const glm::dvec3& lower, const glm::dvec3& upper) {
  lo = glm::min(lo, lower);
  hi = glm::max(hi, upper);
}

namespace {

struct Depth {
  double value;
  bool valid;  // finite and in front of the source (w > 0)
};

Depth depthOf(const glm::dmat4& projection, const glm::dvec3& p) {
  const glm::dvec4 clip = projection * glm::dvec4(p, 1.0);
  const double d = clip.z / clip.w;
  return Depth{d, clip.w > 0.0 && std::isfinite(d)};
}

glm::dvec3 unproject(const glm::dmat4& inverse, double c, double r, double depth) {
  const glm::dvec4 p = inverse * glm::dvec4(c, r, depth, 1.0);
  return glm::dvec3(p) / p.w;
}

// The rays of the projection: from the source of a cone beam (where the
// inverse projection sends the depth axis's point at infinity), or along the
// axis of a parallel one; `along(p)` is the unit direction of the ray through
// p, downstream.
struct Beam {
  bool cone = false;
  glm::dvec3 source{0.0}, axis{0.0};
  bool valid = false;
  glm::dvec3 along(const glm::dvec3& p) const { return cone ? glm::normalize(p - source) : axis; }
};

// A parallel beam's far reference lies on the detector, downstream of the
// sample, which tells which way along the depth axis the beam runs.
Beam beamOf(const CastGeometry& g, const glm::dmat4& projection, const glm::dmat4& inverse, const glm::dvec3& centre) {
  Beam b;
  b.cone = g.cone;
  if (g.cone) {
    const std::optional<glm::dvec3> source = coneSource(g);
    b.valid = source && *source != centre;
    if (b.valid) b.source = *source;
    return b;
  }
  const glm::dvec3 growing = unproject(inverse, 0.0, 0.0, 1.0) - unproject(inverse, 0.0, 0.0, 0.0);
  const Depth c = depthOf(projection, centre);
  b.valid = glm::length(growing) > 0.0 && c.valid && c.value != g.referenceDepth;
  if (b.valid) b.axis = glm::normalize(growing) * (c.value < g.referenceDepth ? 1.0 : -1.0);
  return b;
}

}  // namespace

std::optional<glm::dvec3> coneSource(const CastGeometry& g) {
  if (!g.cone) return std::nullopt;
  const glm::dvec4 s = glm::dmat4(g.inverseProjection) * glm::dvec4(0.0, 0.0, 1.0, 0.0);
  const glm::dvec3 source = glm::dvec3(s) / s.w;
  if (!(std::fabs(s.w) > 0.0 && std::isfinite(source.x + source.y + source.z))) return std::nullopt;
  return source;
}

float nearReferenceDepth(const CastGeometry& g, const SceneBox& box) {
  if (box.empty() || !std::isfinite(box.lo.x + box.lo.y + box.lo.z + box.hi.x + box.hi.y + box.hi.z))
    return g.referenceDepth;
  const glm::dmat4 projection(g.projection), inverse(g.inverseProjection);
  const glm::dvec3 centre = 0.5 * (box.lo + box.hi);
  const Beam beam = beamOf(g, projection, inverse, centre);
  if (!beam.valid) return g.referenceDepth;

  // Depths of the corners; the upstream one is where the beam enters first.
  const Depth c = depthOf(projection, centre), ahead = depthOf(projection, centre + 1e-6 * beam.along(centre));
  if (!c.valid || !ahead.valid || ahead.value == c.value) return g.referenceDepth;
  const bool growing = ahead.value > c.value;  // depth grows along the beam
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  glm::dvec3 entry = centre;
  for (int k = 0; k < 8; ++k) {
    const glm::dvec3 corner(k & 1 ? box.hi.x : box.lo.x, k & 2 ? box.hi.y : box.lo.y, k & 4 ? box.hi.z : box.lo.z);
    const Depth d = depthOf(projection, corner);
    if (!d.valid) return g.referenceDepth;
    if (growing ? d.value < lo : d.value > hi) entry = corner;
    lo = std::min(lo, d.value);
    hi = std::max(hi, d.value);
  }

  // The reference point of a pixel is computed in single precision from
  // coordinates as large as the set-up (source, detector, sample), so it may
  // sit a few float steps of that size off its plane: the plane keeps 64 such
  // steps (in metres) upstream of the sample, and the distances stay about as
  // small as the sample is deep.
  const glm::dvec3 farPoint = unproject(inverse, 0.0, 0.0, g.referenceDepth);
  const double size = glm::length(centre) + glm::length(farPoint - centre) + glm::length(box.hi - box.lo);
  const double margin = 64.0 * std::numeric_limits<float>::epsilon() * size;
  const Depth before = depthOf(projection, entry - margin * beam.along(entry));
  if (!before.valid || (growing ? !(before.value < lo) : !(before.value > hi))) return g.referenceDepth;
  return static_cast<float>(before.value);
}
