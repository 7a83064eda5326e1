/*
 * Sets up the state shared by the scene's geometry shapes: the pair of transforms, the bounding
 * box, and the list of child indices with its device copy. The object owns both child arrays, and
 * addChild renews the device one whenever the host list changes on a GPU object.
 */
#include "MCS/geometry/BaseObject.h"

#include <algorithm>
#include <stdexcept>

#include <glm/matrix.hpp>

#include "MCS/global/DeviceMemory.h"
#include "MCS/geometry/RayTests.h"

namespace mcs {

// A new object has identity transforms, no parent and an empty child list whose null pointers can
// be deleted or copied from as they stand.
BaseObject::BaseObject(uint8_t type_, bool useGPU_)
    : type(type_),
      localToWorld(1.0f),
      worldToLocal(1.0f),
      centre(0.0f),
      localMin(0.0f),
      localMax(0.0f),
      isDetector(false),
      parent(-1),
      children(nullptr),
      deviceChildren(nullptr),
      nbChildren(0),
      useGPU(useGPU_) {}

BaseObject::~BaseObject() {
  delete[] children;
  try {
    MCS_DEVICE_FREE(deviceChildren);
  } catch (const std::exception&) {
    // HandleError has logged the failed cudaFree; a destructor must not throw.
  }
}

void BaseObject::setTransform(const glm::mat3& m) {
  localToWorld = m;
  worldToLocal = glm::inverse(m);
}

void BaseObject::addChild(int32_t index) {
  // The list grows by exactly one entry per call, so earlier pointers from getChildren are
  // dangling afterwards.
  int32_t* grown = new int32_t[nbChildren + 1];
  std::copy(children, children + nbChildren, grown);
  grown[nbChildren] = index;
  delete[] children;
  children = grown;
  ++nbChildren;
  if (useGPU) uploadChildren();
}

void BaseObject::uploadChildren() {
  if (nbChildren == 0) return;
  MCS_DEVICE_UPLOAD(deviceChildren, children, nbChildren);
}

Aabb::Aabb(const glm::vec3& centre_, const glm::vec3& size, bool useGPU_) : BaseObject(OBJECT_AABB, useGPU_) {
  centre = centre_;
  localMin = -size / 2.0f;
  localMax = size / 2.0f;
}

bool Aabb::rayDistance(const glm::vec3& position, const glm::vec3& direction, float& distance, int& face) const {
  // Without rotation or scale only the position is shifted; the direction is the same in both
  // frames, so the distance needs no conversion.
  return ray_box_distance(position - centre, direction, localMin, localMax, face, distance, distance, face);
}

}  // namespace mcs
