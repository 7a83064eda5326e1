#pragma once
// The two ways of casting one mesh into a screen: on the calling thread, or
// on several threads that collect their hits privately, chunk by chunk.

#include "CancelFlag.h"
#include "CastGeometry.h"
#include "ProjectionScreen.h"

#include <glm/vec4.hpp>

#include <array>
#include <atomic>
#include <cstdint>

namespace raster {

// Crossings the screens of one projection may still take, shared by the
// casting threads of all its meshes. Once spent the cast stops: the caller
// then casts window by window.
struct HitBudget {
  explicit HitBudget(int64_t hits) : left(hits) {}
  std::atomic<int64_t> left;
  bool spent() const { return left.load(std::memory_order_relaxed) < 0; }
};

// One mesh to cast: its points in mesh coordinates, its triangles (indices
// checked by the caller), the model-view matrix and the projection.
struct MeshCast {
  const glm::vec4* points;
  const std::array<uint32_t, 3>* triangles;
  int64_t triangleCount;
  glm::mat4 modelView;
  CastGeometry geometry;
  CancelFlag cancel;
  HitBudget* budget = nullptr;  // none: no limit
};

// Triangle i reads the cancel flag when i leaves the remainder 999 modulo
// 1000, and a thread reads it again whenever it has stored hitsPerPoll more
// hits since, so that large triangles cannot hold a stop back.
constexpr int64_t cancelPollPeriod = 1000;
constexpr int64_t hitsPerPoll = int64_t(1) << 18;

void castSerial(const MeshCast& cast, ProjectionScreen& screen);
void castParallel(const MeshCast& cast, ProjectionScreen& screen, int threadCount);

}  // namespace raster
