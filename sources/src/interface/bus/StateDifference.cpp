#include "interface/bus/StateDifference.h"

#include "world/SetUpLooks.h"

#include <cstddef>

namespace gate {

StateDifference differenceBetween(const World& a, const World& b) {
  using setup::Part;
  const setup::PartPhysics pa = setup::physicsByPart(a), pb = setup::physicsByPart(b);
  const auto differs = [&](Part part) { return pa[std::size_t(part)] != pb[std::size_t(part)]; };
  StateDifference d;
  d.radiographs = differs(Part::Radiographs);
  d.scatter = differs(Part::Scatter);
  d.reconstruction = differs(Part::Reconstruction);
  d.reconstructionGeometry = differs(Part::ReconstructionGeometry);
  d.preview = differs(Part::Preview);
  d.steering = differs(Part::None);
  // Bodies added or removed are told as radiographs alone.
  d.look = a.sampleComponents.size() == b.sampleComponents.size() && setup::looksOf(a) != setup::looksOf(b);
  return d;
}

}  // namespace gate
