#pragma once
// Triangle mesh object, optionally with a regular grid of triangle lists (the
// "regular octree") that lets a ray test only the triangles of the cells it
// crosses. Vertices are local (mesh) coordinates; pose and scale come from
// centre and setTransform. set_triangles also builds a bounding-volume
// hierarchy (MeshBvh.h), through which the navigator finds the nearest triangle.

#include <cstdint>
#include <vector>

#include "MCS/geometry/BaseObject.h"
#include "MCS/geometry/MeshBvh.h"

namespace mcs {

enum OctreeType : uint8_t { OCTREE_NONE = 0, OCTREE_REGULAR = 1 };

class Meshed : public BaseObject {
public:
  explicit Meshed(bool useGPU) : BaseObject(OBJECT_MESHED, useGPU) {}
  ~Meshed();

  // Three vertices per triangle; the local bounds become those of the vertices
  // (an empty list leaves them at +inf / -inf). Builds the hierarchy; a GPU
  // object uploads both at once.
  void set_triangles(const std::vector<glm::vec3>& vertices);
  void uploadVertices();

  // Lists, for each of nx * ny * nz cells of the local bounds, the triangles that
  // touch it (cell (x, y, z) has index x + nx * (y + ny * z)). Throws
  // std::runtime_error on an object without triangles.
  void build_regular_octree(uint32_t nx, uint32_t ny, uint32_t nz);
  // Uploads the octree arrays (nothing without an octree).
  void getGPUcopy();

  glm::vec3* vertices = nullptr;
  glm::vec3* deviceVertices = nullptr;
  uint32_t nbVertices = 0;
  uint32_t gridSize[3] = {0, 0, 0};
  float cellSize[3] = {0.0f, 0.0f, 0.0f};
  uint8_t octreeType = OCTREE_NONE;
  uint32_t* cellTriangles = nullptr;
  uint32_t* deviceCellTriangles = nullptr;
  uint32_t nbCellTriangles = 0;
  uint32_t* cellCount = nullptr;
  uint32_t* deviceCellCount = nullptr;
  uint32_t* cellFirst = nullptr;  // 0 for empty cells
  uint32_t* deviceCellFirst = nullptr;
  // The hierarchy's nodes and triangle lists; null without triangles.
  BvhNode* bvhNodes = nullptr;
  BvhNode* deviceBvhNodes = nullptr;
  uint32_t* bvhTriangles = nullptr;
  uint32_t* deviceBvhTriangles = nullptr;
  uint32_t nbBvhNodes = 0;

private:
  void releaseOctree();
  void releaseHierarchy();
};

}  // namespace mcs
