#pragma once
// What differs between two states of a project in what the scene's views
// show: the parts of the sample (a component or one of its sub-components)
// that moved, took another colour, were shown, hidden or drawn otherwise,
// or were renamed; the parts added, removed or given other meshes; and
// whether the source, the detector or the sample stage moved. Every change
// of the project, an edit or a step of the undo history, tells it to the
// views, which then update those parts alone.
//
// The parts are compared in the sample's order of objects: each
// component's own object, then its sub-components'. A part is the same
// part in both states when it has the same uuid and the same meshes. The
// parts the same from the start and from the end are compared one by one;
// what lies between them, in each state, is one run of objects replaced
// (an edit adds or removes parts at one place).

#include <cstddef>
#include <string>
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

// One object of the sample where it stands, in the order every view of the
// sample's objects keeps: each component's own object, then its
// sub-components'.
struct SampleObject {
  const ObjectSample* sample;
  const std::string* name;
  PartPlace place;
};
std::vector<SampleObject> sampleObjectsOf(const World& world);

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

// The objects [first, first + removed) of the state left give way to the
// objects [first, first + added) of the state restored, in the sample's
// order of objects; all zero when the two states have the same parts.
struct ReplacedObjects {
  std::size_t first = 0;
  std::size_t removed = 0;
  std::size_t added = 0;
  bool any() const { return removed > 0 || added > 0; }
  bool operator==(const ReplacedObjects& other) const {
    return first == other.first && removed == other.removed && added == other.added;
  }
};

struct SceneDifference {
  ReplacedObjects replaced;
  // The source, the detector or the sample stage's angle.
  bool geometry = false;
  // The other parts that differ, at their places in the state restored, in
  // the sample's order.
  std::vector<PartChange> parts;
};

SceneDifference sceneDifferenceBetween(const World& left, const World& restored);

}  // namespace document
