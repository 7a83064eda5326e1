#pragma once
// The engine's only source of randomness, identical on the host and in the
// kernels: the same seed gives every photon the same history on either path.

#include "HostDevice.h"
#include "KissState.h"

namespace mcs {

// One uniform draw in [0, 1] (Marsaglia's KISS: congruential + xorshift +
// add-with-carry). The sum is rounded to the nearest float before scaling by
// 2^-32, so a sum within 128 of 2^32 yields exactly 1.
KVR_HD_INLINE float kiss_uniform(KissState& s) {
  s.x = 69069u * s.x + 1u;
  s.y ^= s.y << 13;
  s.y ^= s.y >> 17;
  s.y ^= s.y << 5;
  s.t = (s.z >> 2) + (s.w >> 3) + (s.c >> 2);
  s.k = s.z + 2u * s.w + s.c;
  s.z = s.w;
  s.w = s.k;
  s.c = s.t >> 30;
  const uint32_t sum = s.x + s.y + s.w;
  return static_cast<float>(sum) * 2.3283064365386963e-10f;  // 2^-32, exact in float
}

}  // namespace mcs
