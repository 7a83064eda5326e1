#pragma once
// The engine's only source of randomness, identical on the host and in the
// kernels: the same seed gives every photon the same history on either path.

#include "common/core/HostDevice.h"
#include "common/core/KissState.h"

namespace mcs {

// One uniform draw in [0, 1] (Marsaglia's KISS: congruential + xorshift +
// add-with-carry). The sum is rounded to the nearest float before scaling by
// 2^-32, so a sum within 128 of 2^32 yields exactly 1.
KVR_HD_INLINE float kiss_uniform(KissState& s) {
  const uint32_t sum = kissNext(s);
  return static_cast<float>(sum) * 2.3283064365386963e-10f;  // 2^-32, exact in float
}

}  // namespace mcs
