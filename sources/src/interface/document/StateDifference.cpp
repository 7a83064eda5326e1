#include "interface/document/StateDifference.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace document {

namespace {
QJsonObject withoutKey(QJsonObject object, const QString& key) {
  object.remove(key);
  return object;
}
}  // namespace

StateView viewOf(const World& world) {
  return {setup::physicsByPart(world), setup::looksOf(world), setup::viewLooksOf(world), world.sampleComponents.size(),
          world.projectionsDirectory, world.reconstructionDirectory};
}

StateDifference differenceBetween(const StateView& a, const StateView& b) {
  using setup::Part;
  const auto differs = [&](Part part) { return a.physics[std::size_t(part)] != b.physics[std::size_t(part)]; };
  StateDifference d;
  d.radiographs = differs(Part::Radiographs);
  d.scatter = differs(Part::Scatter);
  d.reconstruction = differs(Part::Reconstruction);
  d.reconstructionGeometry = differs(Part::ReconstructionGeometry);
  // The image the preview shows is chosen for this session: a full run
  // renders its series whatever it is, and the project file does not hold it.
  const auto& previewA = a.physics[std::size_t(Part::Preview)];
  const auto& previewB = b.physics[std::size_t(Part::Preview)];
  const QString mode = QStringLiteral("renderMode");
  d.renderMode = previewA.value(mode) != previewB.value(mode);
  d.preview = withoutKey(previewA, mode) != withoutKey(previewB, mode);
  d.previewImage = setup::previewDiffers(a.physics, b.physics);
  d.steering = differs(Part::None);
  // Bodies added or removed are told as radiographs alone.
  d.look = a.bodies == b.bodies && a.looks != b.looks;
  d.viewLook = a.bodies == b.bodies && a.viewLooks != b.viewLooks;
  d.folders = a.projections != b.projections || a.reconstructions != b.reconstructions;
  return d;
}

namespace {

bool sameMeshFiles(const ObjectSample::MeshMap& a, const ObjectSample::MeshMap& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const auto& x, const auto& y) { return x.first == y.first; });
}

// Whether two bodies surely have one project form, one look and one view
// look: every value these are made of is equal (NaN never is), the material
// the same object. Bodies this cannot vouch for are compared by their forms.
bool sameBody(const ObjectSample& a, const ObjectSample& b) {
  return a.color == b.color && a.displayMode == b.displayMode && a.visible == b.visible && a.density == b.density &&
         a.translation == b.translation && a.rotation == b.rotation && a.scale == b.scale && a.material == b.material &&
         sameMeshFiles(a.meshes, b.meshes);
}

bool sameSub(const SampleSubComponent& a, const SampleSubComponent& b) {
  return a.name == b.name && a.sampleSubComponentType == b.sampleSubComponentType && a.bin2parent == b.bin2parent &&
         sameBody(a.objectSample, b.objectSample);
}

}  // namespace

bool sameComponent(const SampleComponent& a, const SampleComponent& b) {
  return a.name == b.name && a.sampleComponentType == b.sampleComponentType && sameBody(a.objectSample, b.objectSample) &&
         std::equal(a.sampleSubComponents.begin(), a.sampleSubComponents.end(), b.sampleSubComponents.begin(),
                    b.sampleSubComponents.end(), sameSub);
}

namespace {

// The World without its first `head` and last `tail` components.
World withoutComponents(const World& world, std::size_t head, std::size_t tail) {
  World narrowed = world;  // the meshes are shared, not copied
  std::vector<SampleComponent>& components = narrowed.sampleComponents;
  components.erase(components.end() - static_cast<std::ptrdiff_t>(tail), components.end());
  components.erase(components.begin(), components.begin() + static_cast<std::ptrdiff_t>(head));
  return narrowed;
}

}  // namespace

// The components the same in both states, from the start and from the end,
// stand aside: whatever differs compares as it would within the whole
// sample (the same count of components on both sides or not, the same
// entries in the same order), and an edit of one part of a scene of
// thousands forms that part alone.
StateDifference differenceBetween(const World& a, const World& b) {
  const std::vector<SampleComponent>& x = a.sampleComponents;
  const std::vector<SampleComponent>& y = b.sampleComponents;
  const std::size_t both = std::min(x.size(), y.size());
  std::size_t head = 0;
  while (head < both && sameComponent(x[head], y[head])) ++head;
  std::size_t tail = 0;
  while (head + tail < both && sameComponent(x[x.size() - 1 - tail], y[y.size() - 1 - tail])) ++tail;
  if (head + tail == 0) return differenceBetween(viewOf(a), viewOf(b));
  return differenceBetween(viewOf(withoutComponents(a, head, tail)), viewOf(withoutComponents(b, head, tail)));
}

}  // namespace document
