#include "interface/viewers/scene3d/CameraFit.h"

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace scene3d {

namespace {

// A point in the camera's frame about the points' centre: x right, y up,
// z away from the camera.
struct Local {
  double x, y, z;
};

bool finite(const glm::dvec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Along one screen axis a point at (s, z) stays inside the view of half-slope t
// from a camera at offset c and distance D when |s - c| <= t (D + z). The
// least D follows from the extreme points of s -+ t z.
template <typename Coordinate>
double leastDistance(const std::vector<Local>& points, Coordinate coordinate, double t) {
  double upper = -std::numeric_limits<double>::max();
  double lower = std::numeric_limits<double>::max();
  for (const Local& p : points) {
    upper = std::max(upper, coordinate(p) - t * p.z);
    lower = std::min(lower, coordinate(p) + t * p.z);
  }
  return (upper - lower) / (2.0 * t);
}

// The offset at which the drawn extent along that axis is centred, the
// camera at distance D: the sum of the largest and the smallest drawn
// coordinate falls as the offset grows, so it is halved to its zero.
template <typename Coordinate>
double centredOffset(const std::vector<Local>& points, Coordinate coordinate, double distance) {
  double low = std::numeric_limits<double>::max();
  double high = -std::numeric_limits<double>::max();
  for (const Local& p : points) {
    low = std::min(low, coordinate(p));
    high = std::max(high, coordinate(p));
  }
  for (int i = 0; i < 80 && low < high; ++i) {
    const double offset = (low + high) / 2.0;
    double largest = -std::numeric_limits<double>::max();
    double smallest = std::numeric_limits<double>::max();
    for (const Local& p : points) {
      const double drawn = (coordinate(p) - offset) / (distance + p.z);
      largest = std::max(largest, drawn);
      smallest = std::min(smallest, drawn);
    }
    (largest + smallest > 0.0 ? low : high) = offset;
  }
  return (low + high) / 2.0;
}

}  // namespace

std::optional<CameraPlacement> fitCamera(const std::vector<glm::dvec3>& points, const glm::dvec3& direction,
                                         const glm::dvec3& viewUp, const ViewFrustum& frustum) {
  if (points.empty() || !finite(direction) || !finite(viewUp)) return std::nullopt;
  if (!std::all_of(points.begin(), points.end(), finite)) return std::nullopt;
  const double halfAngle = glm::radians(frustum.viewAngle) / 2.0;
  if (!(halfAngle > 0.0 && halfAngle < M_PI / 2.0) || !(frustum.aspect > 0.0) || !std::isfinite(frustum.aspect) ||
      !(frustum.fill > 0.0 && frustum.fill <= 1.0))
    return std::nullopt;
  if (!(glm::length(direction) > 0.0)) return std::nullopt;
  const glm::dvec3 forward = glm::normalize(direction);
  const glm::dvec3 crossed = glm::cross(forward, viewUp);
  if (!(glm::length(crossed) > 1e-12 * glm::length(viewUp))) return std::nullopt;
  const glm::dvec3 right = glm::normalize(crossed);
  const glm::dvec3 up = glm::cross(right, forward);

  double tanVertical = std::tan(halfAngle);
  double tanHorizontal = tanVertical * frustum.aspect;
  if (frustum.horizontalViewAngle) {
    tanHorizontal = std::tan(halfAngle);
    tanVertical = tanHorizontal / frustum.aspect;
  }
  tanVertical *= frustum.fill;
  tanHorizontal *= frustum.fill;

  glm::dvec3 low = points.front();
  glm::dvec3 high = points.front();
  for (const glm::dvec3& p : points) {
    low = glm::min(low, p);
    high = glm::max(high, p);
  }
  const glm::dvec3 centre = (low + high) / 2.0;
  std::vector<Local> local;
  local.reserve(points.size());
  double radius = 0.0;
  for (const glm::dvec3& p : points) {
    const glm::dvec3 q = p - centre;
    local.push_back({glm::dot(q, right), glm::dot(q, up), glm::dot(q, forward)});
    radius = std::max(radius, glm::length(q));
  }
  if (radius <= 1e-12 * (1.0 + glm::length(centre))) {
    radius = 0.5;
    local.clear();
    for (double s : {-radius, radius}) {
      local.push_back({s, 0.0, 0.0});
      local.push_back({0.0, s, 0.0});
      local.push_back({0.0, 0.0, s});
    }
  }

  const auto x = [](const Local& p) { return p.x; };
  const auto y = [](const Local& p) { return p.y; };
  double distance = std::max(leastDistance(local, x, tanHorizontal), leastDistance(local, y, tanVertical));
  // Every point in front of the camera, not in its plane.
  double nearest = 0.0;
  for (const Local& p : local) nearest = std::min(nearest, p.z);
  distance = std::max(distance, -nearest + 1e-3 * radius);
  const double offsetX = centredOffset(local, x, distance);
  const double offsetY = centredOffset(local, y, distance);

  const glm::dvec3 focal = centre + offsetX * right + offsetY * up;
  return CameraPlacement{focal - distance * forward, focal};
}

DepthRange depthRangeAround(double distance, double reach, double widerReach, double nearOverFar) {
  const auto planes = [distance](double r) { return DepthRange{0.99 * (distance - r), 1.01 * (distance + r)}; };
  DepthRange setUp = planes(reach);
  setUp.nearPlane = std::max(setUp.nearPlane, nearOverFar * setUp.farPlane);
  const DepthRange wider = planes(std::max(reach, widerReach));
  const double farPlane = std::max(setUp.farPlane, std::min(wider.farPlane, setUp.nearPlane / nearOverFar));
  return {std::max(std::min(wider.nearPlane, setUp.nearPlane), nearOverFar * farPlane), farPlane};
}

}  // namespace scene3d
