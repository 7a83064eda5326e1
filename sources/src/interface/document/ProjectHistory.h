#pragma once
// The open project's undo history: each state with what was learned of it
// once, when it was made (its set-up's digests, taken off the window's
// thread), and where the user stands.

#include "interface/document/HistoryState.h"
#include "runs/SeriesRecord.h"
#include "world/World.h"

#include <cstdint>
#include <deque>
#include <optional>

namespace document {

struct ProjectHistory {
  // Oldest first.
  std::deque<State> states;
  // The state shown, or the one an edit still within its pause was made on.
  std::int64_t index = 0;
  // An edit within its pause is shown and is no state yet: the first undo
  // records it and steps back to `index`, and it ends every redo.
  bool editPending = false;
};

// The steps of the history that bring back a state: undos (negative) or
// redos (positive), as Ctrl+Z and Ctrl+Y take them from what is shown.
struct HistoryReach {
  std::int64_t steps = 0;
  bool reached() const { return steps != 0; }
  bool undo() const { return steps < 0; }
  std::int64_t count() const { return steps < 0 ? -steps : steps; }
};

// The nearest state of the whole history, before and after the one shown,
// that the series in the projections folder may be reconstructed with (its
// set-up differs from the series' in nothing the reconstruction reads), by
// the digests kept with each state; no step when none is; none while the
// digests of a state nearer than any found are still being taken. Builds
// and digests nothing.
std::optional<HistoryReach> historyReach(const ProjectHistory& history, const runs::SeriesFolder& series);

}  // namespace document
