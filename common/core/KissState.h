#pragma once
// Per-particle KISS random state of the Monte Carlo engine. RandnKiss begins
// with exactly these seven words, so the two share one layout.

#include <cstdint>

#include "HostDevice.h"

// A default state is the state of seed 0 (1, 2, 4, 8, carry 0), never all zeros,
// which would make the xorshift and add-with-carry words stick at zero.
struct KissState {
  uint32_t x = 1;  // congruential word
  uint32_t y = 2;  // xorshift word
  uint32_t z = 4;  // add-with-carry words
  uint32_t w = 8;
  uint32_t c = 0;  // carry
  uint32_t t = 0;  // scratch: carry sum of the last step
  uint32_t k = 0;  // scratch: new add-with-carry word of the last step
};

// The state of a 32-bit seed: every word the seed with one of its lowest four
// bits forced to 1, so none of them is zero; carry 0.
KVR_HD_INLINE KissState kissStateFromSeed(uint32_t s) {
  KissState st;
  st.x = s | 1u;
  st.y = s | 2u;
  st.z = s | 4u;
  st.w = s | 8u;
  st.c = 0u;
  st.t = 0u;
  st.k = 0u;
  return st;
}

// One step of Marsaglia's KISS on any state with the seven KissState words:
// congruential, xorshift and add-with-carry parts, summed. The output is
// x + y + the new add-with-carry word.
template <class State>
KVR_HD_INLINE uint32_t kissNext(State& s) {
  s.x = 69069u * s.x + 1u;
  s.y ^= s.y << 13;
  s.y ^= s.y >> 17;
  s.y ^= s.y << 5;
  s.t = (s.z >> 2) + (s.w >> 3) + (s.c >> 2);
  s.k = s.z + 2u * s.w + s.c;
  s.z = s.w;
  s.w = s.k;
  s.c = s.t >> 30;
  return s.x + s.y + s.k;
}
