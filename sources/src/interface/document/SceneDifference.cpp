#include "interface/document/SceneDifference.h"

#include "world/World.h"

namespace document {
namespace {

// The same part in both states: the same uuid drawn from the same meshes.
bool samePart(const ObjectSample& a, const ObjectSample& b) { return a.uuid == b.uuid && a.meshes == b.meshes; }

unsigned aspectsBetween(const ObjectSample& a, const ObjectSample& b, bool renamed) {
  unsigned aspects = 0;
  if (a.getTransform() != b.getTransform()) aspects |= kPose;
  if (a.color != b.color) aspects |= kColour;
  if (a.visible != b.visible || a.displayMode != b.displayMode) aspects |= kShown;
  if (renamed) aspects |= kName;
  return aspects;
}

bool geometryDiffers(const World& a, const World& b) {
  return a.source.pos_x != b.source.pos_x || a.source.pos_y != b.source.pos_y || a.d0 != b.d0 || a.d1 != b.d1 ||
         a.width != b.width || a.height != b.height || a.getPixelSizeX() != b.getPixelSizeX() ||
         a.getPixelSizeY() != b.getPixelSizeY() || a.previewAngle != b.previewAngle;
}

// False when the part is not the same part in both states.
bool compare(const ObjectSample& a, const ObjectSample& b, bool renamed, PartPlace place, SceneDifference& d) {
  if (!samePart(a, b)) return false;
  if (const unsigned aspects = aspectsBetween(a, b, renamed)) d.parts.push_back({place, aspects});
  return true;
}

bool compareComponent(const SampleComponent& a, const SampleComponent& b, std::size_t i, SceneDifference& d) {
  if (a.sampleSubComponents.size() != b.sampleSubComponents.size()) return false;
  if (!compare(a.objectSample, b.objectSample, a.name != b.name, {i, -1}, d)) return false;
  for (std::size_t j = 0; j < a.sampleSubComponents.size(); ++j) {
    const SampleSubComponent& subA = a.sampleSubComponents[j];
    const SampleSubComponent& subB = b.sampleSubComponents[j];
    if (!compare(subA.objectSample, subB.objectSample, subA.name != subB.name, {i, static_cast<int>(j)}, d))
      return false;
  }
  return true;
}

}  // namespace

SceneDifference sceneDifferenceBetween(const World& left, const World& restored) {
  SceneDifference d;
  d.geometry = geometryDiffers(left, restored);
  const auto& a = left.sampleComponents;
  const auto& b = restored.sampleComponents;
  d.structure = a.size() != b.size();
  for (std::size_t i = 0; i < a.size() && !d.structure; ++i) d.structure = !compareComponent(a[i], b[i], i, d);
  if (d.structure) d.parts.clear();
  return d;
}

}  // namespace document
