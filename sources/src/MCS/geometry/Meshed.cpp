/*
 * Holds a triangle mesh in local coordinates together with two ways to search it: a
 * bounding-volume hierarchy and a regular grid of cells listing the triangles they touch. Loading
 * triangles sets the bounds and builds the hierarchy; the grid is built by a separate call that
 * reads those vertices and bounds, so it must come after. The object owns its host arrays and
 * their device copies, and a GPU object uploads each set as soon as it is built.
 */
#include "MCS/geometry/Meshed.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "common/core/Errors.h"
#include "MCS/global/DeviceMemory.h"
#include "MCS/geometry/TriangleBoxOverlap.h"

namespace mcs {

Meshed::~Meshed() {
  delete[] vertices;
  delete[] cellTriangles;
  delete[] cellCount;
  delete[] cellFirst;
  releaseHierarchy();
  // Device memory goes last: a failing free throws, and by then the host arrays have been
  // released.
  try {
    MCS_DEVICE_FREE(deviceVertices);
    MCS_DEVICE_FREE(deviceCellTriangles);
    MCS_DEVICE_FREE(deviceCellCount);
    MCS_DEVICE_FREE(deviceCellFirst);
    MCS_DEVICE_FREE(deviceBvhNodes);
    MCS_DEVICE_FREE(deviceBvhTriangles);
  } catch (const std::exception&) {
    // HandleError has logged the failed cudaFree; a destructor must not throw.
  }
}

// Replaces the mesh, with three consecutive vertices per triangle. An empty list leaves the bounds
// inverted at infinity and no vertex array or hierarchy.
void Meshed::set_triangles(const std::vector<glm::vec3>& v) {
  localMin = glm::vec3(std::numeric_limits<float>::infinity());
  localMax = glm::vec3(-std::numeric_limits<float>::infinity());
  for (const glm::vec3& p : v) {
    localMin = glm::min(localMin, p);
    localMax = glm::max(localMax, p);
  }
  delete[] vertices;
  vertices = nullptr;
  nbVertices = static_cast<uint32_t>(v.size());
  if (nbVertices > 0) {
    vertices = new glm::vec3[nbVertices];
    std::copy(v.begin(), v.end(), vertices);
  }
  releaseHierarchy();
  const MeshBvh bvh = buildMeshBvh(vertices, nbVertices / 3);
  if (!bvh.nodes.empty()) {
    nbBvhNodes = static_cast<uint32_t>(bvh.nodes.size());
    bvhNodes = new BvhNode[bvh.nodes.size()];
    std::copy(bvh.nodes.begin(), bvh.nodes.end(), bvhNodes);
    bvhTriangles = new uint32_t[bvh.triangles.size()];
    std::copy(bvh.triangles.begin(), bvh.triangles.end(), bvhTriangles);
  }
  if (useGPU && nbVertices > 0) uploadVertices();
}

void Meshed::uploadVertices() {
  MCS_DEVICE_UPLOAD(deviceVertices, vertices, nbVertices);
  // A mesh can have vertices but no hierarchy, when one of them is not finite. The device copies
  // of an earlier hierarchy must then go, since their indices refer to the previous triangles.
  if (nbBvhNodes == 0) {
    MCS_DEVICE_FREE(deviceBvhNodes);
    MCS_DEVICE_FREE(deviceBvhTriangles);
    deviceBvhNodes = nullptr;
    deviceBvhTriangles = nullptr;
    return;
  }
  MCS_DEVICE_UPLOAD(deviceBvhNodes, bvhNodes, nbBvhNodes);
  // The hierarchy lists each triangle exactly once, so its list length is the triangle count.
  MCS_DEVICE_UPLOAD(deviceBvhTriangles, bvhTriangles, nbVertices / 3);
}

// Frees the host arrays only. Resetting the pointers and the count lets it run again, and a zero
// nbBvhNodes tells uploadVertices that there is no hierarchy.
void Meshed::releaseHierarchy() {
  delete[] bvhNodes;
  delete[] bvhTriangles;
  bvhNodes = nullptr;
  bvhTriangles = nullptr;
  nbBvhNodes = 0;
}

namespace {

void printProgress(float percent, bool first) {
  if (first)
    std::printf("progress.... %6.2f %%", percent);
  else
    std::printf("\b\b\b\b\b\b\b\b%6.2f %%", percent);
  std::fflush(stdout);
}

}  // namespace

void Meshed::build_regular_octree(uint32_t nx, uint32_t ny, uint32_t nz) {
  if (nbVertices == 0)
    KVR_THROW_SILENT(std::runtime_error,
                     "Meshed::build_regular_octree: an octree is built over a mesh, and none is loaded.");
  const glm::vec3 cell = (localMax - localMin) / glm::vec3(nx, ny, nz);
  std::printf("\nBuilding regular octree\n");
  printProgress(0.0f, true);
  const uint32_t nbCells = nx * ny * nz;
  std::vector<uint32_t> triangles, counts(nbCells, 0), firsts(nbCells, 0);
  const uint32_t nbTriangles = nbVertices / 3;
  float progress = 0.0f;
  for (uint32_t z = 0; z < nz; ++z) {
    for (uint32_t y = 0; y < ny; ++y)
      for (uint32_t x = 0; x < nx; ++x) {
        const glm::vec3 lo = localMin + glm::vec3(x, y, z) * cell;
        // x runs fastest, then y, then z: with nx = 4 and ny = 3, cell (1, 2, 1) has index 1 + 4 *
        // (2 + 3 * 1) = 21.
        const uint32_t index = x + nx * (y + ny * z);
        for (uint32_t t = 0; t < nbTriangles; ++t)
          if (triangle_box_overlap(lo, lo + cell, vertices[3 * t], vertices[3 * t + 1], vertices[3 * t + 2])) {
            // A triangle is listed in each cell it overlaps, so the list can be longer than the
            // number of triangles.
            triangles.push_back(t);
            ++counts[index];
          }
        // The entries of a cell are contiguous: if the list grew from 10 to 13, the count is 3 and
        // the first entry 10. An empty cell keeps 0, so its count must be checked first.
        if (counts[index] > 0) firsts[index] = static_cast<uint32_t>(triangles.size()) - counts[index];
      }
    progress += 100.0f / nz;
    printProgress(progress, false);
  }
  std::printf("\n");

  // The old grid is dropped only now that the new one is complete in local vectors.
  releaseOctree();
  gridSize[0] = nx;
  gridSize[1] = ny;
  gridSize[2] = nz;
  cellSize[0] = cell.x;
  cellSize[1] = cell.y;
  cellSize[2] = cell.z;
  octreeType = OCTREE_REGULAR;
  nbCellTriangles = static_cast<uint32_t>(triangles.size());
  // At least one element is allocated because getGPUcopy uploads at least one, even when no cell
  // holds a triangle.
  cellTriangles = new uint32_t[std::max<size_t>(triangles.size(), 1)];
  std::copy(triangles.begin(), triangles.end(), cellTriangles);
  cellCount = new uint32_t[nbCells];
  std::copy(counts.begin(), counts.end(), cellCount);
  cellFirst = new uint32_t[nbCells];
  std::copy(firsts.begin(), firsts.end(), cellFirst);
  if (useGPU) getGPUcopy();
}

void Meshed::releaseOctree() {
  delete[] cellTriangles;
  delete[] cellCount;
  delete[] cellFirst;
  // getGPUcopy recognises a missing grid by the null cellCount.
  cellTriangles = cellCount = cellFirst = nullptr;
}

// Does nothing for a mesh whose type is not the regular grid, but throws if that type is set and
// the cell arrays are absent.
void Meshed::getGPUcopy() {
  if (octreeType != OCTREE_REGULAR) return;
  if (cellCount == nullptr)
    KVR_THROW_SILENT(std::runtime_error,
                     "Meshed::getGPUcopy: the mesh cannot be copied to the GPU before its octree is built.");
  const uint32_t nbCells = gridSize[0] * gridSize[1] * gridSize[2];
  MCS_DEVICE_UPLOAD(deviceCellTriangles, cellTriangles, std::max<uint32_t>(nbCellTriangles, 1));
  MCS_DEVICE_UPLOAD(deviceCellCount, cellCount, nbCells);
  MCS_DEVICE_UPLOAD(deviceCellFirst, cellFirst, nbCells);
}

}  // namespace mcs
