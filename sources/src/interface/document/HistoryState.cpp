#include "interface/document/HistoryState.h"

#include "interface/document/StateDifference.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace document {

namespace {

using Text = std::shared_ptr<const std::string>;

// The text held by `candidate` when it is the same, else a text of its own.
Text sharedText(std::string text, const Text& candidate) {
  if (candidate && *candidate == text) return candidate;
  return std::make_shared<const std::string>(std::move(text));
}

// A sub-component's name as the state edited from held it: at the same
// place, or at another (one before it was removed); compared by size first,
// so that names of megabytes are read through only when they may be alike.
Text earlierSubName(const State::HeldPart* before, const std::string& name, std::size_t place) {
  if (!before) return nullptr;
  const auto& names = before->subNames;
  if (place < names.size() && *names[place] == name) return names[place];
  const auto same = std::find_if(names.begin(), names.end(), [&](const Text& t) { return t->size() == name.size() && *t == name; });
  return same == names.end() ? nullptr : *same;
}

// The part, its names taken out, shared with `before` (the same part in the
// state edited from) wherever they are alike.
State::HeldPart held(SampleComponent part, const State::HeldPart* before) {
  State::HeldPart h;
  h.name = sharedText(std::move(part.name), before ? before->name : nullptr);
  part.name.clear();
  h.subNames.reserve(part.sampleSubComponents.size());
  for (std::size_t i = 0; i < part.sampleSubComponents.size(); ++i) {
    std::string& name = part.sampleSubComponents[i].name;
    const Text earlier = earlierSubName(before, name, i);
    h.subNames.push_back(sharedText(std::move(name), earlier));
    name.clear();
  }
  // Both without their names: sameComponent compares what else they hold.
  h.part = before && sameComponent(*before->part, part) ? before->part
                                                         : std::make_shared<const SampleComponent>(std::move(part));
  return h;
}

bool sameFilters(const std::vector<Filter>& a, const std::vector<Filter>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameFilter);
}

}  // namespace

State::State(World world, DigestsFuture digests, const State* editedFrom) : digests(std::move(digests)) {
  if (editedFrom && sameFilters(*editedFrom->filters_, world.filters))
    filters_ = editedFrom->filters_;
  else
    filters_ = std::make_shared<const std::vector<Filter>>(std::move(world.filters));
  world.filters.clear();
  // A part is found by its place, or by its uuid where parts were added,
  // removed or moved before it.
  std::unordered_map<std::uint64_t, const HeldPart*> byUuid;
  if (editedFrom)
    for (const HeldPart& p : editedFrom->parts_) byUuid.emplace(p.part->objectSample.uuid, &p);
  std::vector<SampleComponent>& parts = world.sampleComponents;
  parts_.reserve(parts.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::uint64_t uuid = parts[i].objectSample.uuid;
    const HeldPart* before = nullptr;
    if (editedFrom && i < editedFrom->parts_.size() && editedFrom->parts_[i].part->objectSample.uuid == uuid) {
      before = &editedFrom->parts_[i];
    } else if (const auto found = byUuid.find(uuid); found != byUuid.end()) {
      before = found->second;
    }
    parts_.push_back(held(std::move(parts[i]), before));
  }
  parts.clear();
  values = std::move(world);
}

World State::world() const {
  World whole = values;
  whole.filters = *filters_;
  whole.sampleComponents.reserve(parts_.size());
  for (const HeldPart& h : parts_) {
    SampleComponent part = *h.part;
    part.name = *h.name;
    for (std::size_t i = 0; i < part.sampleSubComponents.size(); ++i) part.sampleSubComponents[i].name = *h.subNames[i];
    whole.sampleComponents.push_back(std::move(part));
  }
  return whole;
}

}  // namespace document
