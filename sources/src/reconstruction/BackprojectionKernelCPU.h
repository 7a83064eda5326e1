#pragma once
// The voxel loop of the CPU back-projection: nearest-pixel, unweighted sum of
// processed projections over the voxels of one slice.

#include "BackprojectionMath.h"

#include <glm/glm.hpp>

#include <cstdint>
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

// Adds to every voxel (x, y) of `slice` (sizeY rows of sizeX floats) the values of
// the nearest pixels its centre (x, y, z) projects to, over the projections of the
// batch in order; pixels off the window or NaN add nothing. Rows of voxels are
// spread over the current OpenMP thread count.
void backprojectSlice(const RowBatch& batch, int64_t z, int64_t sizeX, int64_t sizeY, float* slice);

// One row of voxels: sum[x] = contribution of the batch to voxel (x, y, z).
void backprojectRow(const RowBatch& batch, float y, float z, int64_t sizeX, float* sum);

}  // namespace recon
