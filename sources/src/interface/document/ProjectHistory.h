#pragma once
// The open project's undo history: each state with what was learned of it
// once, when it was made (its set-up's digests, taken off the window's
// thread), and where the user stands.

#include "interface/document/StateDigests.h"
#include "runs/SeriesRecord.h"
#include "world/World.h"

#include <cstdint>
#include <deque>
#include <optional>

namespace document {

struct State {
  World world;
  DigestsFuture digests;
};

struct ProjectHistory {
  // Oldest first.
  std::deque<State> states;
  // The state shown, or the one an edit still within its pause was made on.
  std::int64_t index = 0;
};

// Whether an undo brings back a state the series in the projections folder
// may be reconstructed with (its set-up differs from the series' in nothing
// the reconstruction reads), by the digests kept with each state up to the
// one shown; none while the digests of such a state are still being taken.
// Builds and digests nothing.
std::optional<bool> undoReaches(const ProjectHistory& history, const runs::SeriesFolder& series);

}  // namespace document
