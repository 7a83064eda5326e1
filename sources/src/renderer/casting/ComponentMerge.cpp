#include "ComponentMerge.h"

#include "world/sample/ObjectSample.h"

#include <algorithm>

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

}  // namespace

void pixelSegments(std::vector<float>& component, const std::vector<std::vector<float>*>& subComponents,
                   std::vector<Segment>& segments) {
  segments.clear();
  if (component.size() < 2) return;
  sortDistances(component);
  for (size_t j = 0; j + 1 < component.size(); j += 2) segments.push_back({component[j], component[j + 1], 0});
  for (size_t k = 0; k < subComponents.size(); ++k) {
    std::vector<float>& list = *subComponents[k];
    if (list.size() < 2) continue;
    sortDistances(list);
    for (size_t j = 0; j + 1 < list.size(); j += 2) placePiece(segments, list[j], list[j + 1], k + 1);
  }
}

void mergeComponent(std::vector<ProjectionScreen>& screens, size_t first, size_t subComponentCount,
                    int threadCount) {
  std::vector<bool> dense(subComponentCount + 1);
  for (size_t k = 0; k <= subComponentCount; ++k) {
    const ObjectSample* object = screens[first + k].object;
    dense[k] = !object || !(object->getDensity() == 0.0);  // NaN counts as dense
  }
  const int64_t pixels = screens[first].pixelCount();
#pragma omp parallel num_threads(threadCount)
  {
    std::vector<Segment> segments;
    std::vector<std::vector<float>*> subLists(subComponentCount);
#pragma omp for schedule(static)
    for (int64_t p = 0; p < pixels; ++p) {
      const size_t i = static_cast<size_t>(p);
      if (screens[first].distances[i].size() < 2) continue;
      for (size_t k = 0; k < subComponentCount; ++k) subLists[k] = &screens[first + 1 + k].distances[i];
      pixelSegments(screens[first].distances[i], subLists, segments);
      for (const Segment& s : segments)
        if (dense[s.owner]) screens[first + s.owner].pathLengths[i] += s.end - s.start;
    }
  }
}

}  // namespace raster
