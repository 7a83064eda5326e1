#include "BackprojectionKernelCPU.h"

#include "BackprojectionRow.h"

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

void backprojectRow(const RowBatch& batch, float y, float z, int64_t sizeX, float* sum) {
  std::fill(sum, sum + sizeX, 0.0f);
  const size_t projectionSize = size_t(batch.nRows) * size_t(batch.width);
  for (int k = 0; k < batch.count; ++k) {
    const DetectorLine line = detectorLine(batch.matrices[k], y, z);
    const detail::RowWindowView window{batch.values + k * projectionSize, batch.width, batch.firstRow, batch.nRows};
    detail::accumulateRow(line, window, int(sizeX), sum);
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
