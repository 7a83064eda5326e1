#pragma once
// How a back-projection is cut into slabs of slices and batches of projections
// so that no buffer holds more than 2^27 floats (512 MiB), and which detector
// rows a slab can reach.

#include <glm/glm.hpp>

#include <cstdint>

namespace recon {

constexpr int64_t kBackprojectionBudget = int64_t(1) << 27;

// `total` items in `count` batches of `size`, the last one holding the rest.
// Batches are balanced (ceil of ceil) so the last is not a small remainder.
struct BatchSplit {
  int64_t count = 0;
  int64_t size = 0;
  int64_t total = 0;

  int64_t first(int64_t batch) const { return batch * size; }
  int64_t sizeOf(int64_t batch) const { return batch + 1 < count ? size : total - (count - 1) * size; }
};

// Balanced split of `total` items (>= 1) with at most max(1, limit) per batch.
BatchSplit balancedSplit(int64_t total, int64_t limit);

// Slabs of a volume: as many slices as fit the budget.
BatchSplit sliceBatches(int64_t sizeX, int64_t sizeY, int64_t sizeZ);
// Projection batches of the CPU path: as many full projections as fit the budget.
BatchSplit projectionBatchesCPU(int64_t width, int64_t height, int64_t nProjections);

// A layered texture holds at most this many layers: one projection per layer.
constexpr int64_t kMaxTextureLayers = 2048;
// Projection batches of the GPU path: the rows a slab reaches of as many
// projections as fit the budget and the texture's layer limit.
BatchSplit projectionBatchesGPU(int64_t width, int64_t nRows, int64_t nProjections);

// Detector rows that a slab can reach, clipped to the detector.
struct RowWindow {
  bool reached = false;  // false: every projected row misses the detector
  int64_t firstRow = 0;
  int64_t nRows = 0;
};

RowWindow rowWindow(const glm::vec2& minUV, const glm::vec2& maxUV, int64_t height);

// Starting bounds before any corner has been projected.
constexpr float kNoBound = 2147483647.0f;

}  // namespace recon

// Widens [minUV, maxUV] by the rounded detector coordinates of the 8 corners of
// the voxel box [low, high] (voxel indices) projected with m.
void updateProjectedBounds(const glm::mat4& m, const glm::vec3& low, const glm::vec3& high, glm::vec2& minUV,
                           glm::vec2& maxUV);
