/*
 * Sizes the pieces of a back-projection by integer arithmetic: a budget divided by the floats per
 * item gives a limit, which balancedSplit turns into even batches. Separately,
 * updateProjectedBounds gathers rounded detector bounds, which rowWindow clips to whole rows.
 */
#include "BackprojectionPlan.h"

#include <algorithm>
#include <cmath>

namespace recon {
namespace {

int64_t ceilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

}  // namespace

BatchSplit balancedSplit(int64_t total, int64_t limit) {
  BatchSplit split;
  split.total = total;
  if (total <= 0) return split;
  // An item larger than the budget gives a limit of 0; raising it to 1 keeps the division below
  // defined.
  const int64_t m = std::max<int64_t>(1, std::min(total, limit));
  // For total 10 and limit 8, two batches are needed, so size becomes 5 and not 8 with 2 left
  // over.
  split.size = ceilDiv(total, ceilDiv(total, m));
  split.count = ceilDiv(total, split.size);
  return split;
}

BatchSplit sliceBatches(int64_t sizeX, int64_t sizeY, int64_t sizeZ) {
  return balancedSplit(sizeZ, kBackprojectionBudget / (sizeY * sizeX));
}

BatchSplit projectionBatchesCPU(int64_t width, int64_t height, int64_t nProjections) {
  return balancedSplit(nProjections, kBackprojectionBudget / (height * width));
}

BatchSplit projectionBatchesGPU(int64_t width, int64_t nRows, int64_t nProjections) {
  return balancedSplit(nProjections, std::min(kMaxTextureLayers, kBackprojectionBudget / (nRows * width)));
}

RowWindow rowWindow(const glm::vec2& minUV, const glm::vec2& maxUV, int64_t height) {
  RowWindow window;
  if (maxUV.y < 0.0f || minUV.y >= float(height)) return window;
  const float last = float(height - 1);
  const float firstRow = std::min(std::max(minUV.y, 0.0f), last);
  const float lastRow = std::min(std::max(maxUV.y, 0.0f), last);
  window.reached = true;
  window.firstRow = int64_t(firstRow);
  // Both bounds are inclusive: rows -5 to 12 clip to 0 to 12, giving 13.
  window.nRows = int64_t(lastRow - firstRow + 1.0f);
  return window;
}

}  // namespace recon

void updateProjectedBounds(const glm::mat4& m, const glm::vec3& low, const glm::vec3& high, glm::vec2& minUV,
                           glm::vec2& maxUV) {
  // Corners bound the whole box only while h.w keeps one sign across it.
  for (int corner = 0; corner < 8; ++corner) {
    const glm::vec4 voxel((corner & 1) ? high.x : low.x, (corner & 2) ? high.y : low.y,
                          (corner & 4) ? high.z : low.z, 1.0f);
    const glm::vec4 h = m * voxel;
    const glm::vec2 uv(std::round(h.x / h.w), std::round(h.y / h.w));
    minUV = glm::min(minUV, uv);
    maxUV = glm::max(maxUV, uv);
  }
}
