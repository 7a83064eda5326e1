#pragma once
// The voxel loop of the CPU back-projection: nearest-pixel, unweighted sum of
// processed projections over the voxels of one slice.

#include "BackprojectionMath.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <vector>

namespace recon {

// Rows firstRow ... firstRow + nRows - 1 of `count` processed projections of
// `width` columns, one projection after the other, with their matrices.
struct RowBatch {
  const float* values = nullptr;
  const ProjectionMatrix* matrices = nullptr;
  int count = 0;
  int width = 0;
  int firstRow = 0;
  int nRows = 0;
};

ProjectionMatrix toProjectionMatrix(const glm::mat4& m);
std::vector<ProjectionMatrix> toProjectionMatrices(const std::vector<glm::mat4>& matrices, size_t first,
                                                   size_t count);

// Between slices of a slab: every thread asks `keepGoing` before each of its
// slices (false stops the slab); the calling thread reports `sliceDone` after
// each of its own. Either may be empty.
struct SlabControl {
  std::function<bool()> keepGoing;
  std::function<void()> sliceDone;
};

// Adds to every voxel (x, y, z0 + zs) of `slab` (depth slices of sizeY rows of
// sizeX floats) the values of the nearest pixels its centre projects to, over the
// projections of the batch in order; pixels off the window or NaN add nothing.
// Rows of voxels are split statically over the current OpenMP thread count, the
// same rows of every slice to the same thread, so threads need not wait for each
// other between slices. Returns false when stopped through `control`; an
// exception of a control function is rethrown on the calling thread.
bool backprojectSlab(const RowBatch& batch, int64_t z0, int64_t depth, int64_t sizeX, int64_t sizeY, float* slab,
                     const SlabControl& control = {});

// One row of voxels: sum[x] = contribution of the batch to voxel (x, y, z).
void backprojectRow(const RowBatch& batch, float y, float z, int64_t sizeX, float* sum);

}  // namespace recon
