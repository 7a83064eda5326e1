/*
 * Reduces each World to a view of comparable values and reports, flag by flag, where two views
 * differ.
 */
#include "interface/bus/StateDifference.h"

namespace gate {

StateView viewOf(const World& world) {
  return {setup::physicsByPart(world), setup::looksOf(world), setup::viewLooksOf(world), world.sampleComponents.size()};
}

StateDifference differenceBetween(const StateView& a, const StateView& b) {
  using setup::Part;
  // The enum value is the index into the physics array.
  const auto differs = [&](Part part) { return a.physics[std::size_t(part)] != b.physics[std::size_t(part)]; };
  StateDifference d;
  d.radiographs = differs(Part::Radiographs);
  d.scatter = differs(Part::Scatter);
  d.reconstruction = differs(Part::Reconstruction);
  d.reconstructionGeometry = differs(Part::ReconstructionGeometry);
  d.preview = differs(Part::Preview);
  d.previewImage = setup::previewDiffers(a.physics, b.physics);
  // The entry under Part::None is compared like the others and reported as steering.
  d.steering = differs(Part::None);
  // Bodies added or removed are told as radiographs alone.
  d.look = a.bodies == b.bodies && a.looks != b.looks;
  // Going from 2 bodies to 3 leaves this false even if viewLooks differ.
  d.viewLook = a.bodies == b.bodies && a.viewLooks != b.viewLooks;
  return d;
}

StateDifference differenceBetween(const World& a, const World& b) { return differenceBetween(viewOf(a), viewOf(b)); }

}  // namespace gate
