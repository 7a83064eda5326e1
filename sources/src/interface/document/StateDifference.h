#pragma once
// What differs between two states of a project, sorted by what it makes
// stale: undo and redo react to that, as an edit of the same kind would.

#include "world/World.h"

namespace document {

struct StateDifference {
  bool radiographs = false;             // what the images are computed from
  bool scatter = false;                 // the scatter simulation's settings
  bool reconstruction = false;          // the reconstruction's settings, its preprocessing included
  bool reconstructionGeometry = false;  // the reconstructed volume's place and size
  bool preview = false;                 // the preview's angle
  bool look = false;                    // names, colours, opacity, display mode, visibility
  // Something a result is made from differs.
  bool staleResults() const { return radiographs || scatter || reconstruction || reconstructionGeometry; }
};

StateDifference differenceBetween(const World& a, const World& b);

}  // namespace document
