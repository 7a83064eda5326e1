/*
 * Reduces two states of a world to what the views must redraw. Each sample is first flattened into
 * one ordered list of objects. The longest matching stretch at the start and then at the end of
 * both lists is set aside, and whatever lies between becomes a single replaced run. The pairs set
 * aside are then compared aspect by aspect. The lists only point into the worlds, so both worlds
 * must stay alive and unchanged while they are in use.
 */
#include "interface/document/SceneDifference.h"

#include "world/World.h"

#include <algorithm>
#include <string>

namespace document {
namespace {

bool samePart(const SampleObject& a, const SampleObject& b) {
  return a.sample->uuid == b.sample->uuid && a.sample->meshes == b.sample->meshes;
}

unsigned aspectsBetween(const SampleObject& a, const SampleObject& b) {
  unsigned aspects = 0;
  if (a.sample->getTransform() != b.sample->getTransform()) aspects |= kPose;
  if (a.sample->color != b.sample->color) aspects |= kColour;
  if (a.sample->visible != b.sample->visible || a.sample->displayMode != b.sample->displayMode) aspects |= kShown;
  if (*a.name != *b.name) aspects |= kName;
  return aspects;
}

// A pair without differences adds nothing, so an entry in d.parts has at least one bit set.
void compare(const SampleObject& left, const SampleObject& restored, SceneDifference& d) {
  if (const unsigned aspects = aspectsBetween(left, restored)) d.parts.push_back({restored.place, aspects});
}

// What the 3-D view draws the detector screen, the source and the sample stage from.
bool geometryDiffers(const World& a, const World& b) {
  return a.source.pos_x != b.source.pos_x || a.source.pos_y != b.source.pos_y || a.d0 != b.d0 || a.d1 != b.d1 ||
         a.width != b.width || a.height != b.height || a.getPixelSizeX() != b.getPixelSizeX() ||
         a.getPixelSizeY() != b.getPixelSizeY() || a.previewAngle != b.previewAngle;
}

}  // namespace

std::vector<SampleObject> sampleObjectsOf(const World& world) {
  std::vector<SampleObject> objects;
  for (std::size_t i = 0; i < world.sampleComponents.size(); ++i) {
    const SampleComponent& component = world.sampleComponents[i];
    objects.push_back({&component.objectSample, &component.name, {i, -1}});
    for (std::size_t j = 0; j < component.sampleSubComponents.size(); ++j) {
      const SampleSubComponent& sub = component.sampleSubComponents[j];
      objects.push_back({&sub.objectSample, &sub.name, {i, static_cast<int>(j)}});
    }
  }
  return objects;
}

SceneDifference sceneDifferenceBetween(const World& left, const World& restored) {
  SceneDifference d;
  d.geometry = geometryDiffers(left, restored);
  const std::vector<SampleObject> a = sampleObjectsOf(left);
  const std::vector<SampleObject> b = sampleObjectsOf(restored);
  const std::size_t both = std::min(a.size(), b.size());
  std::size_t head = 0;
  while (head < both && samePart(a[head], b[head])) ++head;
  // The bound head + tail < both keeps an object from being counted twice: against [p], the list
  // [p, p] gives head 1 and tail 0, hence one object added at 1.
  std::size_t tail = 0;
  while (head + tail < both && samePart(a[a.size() - 1 - tail], b[b.size() - 1 - tail])) ++tail;
  if (head + tail < std::max(a.size(), b.size())) d.replaced = {head, a.size() - head - tail, b.size() - head - tail};
  for (std::size_t i = 0; i < head; ++i) compare(a[i], b[i], d);
  // Counting k down from tail walks forward through the lists, which keeps d.parts in the sample's
  // order.
  for (std::size_t k = tail; k > 0; --k) compare(a[a.size() - k], b[b.size() - k], d);
  return d;
}

}  // namespace document
