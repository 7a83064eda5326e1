#include "BackprojectionKernelCPU.h"

#include "BackprojectionRow.h"
#include "ParallelFailure.h"

#include <omp.h>

#include <algorithm>
#include <atomic>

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

bool backprojectSlab(const RowBatch& batch, int64_t z0, int64_t depth, int64_t sizeX, int64_t sizeY, float* slab,
                     const SlabControl& control) {
  // Row sums are allocated here: nothing inside the parallel region may throw.
  const int threads = omp_get_max_threads();
  std::vector<float> sums(size_t(threads) * size_t(sizeX));
  std::atomic<bool> stopped{false};
  ParallelFailure failure;
#pragma omp parallel num_threads(threads)
  {
    const int thread = omp_get_thread_num(), team = omp_get_num_threads();
    const int64_t yBegin = sizeY * thread / team, yEnd = sizeY * (thread + 1) / team;
    float* sum = sums.data() + size_t(thread) * size_t(sizeX);
    for (int64_t zs = 0; zs < depth && !stopped && !failure.failed(); ++zs) {
      failure.capture([&] {
        if (control.keepGoing && !control.keepGoing()) {
          stopped = true;
          return;
        }
        float* slice = slab + size_t(zs) * size_t(sizeX) * size_t(sizeY);
        for (int64_t y = yBegin; y < yEnd; ++y) {
          backprojectRow(batch, float(y), float(z0 + zs), sizeX, sum);
          float* out = slice + y * sizeX;
          for (int64_t x = 0; x < sizeX; ++x) out[x] += sum[x];
        }
        if (thread == 0 && control.sliceDone) control.sliceDone();
      });
    }
  }
  failure.rethrow();
  return !stopped;
}

}  // namespace recon
