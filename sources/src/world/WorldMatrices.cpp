/*
 * Builds the matrices that carry scene points to detector pixels: projections, scene rotations and
 * inverse projections. getMatrices takes each of the first two lists from the World's explicit
 * matrices when there are some, and otherwise derives it from the geometry and n. A derived
 * projection is the same for every view, since only the rotation changes.
 */
#include "World.h"

#include "common/core/Log.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <cmath>

namespace {

// Scene frame: rotation axis = y through the origin, source at (0, 0, -d0),
// detector plane at z = d1. Pixel (u, v) grows with (x, y); the beam axis hits
// pixel ((width - 1)/2, (height - 1)/2).
glm::dmat4 projectionMatrix(const World& w) {
  double px = w.detector.screen.pixelSize_X;
  double py = w.detector.screen.pixelSize_Y;
  // Behind a lens a pixel covers its size divided by the magnification: 1e-5 at 10 covers 1e-6.
  if (!w.detector.lens.directCoupling) {
    px /= w.detector.lens.magnification;
    py /= w.detector.lens.magnification;
  }
  const double D = static_cast<float>(w.d0 + w.d1);
  const double threshold = 0.001f;
  // Negated comparison: a NaN field makes the projection perspective.
  const bool ortho = (w.width * px / D < threshold) && (w.height * py / D < threshold);

  glm::dmat4 V, P(1.0);
  if (ortho) {
    KVR_LOG(debug) << "Ortho projection";
    const double M = static_cast<float>(D / w.d0);
    V = glm::lookAt(glm::dvec3(0, 0, w.d1), glm::dvec3(0, 0, w.d1 - 1), glm::dvec3(0, 1, 0));
    P[0][0] = M;
    P[1][1] = M;
  } else {
    KVR_LOG(debug) << "Perspective projection";
    V = glm::lookAt(glm::dvec3(0, 0, -w.d0), glm::dvec3(0, 0, -w.d0 - 1), glm::dvec3(0, 1, 0));
    // The view makes z count from the source, so w = (z + d0) / D and x is scaled by D / (z + d0),
    // which is 1 on the detector plane.
    P[2][3] = 1.0 / D;
    P[3][2] = -1.0;
    P[3][3] = 0.0;
  }
  glm::dmat4 S(1.0);
  S[0][0] = 1.0 / px;
  S[1][1] = 1.0 / py;
  const float cx = static_cast<float>(w.width - 1) * 0.5f;
  const float cy = static_cast<float>(w.height - 1) * 0.5f;
  const glm::dmat4 T = glm::translate(glm::dmat4(1.0), glm::dvec3(cx, cy, 0.0));
  return T * S * P * V;
}

}  // namespace

std::tuple<World::MatrixList, World::MatrixList, World::MatrixList> World::getMatrices() const {
  MatrixList projections, scenes, inverses;
  if (!projectionMatrices.empty()) {
    projections = projectionMatrices;
  } else if (n > 0) {
    projections.assign(static_cast<size_t>(n), projectionMatrix(*this));
  }

  if (!transformationMatrices.empty()) {
    scenes = transformationMatrices;
  } else {
    for (int i = 0; i < n; ++i) {
      // Divided by n, not n - 1, so that a full turn does not repeat its first view: 4 views over
      // 360 give 0, 90, 180 and 270.
      const double degrees = i * angleRange / n + startingAngle;
      scenes.push_back(glm::rotate(glm::dmat4(1.0), degrees * 0.017453292519943295, glm::dvec3(0, 1, 0)));
    }
  }

  if (projections.size() != scenes.size())
    KVR_LOG(fatal) << "Inconsistent scene tranformation matrices and projection matrices numbers.";

  inverses.reserve(projections.size());
  for (const glm::dmat4& m : projections) inverses.push_back(glm::inverse(m));
  return {projections, scenes, inverses};
}
