// Names, mesh count and pose edits of sample components and sub-components.

#include "SampleComponent.h"

#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>

namespace {

bool isFinite(const glm::mat4& m) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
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
  // Single precision, as the 3-D view and the renderer place the meshes: a
  // bound body then stays exactly where those show it relative to its parent.
  const glm::mat4 transformOld(objectSample.getTransform());
  const glm::mat4 inverseOld(glm::inverse(objectSample.getTransform()));
  change(objectSample);
  // A flattened component (a zero scale) has no inverse: its bound bodies
  // keep their poses rather than all turning into NaN.
  if (!isFinite(inverseOld)) return;
  const glm::mat4 transformNew(objectSample.getTransform());
  // The same place in single precision (the scales linked again, a whole
  // turn): the bound bodies stay exactly where they are, rather than taking
  // the rounding of the matrices' round trip.
  if (transformNew == transformOld) return;
  for (SampleSubComponent& sub : sampleSubComponents) {
    if (!sub.bin2parent) continue;
    const glm::mat4 own(sub.objectSample.getTransform());
    sub.objectSample.setTransform(glm::dmat4(transformNew * (inverseOld * own)));
  }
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
