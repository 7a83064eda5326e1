#include "interface/worldWidget/ComponentNames.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "world/sample/SampleComponent.h"

namespace {

// Counted in signed arithmetic from -1: the name parsers hand "-5" back as
// 2^64 - 5, which is -5 here and so leaves the next number at 0 instead of
// wrapping to a 20-digit one. The largest signed value takes no part, so the
// next number always fits.
class NextNumber {
public:
  void take(uint64_t parsed) {
    if (parsed == noNameNumber) return;
    const auto value = static_cast<int64_t>(parsed);
    if (value < std::numeric_limits<int64_t>::max()) highest_ = std::max(highest_, value);
  }
  uint64_t next() const { return static_cast<uint64_t>(highest_ + 1); }

private:
  int64_t highest_ = -1;
};

}  // namespace

std::string nextComponentName(const std::vector<SampleComponent>& components) {
  NextNumber number;
  for (const SampleComponent& component : components) number.take(componentNumberFromName(component.name));
  return defaultComponentName(number.next());
}

std::string nextSubComponentName(const SampleComponent& component) {
  NextNumber number;
  for (const SampleSubComponent& part : component.sampleSubComponents)
    number.take(subComponentNumberFromName(part.name, component.name));
  return defaultSubComponentName(component.name, number.next());
}
