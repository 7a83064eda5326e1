#pragma once
// The projection of one mesh cast, as a named record: the matrices from scene
// metres to detector pixels and back, the detector size, and where on each
// pixel's ray the distances are measured from.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

struct CastGeometry {
  glm::mat4 projection{1.0f};
  glm::mat4 inverseProjection{1.0f};
  int width = 0;
  int height = 0;
  bool cone = false;
  // Third coordinate of the reference point before the inverse projection:
  // 0 (the detector plane) for a parallel projection, m + 1 for a cone beam
  // (m = inverse[3][3]), which puts the point behind the source, so that every
  // object between source and detector lies on one side of it.
  float referenceDepth = 0.0f;

  // The reference point of pixel (c, r).
  glm::vec3 referencePoint(float c, float r) const {
    const glm::vec4 p = inverseProjection[0] * c + inverseProjection[1] * r +
                        inverseProjection[2] * referenceDepth + inverseProjection[3];
    return glm::vec3(p) / p.w;
  }
};

// Parallel when the first three entries of the fourth row are all zero to
// within the smallest normal float.
bool isParallelProjection(const glm::mat4& projection);

CastGeometry makeCastGeometry(const glm::mat4& projection, const glm::mat4& inverseProjection, int width,
                              int height);
