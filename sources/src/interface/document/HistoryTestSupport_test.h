#pragma once
// An undo history made by a test: its states' digests are taken at once, on
// the test's thread, as the document takes them off the window's.

#include "interface/document/ProjectHistory.h"
#include "world/SetUpLooks.h"

#include <future>
#include <vector>

namespace document::test {

// The states in their order, the last one shown.
inline ProjectHistory historyOf(const std::vector<World>& worlds) {
  ProjectHistory history;
  for (const World& world : worlds) {
    std::promise<setup::SetUpDigests> digests;
    digests.set_value(setup::digestsOf(world));
    history.states.push_back({world, digests.get_future().share()});
  }
  history.index = std::int64_t(history.states.size()) - 1;
  return history;
}

}  // namespace document::test
