#include "MeshHits.h"

#include "TriangleRaster.h"
#include "common/core/ChunkCrew.h"

#include <algorithm>
#include <vector>

namespace raster {

namespace {

// Triangles of a mesh per chunk of a cast on several threads, at least.
constexpr int64_t kTrianglesPerChunk = 1024;

struct Hit {
  uint32_t pixel;
  float distance;
};

// Casts triangle i of the mesh into sink.
template <class Sink>
void castMeshTriangle(const MeshCast& cast, int64_t i, Sink& sink) {
  const std::array<uint32_t, 3>& t = cast.triangles[i];
  glm::vec3 scene[3];
  for (int k = 0; k < 3; ++k) {
    const glm::vec4& p = cast.points[t[static_cast<size_t>(k)]];
    scene[k] = glm::vec3(transformPoint(cast.modelView, p.x, p.y, p.z, p.w));
  }
  castTriangle(cast.geometry, scene, sink);
}

// A thread's cancel state: polled on every 1000th triangle and after every
// hitsPerPoll hits, sticky once set. The hits are charged to the budget at
// each poll, so a spent budget stops the thread as a cancel does.
struct CancelPoll {
  const CancelFlag& flag;
  HitBudget* budget;
  int64_t hits = 0;
  int64_t charged = 0;
  bool stopped = false;
  bool skip(int64_t i) {
    if (!stopped && (i % cancelPollPeriod == cancelPollPeriod - 1 || hits - charged >= hitsPerPoll)) {
      if (budget) budget->left.fetch_sub(hits - charged, std::memory_order_relaxed);
      charged = hits;
      stopped = (budget && budget->spent()) || flag.isSet();
    }
    return stopped;
  }
};

// Hits of one chunk of triangles, kept per band of rows so that the move into
// the screen can run band by band on all threads at once.
struct BandedHits {
  int64_t pixelsPerBand;
  std::vector<std::vector<Hit>> bands;
  int64_t count = 0;
  void operator()(int64_t pixel, float d) {
    bands[static_cast<size_t>(pixel / pixelsPerBand)].push_back({static_cast<uint32_t>(pixel), d});
    ++count;
  }
};

// Appends band b of every chunk's hits, in chunk order (the triangles' order,
// as a cast on one thread stores them), reserving each pixel's list once.
void moveBand(std::vector<BandedHits>& threads, size_t b, ProjectionScreen& screen, std::vector<uint32_t>& counts) {
  const int64_t first = static_cast<int64_t>(b) * threads[0].pixelsPerBand;
  counts.assign(static_cast<size_t>(threads[0].pixelsPerBand), 0);
  for (const BandedHits& t : threads)
    for (const Hit& h : t.bands[b]) ++counts[static_cast<size_t>(h.pixel - first)];
  for (size_t k = 0; k < counts.size(); ++k)
    if (counts[k]) {
      std::vector<float>& list = screen.distances[static_cast<size_t>(first) + k];
      list.reserve(list.size() + counts[k]);
    }
  for (BandedHits& t : threads) {
    for (const Hit& h : t.bands[b]) screen.distances[h.pixel].push_back(h.distance);
    std::vector<Hit>().swap(t.bands[b]);
  }
}

}  // namespace

void castSerial(const MeshCast& cast, ProjectionScreen& screen) {
  CancelPoll poll{cast.cancel, cast.budget};
  auto sink = [&screen, &poll](int64_t pixel, float d) {
    screen.distances[static_cast<size_t>(pixel)].push_back(d);
    ++poll.hits;
  };
  for (int64_t i = 0; i < cast.triangleCount; ++i)
    if (!poll.skip(i)) castMeshTriangle(cast, i, sink);
  if (cast.budget) cast.budget->left.fetch_sub(poll.hits - poll.charged, std::memory_order_relaxed);
}

void castParallel(const MeshCast& cast, ProjectionScreen& screen, int threadCount) {
  if (screen.pixelCount() > int64_t(UINT32_MAX)) {  // hits store 32-bit pixel indices
    castSerial(cast, screen);
    return;
  }
  const int64_t height = std::max<int64_t>(screen.height, 1);
  const int64_t bandCount = std::min<int64_t>(height, 4 * static_cast<int64_t>(threadCount));
  const int64_t rowsPerBand = (height + bandCount - 1) / bandCount;
  const int64_t pixelsPerBand = std::max<int64_t>(rowsPerBand * screen.width, 1);
  // Chunks of triangles taken by whichever thread is free (kvr::sharePhases):
  // on a busy machine a thread that has not started yet holds nobody back,
  // where a team split would wait for it. Several chunks per thread even out
  // meshes whose triangles are of unequal size.
  const int64_t chunkCount =
      std::clamp<int64_t>(cast.triangleCount / kTrianglesPerChunk, 1, 8 * static_cast<int64_t>(threadCount));
  std::vector<BandedHits> chunks(static_cast<size_t>(chunkCount),
                                 BandedHits{pixelsPerBand, std::vector<std::vector<Hit>>(bandCount)});
  std::atomic<bool> stopped{false};
  const int counts[2] = {static_cast<int>(chunkCount), static_cast<int>(bandCount)};
  kvr::sharePhases(counts, 2, threadCount, [&](int phase, int k) {
    if (phase == 1) {
      std::vector<uint32_t> pixelCounts;
      moveBand(chunks, static_cast<size_t>(k), screen, pixelCounts);
      return;
    }
    if (stopped.load(std::memory_order_relaxed)) return;
    BandedHits& mine = chunks[static_cast<size_t>(k)];
    CancelPoll poll{cast.cancel, cast.budget};
    const int64_t end = cast.triangleCount * (k + 1) / chunkCount;
    for (int64_t i = cast.triangleCount * k / chunkCount; i < end; ++i) {
      poll.hits = mine.count;
      if (poll.skip(i)) {
        stopped.store(true, std::memory_order_relaxed);
        break;
      }
      castMeshTriangle(cast, i, mine);
    }
    if (cast.budget) cast.budget->left.fetch_sub(mine.count - poll.charged, std::memory_order_relaxed);
  });
}

}  // namespace raster
