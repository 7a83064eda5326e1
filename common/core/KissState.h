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
