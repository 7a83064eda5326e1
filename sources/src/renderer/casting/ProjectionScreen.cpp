/*
 * Keeps a screen in one of two states: a distance list per pixel, or only a crossing count per
 * pixel. keepCountsOnly moves it from the first to the second, ensureLists back again with empty
 * lists, and clear stays in the current state. Path lengths exist in both.
 */
#include "ProjectionScreen.h"

#include "common/core/Errors.h"

#include <algorithm>
#include <string>

ProjectionScreen::ProjectionScreen(int w, int h, bool withLists) : width(w), height(h) {
  // Checked before sizing, since two negative sides would multiply to a positive pixel count.
  if (w < 0 || h < 0)
    KVR_THROW(std::invalid_argument, "ProjectionScreen: negative size " + std::to_string(w) + " x " +
                                         std::to_string(h));
  if (withLists)
    distances.resize(static_cast<size_t>(pixelCount()));
  else
    crossingCounts.assign(static_cast<size_t>(pixelCount()), 0);
  pathLengths.assign(static_cast<size_t>(pixelCount()), 0.0f);
}

std::vector<ProjectionScreen> ProjectionScreen::many(std::size_t count, int width, int height, bool withLists) {
  std::vector<ProjectionScreen> screens;
  screens.reserve(count);
  for (std::size_t i = 0; i < count; ++i) screens.emplace_back(width, height, withLists);
  return screens;
}

void ProjectionScreen::clear() {
  for (std::vector<float>& list : distances) list.clear();
  if (hasLists())
    std::vector<uint32_t>().swap(crossingCounts);
  else
    crossingCounts.assign(static_cast<size_t>(pixelCount()), 0);
  std::fill(pathLengths.begin(), pathLengths.end(), 0.0f);
}

void ProjectionScreen::ensureLists() {
  if (hasLists()) return;
  distances.resize(static_cast<size_t>(pixelCount()));
  // crossingCount prefers non-empty counts, so old ones would hide the new lists.
  std::vector<uint32_t>().swap(crossingCounts);
}

void ProjectionScreen::checkRange(int c0, int c1, int r0, int r1, const char* operation) const {
  // Upper bounds are exclusive: on a 4-pixel-wide screen c1 = 4 passes and 5 throws.
  if (c0 < 0 || r0 < 0 || c1 > width || r1 > height)
    KVR_THROW(std::invalid_argument, std::string(operation) + ": pixel range [" + std::to_string(c0) + ", " +
                                         std::to_string(c1) + ") x [" + std::to_string(r0) + ", " +
                                         std::to_string(r1) + ") leaves the screen");
}

void ProjectionScreen::keepCountsOnly() {
  // Counts already present are kept, so a second call changes nothing.
  if (crossingCounts.empty()) {
    crossingCounts.resize(distances.size());
    for (size_t p = 0; p < distances.size(); ++p)
      crossingCounts[p] = static_cast<uint32_t>(std::min<size_t>(distances[p].size(), UINT32_MAX));
  }
  // Swapping with a temporary frees the memory; clear() would keep the capacity.
  std::vector<std::vector<float>>().swap(distances);
}
