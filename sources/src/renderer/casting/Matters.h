#pragma once
// The kinds of matter of a sample: objects of one material (the same shared
// record) and one density attenuate and shift the wave alike at every
// energy. A projection needs no more of them than the sum of their path
// lengths: the transmission exp(-mu t1) exp(-mu t2) of two such objects is
// exp(-mu (t1 + t2)). A screen per kind of matter then stands for thousands
// of parts, where a screen per part would hold a detector of floats each.

#include <cstddef>
#include <vector>

class ObjectSample;
class World;

struct Matters {
  // The matter of each object, in World order (component, its
  // sub-components, next component...).
  std::vector<std::size_t> of;
  // For each matter, its first object: what its optics are read from.
  std::vector<const ObjectSample*> sample;
  std::size_t count() const { return sample.size(); }
};

// Objects of equal material and density share a matter; a density that is
// not a number shares none.
Matters mattersOf(const World& world);
