// Identity, display colour and pose of a sample object.

#include "ObjectSample.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <limits>
#include <random>

namespace {

// Each object seeds its own generators, so objects may be built on any thread.
glm::vec4 randomColor() {
  std::mt19937 engine(std::random_device{}());
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  const double u1 = uniform(engine);
  const double u2 = uniform(engine);
  const double u3 = uniform(engine);
  return colorFromUniforms(u1, u2, u3);
}

uint64_t randomUuid() {
  std::mt19937_64 engine(std::random_device{}());
  std::uniform_int_distribution<uint64_t> all(0, std::numeric_limits<uint64_t>::max());
  return all(engine);
}

}  // namespace

glm::vec4 colorFromUniforms(double u1, double u2, double u3) {
  // HSV to RGB; the tiny offset keeps u1 = 1 - eps inside the last sector.
  const double h = (u1 - 0.000000001) * 360.0 / 60.0;
  const double s = 0.6 + 0.2 * u2;
  const double v = 0.5 + 0.5 * u3;
  const double f = h - std::floor(h);
  const double p = v * (1.0 - s);
  const double q = v * (1.0 - f * s);
  const double t = v * (1.0 - (1.0 - f) * s);
  glm::dvec3 rgb(0.0);
  if (h >= 0.0 && h < 1.0) rgb = {v, t, p};
  else if (h >= 1.0 && h < 2.0) rgb = {q, v, p};
  else if (h >= 2.0 && h < 3.0) rgb = {p, v, t};
  else if (h >= 3.0 && h < 4.0) rgb = {p, q, v};
  else if (h >= 4.0 && h < 5.0) rgb = {t, p, v};
  else if (h >= 5.0 && h < 6.0) rgb = {v, p, q};
  return glm::vec4(float(rgb.r), float(rgb.g), float(rgb.b), 0.5f);
}

glm::dmat4 composeTransform(const TransformParts& parts) {
  glm::dmat4 m = glm::translate(glm::dmat4(1.0), parts.translation);
  m = glm::rotate(m, parts.rotation.z, glm::dvec3(0.0, 0.0, 1.0));
  m = glm::rotate(m, parts.rotation.y, glm::dvec3(0.0, 1.0, 0.0));
  m = glm::rotate(m, parts.rotation.x, glm::dvec3(1.0, 0.0, 0.0));
  return glm::scale(m, parts.scale);
}

glm::dvec3 rotationAnglesOf(const glm::dmat3& n) {
  // n[c][r]: column c, row r. Inverts Rz * Ry * Rx with y taken in [-pi/2, pi/2].
  return {std::atan2(n[1][2], n[2][2]), std::atan2(-n[0][2], std::sqrt(n[1][2] * n[1][2] + n[2][2] * n[2][2])),
          std::atan2(n[0][1], n[0][0])};
}

TransformParts decomposeTransform(const glm::dmat4& m) {
  TransformParts parts;
  glm::dmat4 n = m;
  for (int c = 0; c < 3; ++c) {
    parts.scale[c] = glm::length(glm::dvec3(m[c]));
    // A flattened axis has no direction to normalise; the angles then come
    // out finite instead of the whole pose turning into NaN.
    if (parts.scale[c] > 0.0) n[c] /= parts.scale[c];
  }
  parts.translation = glm::dvec3(m[3]) / m[3][3];
  parts.rotation = rotationAnglesOf(glm::dmat3(n));
  return parts;
}

ObjectSample::ObjectSample() : color(randomColor()), uuid(randomUuid()) {}

glm::dmat4 ObjectSample::getTransform() const { return composeTransform({scale, rotation, translation}); }

void ObjectSample::setTransform(const glm::dmat4& m) {
  const TransformParts parts = decomposeTransform(m);
  scale = parts.scale;
  rotation = parts.rotation;
  translation = parts.translation;
}

glm::dmat3 ObjectSample::getRotationMatrix() const {
  return glm::dmat3(composeTransform({glm::dvec3(1.0), rotation, glm::dvec3(0.0)}));
}

void ObjectSample::setRotationMatrix(const glm::dmat3& r) { rotation = rotationAnglesOf(r); }
