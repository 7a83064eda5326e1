#pragma once
// Geometry objects of the Monte Carlo scene. No virtual functions: the type code
// selects the behaviour, and the device copy of an object is a byte copy of the
// host record, so host code and kernels share one field layout (in it only the
// device* pointers are valid). Objects are held by std::shared_ptr made with
// std::make_shared of the concrete shape, which runs the right destructor.

#include <cstdint>

#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

namespace mcs {

enum ObjectType : uint8_t { OBJECT_BASE = 0, OBJECT_AABB = 1, OBJECT_OBB = 2, OBJECT_SPHERE = 3, OBJECT_MESHED = 4 };

class BaseObject {
public:
  explicit BaseObject(bool useGPU) : BaseObject(OBJECT_BASE, useGPU) {}
  ~BaseObject();
  BaseObject(const BaseObject&) = delete;
  BaseObject& operator=(const BaseObject&) = delete;

  // localToWorld = m (rotation, and scale for meshes), worldToLocal = its inverse.
  void setTransform(const glm::mat3& m);
  // Appends a child index; a GPU object refreshes its device list at once.
  void addChild(int32_t index);
  void uploadChildren();

  void setParent(int32_t index) { parent = index; }
  glm::vec3 getLocalMin() const { return localMin; }
  glm::vec3 getLocalMax() const { return localMax; }
  int32_t* getChildren() const { return children; }
  uint32_t getNbChildren() const { return nbChildren; }

  uint8_t type;
  glm::mat3 localToWorld;
  glm::mat3 worldToLocal;
  glm::vec3 centre;    // world position (metres) of the local origin
  glm::vec3 localMin;  // bounding box in local coordinates
  glm::vec3 localMax;
  bool isDetector;
  int32_t parent;  // -1 for the world box
  int32_t* children;
  int32_t* deviceChildren;
  uint32_t nbChildren;
  bool useGPU;

protected:
  BaseObject(uint8_t type, bool useGPU);
};

// Axis-aligned box: local coordinates are position - centre, no rotation.
class Aabb : public BaseObject {
public:
  explicit Aabb(bool useGPU) : BaseObject(OBJECT_AABB, useGPU) {}
  // Box of the given size centred on centre (the world and detector boxes).
  Aabb(const glm::vec3& centre, const glm::vec3& size, bool useGPU);

  // Slab test from position along direction. In: distance = the farthest
  // accepted distance, face = the face to ignore (-1 none). Out on a hit (true):
  // the distance and the face (1..6) crossed; both untouched on a miss.
  bool rayDistance(const glm::vec3& position, const glm::vec3& direction, float& distance, int& face) const;
};

// Oriented box: local coordinates are worldToLocal * (position - centre).
class Obb : public BaseObject {
public:
  explicit Obb(bool useGPU) : BaseObject(OBJECT_OBB, useGPU) {}
};

class Sphere : public BaseObject {
public:
  explicit Sphere(bool useGPU) : BaseObject(OBJECT_SPHERE, useGPU) {}
  float radius = 0.0f;  // metres
};

}  // namespace mcs
