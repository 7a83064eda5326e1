#pragma once
// A World holding one body, "sphere", with one hole, "hole": the smallest
// sample on which names, looks and poses of both levels can be changed.

#include "world/World.h"

namespace world::test {

inline World oneBodyWithAHole() {
  World w;
  SampleComponent c;
  c.name = "sphere";
  SampleSubComponent hole;
  hole.name = "hole";
  c.sampleSubComponents.push_back(hole);
  w.sampleComponents.push_back(c);
  return w;
}

}  // namespace world::test
