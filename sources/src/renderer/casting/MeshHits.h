#pragma once
// The two ways of casting one mesh into a screen: on the calling thread, or
// on a team of threads that collect their hits privately.

#include "CancelFlag.h"
#include "CastGeometry.h"
#include "ProjectionScreen.h"

#include <glm/vec4.hpp>

#include <array>
#include <cstdint>

namespace raster {

// One mesh to cast: its points in mesh coordinates, its triangles (indices
// checked by the caller), the model-view matrix and the projection.
struct MeshCast {
  const glm::vec4* points;
  const std::array<uint32_t, 3>* triangles;
  int64_t triangleCount;
  glm::mat4 modelView;
  CastGeometry geometry;
  CancelFlag cancel;
};

// Triangle i reads the cancel flag when i leaves the remainder 999 modulo 1000.
constexpr int64_t cancelPollPeriod = 1000;

void castSerial(const MeshCast& cast, ProjectionScreen& screen);
void castParallel(const MeshCast& cast, ProjectionScreen& screen, int threadCount);

}  // namespace raster
