#pragma once
// KISS random state with a cached second normal deviate. One definition for host
// and GPU code: the noise model keeps one per detector pixel in device memory.

#include <cmath>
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

  KVR_HD_INLINE uint32_t next() { return kissNext(*this); }

  // In [0, 1]: the output rounds to the nearest float before the scaling by
  // 2^-32, so an output within 128 of 2^32 gives exactly 1.
  KVR_HD_INLINE float uniform() { return static_cast<float>(next()) * 2.3283064e-10f; }

  // Standard normal deviate by Box-Muller: each pair costs two steps, the
  // second value waits in spare for the next call. A first draw of exactly 0
  // (one output in 2^32, so a few times in a long run of large images) would
  // make both values infinite; one infinite pixel becomes a NaN image after
  // the detector blur. It counts as the smallest non-zero draw instead.
  KVR_HD_INLINE float randn() {
    if (hasSpare) {
      hasSpare = false;
      return spare;
    }
    hasSpare = true;
    const float u1 = uniform();
    const float u2 = uniform();
    const float r = sqrtf(logf(u1 > 0.0f ? u1 : 2.3283064e-10f) * -2.0f);
    const float a = u2 * 6.2831855f;
    normal = cosf(a) * r;
    spare = sinf(a) * r;
    return normal;
  }
};

static_assert(sizeof(KissState) == 7 * sizeof(uint32_t), "KissState is seven 32-bit words");
static_assert(offsetof(RandnKiss, k) == offsetof(KissState, k), "RandnKiss begins with a KissState");
