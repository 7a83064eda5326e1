// Names, mesh count and pose edits of sample components and sub-components.

#include "SampleComponent.h"

#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

bool isFinite(const glm::dmat4& m) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
}

// A value the matrices' round trip left a few units in the last place away
// from a decimal of at most 15 digits (0.0019999999999999996 for 0.002): that
// decimal, so that a pose moved and moved back reads as the one typed. The
// round trip's error scales with the largest part of the vector (`size`); a
// value of more digits keeps what the round trip gave.
double tidy(double x, double size) {
  constexpr double kUlps = 4;
  const double reach = kUlps * (std::nextafter(size, INFINITY) - size);
  char text[32];
  for (int digits = 1; digits <= 15; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, x);
    const double shorter = std::strtod(text, nullptr);
    if (std::abs(shorter - x) <= reach) return shorter;
  }
  return x;
}

// Each part of `v` tidied against the vector's size, at least `least` (the
// size of the matrix entries it comes from: 1 for angles, whose sines and
// cosines those are); a part that is nothing but the round trip's residue,
// 1e-12 of that, is 0.
void tidy(glm::dvec3& v, double least) {
  const double size = std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z), least});
  for (int axis = 0; axis < 3; ++axis) v[axis] = std::abs(v[axis]) < 1e-12 * size ? 0.0 : tidy(v[axis], size);
}

// `m` as the pose of `object`, each part tidied.
void placeTidily(ObjectSample& object, const glm::dmat4& m) {
  object.setTransform(m);
  tidy(object.scale, 0.0);
  tidy(object.rotation, 1.0);
  tidy(object.translation, 0.0);
}

}  // namespace

void SampleComponent::setName(const std::string& newName) {
  for (SampleSubComponent& sub : sampleSubComponents) {
    const uint64_t n = subComponentNumberFromName(sub.name, name);
    if (n != noNameNumber) sub.name = defaultSubComponentName(newName, n);
  }
  name = newName;
}

bool SampleComponent::hasSubComponent(const std::string& subName) const {
  return std::any_of(sampleSubComponents.begin(), sampleSubComponents.end(),
                     [&](const SampleSubComponent& sub) { return sub.name == subName; });
}

int64_t SampleComponent::getMeshCount() const {
  int64_t count = int64_t(objectSample.meshes.size());
  for (const SampleSubComponent& sub : sampleSubComponents) count += int64_t(sub.objectSample.meshes.size());
  return count;
}

void SampleComponent::moveWithBound(const glm::dvec3& delta) {
  objectSample.translation += delta;
  for (SampleSubComponent& sub : sampleSubComponents)
    if (sub.bin2parent) sub.objectSample.translation += delta;
}

void SampleComponent::setTranslationAxis(int axis, double value) {
  // The component takes the value exactly; bound bodies keep their offset to it.
  const double old = objectSample.translation[axis];
  objectSample.translation[axis] = value;
  for (SampleSubComponent& sub : sampleSubComponents)
    if (sub.bin2parent) sub.objectSample.translation[axis] = (sub.objectSample.translation[axis] - old) + value;
}

void SampleComponent::setTranslationX(double value) { setTranslationAxis(0, value); }
void SampleComponent::setTranslationY(double value) { setTranslationAxis(1, value); }
void SampleComponent::setTranslationZ(double value) { setTranslationAxis(2, value); }
void SampleComponent::translate(double dx, double dy, double dz) { moveWithBound({dx, dy, dz}); }

void SampleComponent::changeTransform(const std::function<void(ObjectSample&)>& change) {
  // In double precision: a pose typed back gives the bound bodies back their
  // own poses to the last digits the meshes are placed with.
  const glm::dmat4 transformOld(objectSample.getTransform());
  const glm::dmat4 inverseOld(glm::inverse(transformOld));
  change(objectSample);
  // A flattened component (a zero scale) has no inverse: its bound bodies
  // keep their poses rather than all turning into NaN.
  if (!isFinite(inverseOld)) return;
  const glm::dmat4 transformNew(objectSample.getTransform());
  // The same place (the scales linked again, a whole turn): the bound bodies
  // stay exactly where they are rather than taking the matrices' rounding.
  if (transformNew == transformOld) return;
  const glm::dmat4 move = transformNew * inverseOld;
  for (SampleSubComponent& sub : sampleSubComponents)
    if (sub.bin2parent) placeTidily(sub.objectSample, move * sub.objectSample.getTransform());
}

void SampleComponent::setPoseComponent(glm::dvec3 ObjectSample::*member, int axis, double value) {
  changeTransform([member, axis, value](ObjectSample& o) { (o.*member)[axis] = value; });
}

void SampleComponent::setRotationX(double value) { setPoseComponent(&ObjectSample::rotation, 0, value); }
void SampleComponent::setRotationY(double value) { setPoseComponent(&ObjectSample::rotation, 1, value); }
void SampleComponent::setRotationZ(double value) { setPoseComponent(&ObjectSample::rotation, 2, value); }
void SampleComponent::setScaleX(double value) { setPoseComponent(&ObjectSample::scale, 0, value); }
void SampleComponent::setScaleY(double value) { setPoseComponent(&ObjectSample::scale, 1, value); }
void SampleComponent::setScaleZ(double value) { setPoseComponent(&ObjectSample::scale, 2, value); }
void SampleComponent::setScale(double value) {
  changeTransform([value](ObjectSample& o) { o.scale = glm::dvec3(value); });
}
void SampleComponent::setRotationMatrix(const glm::dmat3& r) {
  changeTransform([&r](ObjectSample& o) { o.setRotationMatrix(r); });
}
void SampleComponent::rescale(double factor) {
  changeTransform([factor](ObjectSample& o) {
    if (factor > 0) o.scale /= factor;
    else o.scale *= -factor;
  });
}

void SampleComponent::centerOnOrigin() {
  const std::vector<double> c = objectSample.getCenter();
  moveWithBound(-glm::dvec3(c[0], c[1], c[2]));
}

void SampleSubComponent::translate(double dx, double dy, double dz) { objectSample.translation += glm::dvec3(dx, dy, dz); }

void SampleSubComponent::centerOnOrigin() {
  const std::vector<double> c = objectSample.getCenter();
  objectSample.translation -= glm::dvec3(c[0], c[1], c[2]);
}

int followCatalogueEntry(std::vector<SampleComponent>& components, const std::shared_ptr<CompositeMaterial>& entry,
                         double previousDensity) {
  int changed = 0;
  for (SampleComponent& component : components) {
    changed += component.objectSample.followCatalogueEntry(entry, previousDensity);
    for (SampleSubComponent& sub : component.sampleSubComponents)
      changed += sub.objectSample.followCatalogueEntry(entry, previousDensity);
  }
  return changed;
}
