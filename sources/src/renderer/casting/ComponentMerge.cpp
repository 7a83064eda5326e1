#include "ComponentMerge.h"

#include "common/core/ChunkCrew.h"
#include "world/sample/ObjectSample.h"

#include <algorithm>
#include <atomic>

namespace raster {

void placePiece(std::vector<Segment>& segments, float a, float b, uint64_t owner) {
  for (;;) {
    const auto it = std::find_if(segments.begin(), segments.end(), [a](const Segment& s) { return s.end > a; });
    if (it == segments.end() || !(it->start < b)) return;
    const Segment seg = *it;
    const float from = std::max(a, seg.start), to = std::min(b, seg.end);
    if (seg.owner == 0) {
      std::vector<Segment> pieces;
      if (seg.start < from) pieces.push_back({seg.start, from, 0});
      pieces.push_back({from, to, owner});
      if (to < seg.end) pieces.push_back({to, seg.end, 0});
      const auto at = segments.erase(it);
      segments.insert(at, pieces.begin(), pieces.end());
    }
    if (to == b) return;
    a = to;
  }
}

namespace {

// Most rays cross a surface twice: spare them the general sort.
void sortDistances(std::vector<float>& list) {
  if (list.size() == 2) {
    if (list[1] < list[0]) std::swap(list[0], list[1]);
  } else {
    std::sort(list.begin(), list.end());
  }
}

// Pairs of a sorted list, each inside the surfaces: (0, 1), (2, 3) and so on.
// When the source lies inside them (an odd count, every crossing downstream
// of the source), the first piece runs from the source to the first crossing
// instead. The list itself keeps its distances: they count the crossings.
template <class Place>
void pairDistances(std::vector<float>& list, float sourceDistance, Place place) {
  const bool fromSource = list.size() % 2 == 1 && sourceDistance >= 0.0f;
  if (list.size() < 2 && !fromSource) return;
  sortDistances(list);
  size_t j = 0;
  if (fromSource) {
    if (sourceDistance < list[0]) place(sourceDistance, list[0]);
    j = 1;
  }
  for (; j + 1 < list.size(); j += 2) place(list[j], list[j + 1]);
}

}  // namespace

void pixelSegments(std::vector<float>& component, const std::vector<std::vector<float>*>& subComponents,
                   std::vector<Segment>& segments, float sourceDistance) {
  segments.clear();
  pairDistances(component, sourceDistance, [&](float a, float b) { segments.push_back({a, b, 0}); });
  if (segments.empty()) return;
  for (size_t k = 0; k < subComponents.size(); ++k)
    pairDistances(*subComponents[k], sourceDistance, [&](float a, float b) { placePiece(segments, a, b, k + 1); });
}

void mergeComponent(std::vector<ProjectionScreen>& screens, size_t first, size_t subComponentCount,
                    int threadCount, const std::function<float(int64_t)>& sourceDistance,
                    const PixelWindow& window, const CancelFlag& cancel) {
  std::vector<bool> dense(subComponentCount + 1);
  for (size_t k = 0; k <= subComponentCount; ++k) {
    const ObjectSample* object = screens[first + k].object;
    dense[k] = !object || !(object->getDensity() == 0.0);  // NaN counts as dense
  }
  const ProjectionScreen& screen = screens[first];
  const int64_t c0 = window.c0, c1 = std::min<int64_t>(window.c1, screen.width);
  const int64_t r0 = window.r0, r1 = std::min<int64_t>(window.r1, screen.height);
  if (c0 >= c1 || r0 >= r1) return;
  // Sorting long lists of crossings takes a while: a stop must not wait for
  // it. The flag is read after every few thousand pixels or 2^16 crossings.
  constexpr int64_t pollPixels = 4096, pollCrossings = int64_t(1) << 16;
  std::atomic<bool> stopped{false};
  // Bands of rows taken by whichever thread is free (kvr::shareChunks): a
  // static split would wait, on a busy machine, for threads not yet started.
  const int64_t rows = r1 - r0;
  const int64_t bands = std::min<int64_t>(rows, 4 * static_cast<int64_t>(std::max(threadCount, 1)));
  kvr::shareChunks(static_cast<int>(bands), threadCount, [&](int band) {
    std::vector<Segment> segments;
    std::vector<std::vector<float>*> subLists(subComponentCount);
    int64_t seen = 0, work = 0;
    const int64_t end = r0 + rows * (band + 1) / bands;
    for (int64_t r = r0 + rows * band / bands; r < end; ++r)
      for (int64_t c = c0; c < c1; ++c) {
        if (stopped.load(std::memory_order_relaxed)) return;
        if (++seen >= pollPixels || work >= pollCrossings) {
          seen = work = 0;
          if (cancel.isSet()) stopped = true;
        }
        const int64_t p = c + r * screen.width;
        const size_t i = static_cast<size_t>(p);
        const size_t crossings = screens[first].distances[i].size();
        work += int64_t(crossings);
        if (crossings < 2 && !(crossings == 1 && sourceDistance)) continue;
        for (size_t k = 0; k < subComponentCount; ++k) subLists[k] = &screens[first + 1 + k].distances[i];
        pixelSegments(screens[first].distances[i], subLists, segments,
                      sourceDistance ? sourceDistance(p) : std::numeric_limits<float>::quiet_NaN());
        for (const Segment& s : segments)
          if (dense[s.owner]) screens[first + s.owner].pathLengths[i] += s.end - s.start;
      }
  });
}

}  // namespace raster
