#include "BackprojectionKernelCPU.h"

#include "ReconstructionMath.h"

#include <omp.h>

#include <algorithm>

namespace recon {

ProjectionMatrix toProjectionMatrix(const glm::mat4& m) {
  ProjectionMatrix p;
  for (int col = 0; col < 4; ++col) {
    p.uRow[col] = m[col][0];
    p.vRow[col] = m[col][1];
    p.wRow[col] = m[col][3];
  }
  return p;
}

std::vector<ProjectionMatrix> toProjectionMatrices(const std::vector<glm::mat4>& matrices, size_t first,
                                                   size_t count) {
  std::vector<ProjectionMatrix> out;
  out.reserve(count);
  for (size_t k = first; k < first + count; ++k) out.push_back(toProjectionMatrix(matrices[k]));
  return out;
}

namespace {

// Adds one projection's nearest-pixel values along a row of voxels. Written as a
// plain counted loop over x with a masked load so the compiler vectorises it
// (gathers where the CPU has them; the clone is picked at run time).
__attribute__((target_clones("avx2", "default"))) void accumulateRow(const DetectorLine line,
                                                                     const float* projection, int width,
                                                                     int firstRow, int nRows, int sizeX,
                                                                     float* __restrict sum) {
  const int rowLimit = firstRow + nRows;
#pragma omp simd
  for (int x = 0; x < sizeX; ++x) {
    const DetectorPoint p = projectOnLine(line, float(x));
    const int u = nearestPixel(p.u, width);
    const int r = nearestPixel(p.v, rowLimit) - firstRow;
    const int inside = -int((u | r) >= 0);  // all bits set when on the window
    const float value = projection[(r * width + u) & inside];
    sum[x] += (inside != 0 && !isNaN(value)) ? value : 0.0f;
  }
}

}  // namespace

void backprojectRow(const RowBatch& batch, float y, float z, int64_t sizeX, float* sum) {
  std::fill(sum, sum + sizeX, 0.0f);
  const size_t projectionSize = size_t(batch.nRows) * size_t(batch.width);
  for (int k = 0; k < batch.count; ++k) {
    const DetectorLine line = detectorLine(batch.matrices[k], y, z);
    accumulateRow(line, batch.values + k * projectionSize, batch.width, batch.firstRow, batch.nRows, int(sizeX),
                  sum);
  }
}

void backprojectSlice(const RowBatch& batch, int64_t z, int64_t sizeX, int64_t sizeY, float* slice) {
  // Row sums are allocated here: nothing inside the parallel region may throw.
  std::vector<float> sums(size_t(omp_get_max_threads()) * size_t(sizeX));
#pragma omp parallel
  {
    float* sum = sums.data() + size_t(omp_get_thread_num()) * size_t(sizeX);
#pragma omp for schedule(static)
    for (int64_t y = 0; y < sizeY; ++y) {
      backprojectRow(batch, float(y), float(z), sizeX, sum);
      float* out = slice + y * sizeX;
      for (int64_t x = 0; x < sizeX; ++x) out[x] += sum[x];
    }
  }
}

}  // namespace recon
