#pragma once
// What differs between two states of a project in what the scene's views
// show: the parts of the sample (a component or one of its sub-components)
// that moved, took another colour, were shown, hidden or drawn otherwise,
// or were renamed; whether parts were added, removed, reordered or given
// other meshes; and whether the source, the detector or the sample stage
// moved. Undo and redo tell it to the views, which then update those parts
// alone.

#include <cstddef>
#include <vector>

class ObjectSample;
class World;

namespace document {

// A component (subComponent -1) or one of its sub-components.
struct PartPlace {
  std::size_t component = 0;
  int subComponent = -1;
  bool operator==(const PartPlace& other) const {
    return component == other.component && subComponent == other.subComponent;
  }
};

// What differs of one part, as bits.
enum PartAspect : unsigned {
  kPose = 1u,
  kColour = 2u,
  kShown = 4u,  // visibility or display mode
  kName = 8u,
};

struct PartChange {
  PartPlace place;
  unsigned aspects = 0;
  bool operator==(const PartChange& other) const { return place == other.place && aspects == other.aspects; }
};

struct SceneDifference {
  // Parts added, removed or reordered, or a part with other meshes: the
  // parts of one state are not those of the other, and `parts` is empty.
  bool structure = false;
  // The source, the detector or the sample stage's angle.
  bool geometry = false;
  // The parts that differ, in the order of the sample, when the structure is the same.
  std::vector<PartChange> parts;
};

SceneDifference sceneDifferenceBetween(const World& left, const World& restored);

}  // namespace document
