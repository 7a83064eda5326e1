#pragma once
// Where a perspective camera looking in a given direction stands so that a
// set of points fills the view: as close as it may while every point keeps a
// margin from the edges, the points' drawn extent centred in the view.

#include <glm/vec3.hpp>

#include <optional>
#include <vector>

namespace scene3d {

struct CameraPlacement {
  glm::dvec3 position;
  glm::dvec3 focalPoint;
};

struct ViewFrustum {
  // The view angle, in degrees: vertical unless horizontalViewAngle.
  double viewAngle = 30.0;
  bool horizontalViewAngle = false;
  // Width over height of the viewport.
  double aspect = 1.0;
  // The part of the view's width and height the points may take (0 to 1).
  double fill = 0.9;
};

// direction (towards the scene) and viewUp need not be unit vectors but must
// not be parallel. No placement for no points, a non-finite point or
// coordinate, a degenerate frame or frustum. Points all in one spot are
// framed as a ball of radius 0.5 about it, as the toolkit's own reset does.
std::optional<CameraPlacement> fitCamera(const std::vector<glm::dvec3>& points, const glm::dvec3& direction,
                                         const glm::dvec3& viewUp, const ViewFrustum& frustum);

// The near and far planes of a camera `distance` from its focal point that
// hold a ball of radius `reach` about that point (the set-up), whichever way
// the camera turns about it, with a hundredth of room on either side. A
// camera inside the ball gets the nearest plane that keeps near over far at
// least `nearOverFar`: the depth buffer's precision goes with that ratio.
// The planes then widen towards a ball of radius `widerReach` (what is drawn
// besides: photon tracks), as far as they may without moving the set-up's
// near plane.
struct DepthRange {
  double nearPlane;
  double farPlane;
};
DepthRange depthRangeAround(double distance, double reach, double widerReach, double nearOverFar);

}  // namespace scene3d
