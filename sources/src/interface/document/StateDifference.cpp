#include "interface/document/StateDifference.h"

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

StateDifference differenceBetween(const World& a, const World& b) { return differenceBetween(viewOf(a), viewOf(b)); }

}  // namespace document
