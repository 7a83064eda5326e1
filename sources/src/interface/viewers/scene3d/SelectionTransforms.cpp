#include "interface/viewers/scene3d/SelectionTransforms.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace selection3d {

namespace {

// A drag turns a quarter degree per pixel of its length, with pi rounded to
// this value (translation and view angles use the full pi).
constexpr double kDragPi = 3.14159265;

struct ScreenAxes {
  glm::dvec3 right;
  glm::dvec3 up;
};

// Right and up of the screen from the camera's view-up and view-plane normal;
// a zero vector stays zero (it makes the increment NaN, which is refused later).
ScreenAxes screenAxes(const glm::dvec3& viewUp, const glm::dvec3& viewPlaneNormal) {
  const auto normalised = [](const glm::dvec3& v) {
    const double length = glm::length(v);
    return length > 0.0 ? v / length : v;
  };
  const glm::dvec3 up = normalised(viewUp);
  return {normalised(glm::cross(up, viewPlaneNormal)), up};
}

glm::dmat4 about(const glm::dvec3& centre, const glm::dmat4& m) {
  return glm::translate(glm::dmat4(1.0), centre) * m * glm::translate(glm::dmat4(1.0), -centre);
}

}  // namespace

glm::dmat4 dragRotation(const glm::dvec2& d, const glm::dvec3& viewUp, const glm::dvec3& viewPlaneNormal,
                        const glm::dvec3& centre) {
  const ScreenAxes axes = screenAxes(viewUp, viewPlaneNormal);
  const glm::dvec3 motion = d.x * axes.right + d.y * axes.up;
  const glm::dvec3 axis = glm::cross(motion, viewPlaneNormal);
  const double angle = glm::length(d) * kDragPi / 720.0;
  return about(centre, glm::rotate(glm::dmat4(1.0), angle, axis));
}

glm::dmat4 dragTranslation(const glm::dvec2& d, const glm::dvec3& viewUp, const glm::dvec3& viewPlaneNormal,
                           double centreDistance, double viewAngleDegrees, int viewHeightPixels) {
  const ScreenAxes axes = screenAxes(viewUp, viewPlaneNormal);
  const double viewAngle = viewAngleDegrees * glm::pi<double>() / 180.0;
  const glm::dvec3 shift =
      -(d.x * axes.right + d.y * axes.up) * centreDistance * viewAngle / static_cast<double>(viewHeightPixels);
  return glm::translate(glm::dmat4(1.0), shift);
}

glm::dmat4 scalingAbout(const glm::dvec3& centre, double factor) {
  return about(centre, glm::scale(glm::dmat4(1.0), glm::dvec3(factor)));
}

double dragScaleFactor(double dy) { return 1.0 - dy / 500.0; }

}  // namespace selection3d
