#pragma once
// KISS random state with a cached second normal deviate. One definition for host
// and GPU code: the noise model keeps one per detector pixel in device memory.

#include <cstddef>
#include <cstdint>

#include "HostDevice.h"
#include "KissState.h"

struct RandnKiss {
  uint32_t x = 1;  // the first seven words have the layout of KissState
  uint32_t y = 2;
  uint32_t z = 4;
  uint32_t w = 8;
  uint32_t c = 0;
  uint32_t t = 0;
  uint32_t k = 0;
  bool hasSpare = false;
  float normal = 0.f;
  float spare = 0.f;

  RandnKiss() = default;
  KVR_HD explicit RandnKiss(const KissState& s) : x(s.x), y(s.y), z(s.z), w(s.w), c(s.c), t(s.t), k(s.k) {}

  KVR_HD static RandnKiss fromSeed(uint32_t seed) { return RandnKiss(kissStateFromSeed(seed)); }

  // A state seeded from the system's random device through one MT19937 draw.
  static RandnKiss createRandom();
};

static_assert(sizeof(KissState) == 7 * sizeof(uint32_t), "KissState is seven 32-bit words");
static_assert(offsetof(RandnKiss, k) == offsetof(KissState, k), "RandnKiss begins with a KissState");
