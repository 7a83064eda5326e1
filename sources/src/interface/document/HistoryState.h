#pragma once
// One state of the open project's undo history. What the edits between it
// and the state it was edited from left as it was (a part, the name of a
// part or of a sub-component, each of which may be megabytes, the list of
// filters) it holds through the same pointers as that state: a state costs
// what its edit changed, not the scene, however long the history.

#include "interface/document/StateDigests.h"
#include "world/World.h"

#include <memory>
#include <string>
#include <vector>

namespace document {

class State {
public:
  // What the state holds of one part: the part without its names, and the names.
  struct HeldPart {
    std::shared_ptr<const SampleComponent> part;
    std::shared_ptr<const std::string> name;
    std::vector<std::shared_ptr<const std::string>> subNames;
  };

  // `editedFrom`: the state `world` was edited from, whose parts, names and
  // filters the new state shares where they are alike.
  State(World world, DigestsFuture digests, const State* editedFrom = nullptr);

  // The state as a whole: its values with its parts and filters copied in.
  World world() const;

  // The state's values, without its parts and filters (world() puts them in).
  World values;
  DigestsFuture digests;

  const std::vector<HeldPart>& parts() const { return parts_; }
  const std::shared_ptr<const std::vector<Filter>>& filters() const { return filters_; }

private:
  std::vector<HeldPart> parts_;
  std::shared_ptr<const std::vector<Filter>> filters_;
};

}  // namespace document
