#pragma once
// What differs between two states of a project, sorted by what it makes
// stale. Every change of a World is decided on it: an edit, undo and redo
// alike.

#include "world/SetUpLooks.h"
#include "world/World.h"

#include <QJsonObject>

#include <cstddef>
#include <string>
#include <vector>

namespace document {

struct StateDifference {
  bool radiographs = false;             // what the images are computed from
  bool scatter = false;                 // the scatter simulation's settings
  bool reconstruction = false;          // the reconstruction's settings, its preprocessing included
  bool reconstructionGeometry = false;  // the reconstructed volume's place and size
  bool preview = false;                 // the preview's angle
  bool renderMode = false;              // which image the preview shows: the session's, not in the project file
  bool previewImage = false;            // what the preview image is computed from (not a run's count of images)
  bool look = false;                    // names, colours, opacity
  bool viewLook = false;                // display mode, visibility: the 3-D view's alone, not in the project file
  bool steering = false;                // a switch of the program's only: automatic preview, drawn photons
  bool folders = false;                 // where the results are written: in the project file, kept by undo
  // Something a result is made from differs.
  bool staleResults() const { return radiographs || scatter || reconstruction || reconstructionGeometry; }
  // Something the project file holds differs: the project is modified.
  bool inProjectFile() const { return staleResults() || preview || look || steering || folders; }
  // The project holds the same: the entry already chosen, chosen again.
  bool none() const { return !inProjectFile() && !viewLook && !renderMode; }
  // Something a state of the undo history holds: undo keeps the folders.
  bool inHistory() const {
    StateDifference rest = *this;
    rest.folders = false;
    return !rest.none();
  }
};

// Looks at the components that differ alone (sameComponent), however large the sample.
StateDifference differenceBetween(const World& a, const World& b);
// The same, neither World copied with its names: the names of the parts and
// sub-components (each may be megabytes) are lent to the comparison, moved
// out and back in. Both Worlds are as they were when it returns.
StateDifference differenceLendingNames(World& a, World& b);
// Whether two components surely differ in nothing a state is compared by:
// false may still be the same (another material object of the same entry).
bool sameComponent(const SampleComponent& a, const SampleComponent& b);
// Two filters with every value equal: one form in the project file (NaN never is).
bool sameFilter(const Filter& a, const Filter& b);

// What a state is compared by, worked out once (the project form of a large
// scene takes a while): its physics by part, its looks, its bodies. The
// names of its parts and sub-components, in their order, stand beside the
// looks, as they are: each may be megabytes, which the project form would
// copy over and over.
struct StateView {
  setup::PartPhysics physics;
  QJsonObject looks;  // with every part's name empty
  std::vector<std::string> names;
  QJsonObject viewLooks;
  std::size_t bodies = 0;
  std::string projections, reconstructions;
};
// The World's names are moved into the view: hand it a copy.
StateView viewOf(World world);
StateDifference differenceBetween(const StateView& a, const StateView& b);

}  // namespace document
