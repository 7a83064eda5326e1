/*
 * Numbers the kinds of matter in one walk over the World, looking up each object's material
 * address and density in a map. The result points into the World, which must outlive it.
 */
#include "Matters.h"

#include "world/World.h"

#include <cmath>
#include <map>
#include <utility>

Matters mattersOf(const World& world) {
  Matters matters;
  std::map<std::pair<const void*, double>, std::size_t> known;
  const auto add = [&](const ObjectSample& object) {
    const double density = object.getDensity();
    const auto key = std::make_pair(static_cast<const void*>(object.getMaterial().get()), density);
    // NaN would break the map's ordering, so such an object skips the map and opens a matter of
    // its own.
    const bool comparable = !std::isnan(density);
    const auto found = comparable ? known.find(key) : known.end();
    if (found != known.end()) {
      matters.of.push_back(found->second);
      return;
    }
    matters.of.push_back(matters.sample.size());
    if (comparable) known.emplace(key, matters.sample.size());
    matters.sample.push_back(&object);
  };
  for (const SampleComponent& component : world.sampleComponents) {
    add(component.objectSample);
    for (const SampleSubComponent& sub : component.sampleSubComponents) add(sub.objectSample);
  }
  return matters;
}
