#pragma once
// The pose increments of a Shift-drag or Shift-wheel on the selection in the
// 3-D view, in world coordinates and double precision. A drag is given as
// d = last position - event position in pixels (y counted upwards), so a drag
// to the right has dx < 0. The camera frame is its view-up and its view-plane
// normal n (from the focal point towards the camera); right = up x n.

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace selection3d {

// Turn by |d| quarter degrees about (dx right + dy up) x n through the centre:
// the selection rolls under the mouse like a ball.
glm::dmat4 dragRotation(const glm::dvec2& d, const glm::dvec3& viewUp, const glm::dvec3& viewPlaneNormal,
                        const glm::dvec3& centre);

// Shift that keeps the selection under the mouse at its centre's depth: one
// pixel spans distance x view angle / view height there (small angles).
glm::dmat4 dragTranslation(const glm::dvec2& d, const glm::dvec3& viewUp, const glm::dvec3& viewPlaneNormal,
                           double centreDistance, double viewAngleDegrees, int viewHeightPixels);

// Uniform scale by `factor` with the centre kept in place.
glm::dmat4 scalingAbout(const glm::dvec3& centre, double factor);

// A vertical drag scales by 1 - dy / 500: 50 pixels upwards gives 1.1.
double dragScaleFactor(double dy);

}  // namespace selection3d
