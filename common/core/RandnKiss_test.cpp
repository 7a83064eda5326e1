/*
 * Checks how a seed fills the state words and that the first bytes of a RandnKiss match a
 * KissState.
 */
#include "RandnKiss.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(RandnKiss, DefaultIsTheStateOfSeedZero) {
  RandnKiss r;
  EXPECT_EQ(r.x, 1u);
  EXPECT_EQ(r.y, 2u);
  EXPECT_EQ(r.z, 4u);
  EXPECT_EQ(r.w, 8u);
  EXPECT_EQ(r.c, 0u);
  EXPECT_FALSE(r.hasSpare);
}

TEST(RandnKiss, SeedForcesOneLowBitPerWord) {
  // The seed's low byte is zero, so each forced bit shows alone: 1, 2, 4 and 8.
  const RandnKiss r = RandnKiss::fromSeed(0xABCDEF00u);
  EXPECT_EQ(r.x, 0xABCDEF01u);
  EXPECT_EQ(r.y, 0xABCDEF02u);
  EXPECT_EQ(r.z, 0xABCDEF04u);
  EXPECT_EQ(r.w, 0xABCDEF08u);
  EXPECT_EQ(r.c, 0u);
}

TEST(RandnKiss, CreateRandomSetsTheSeedBits) {
  for (int i = 0; i < 20; ++i) {
    const RandnKiss r = RandnKiss::createRandom();
    EXPECT_EQ(r.x & 1u, 1u);
    EXPECT_EQ(r.y & 2u, 2u);
    EXPECT_EQ(r.z & 4u, 4u);
    EXPECT_EQ(r.w & 8u, 8u);
    EXPECT_EQ(r.c, 0u);
    EXPECT_FALSE(r.hasSpare);
  }
}

TEST(RandnKiss, BeginsWithTheKissStateLayout) {
  KissState s = kissStateFromSeed(77);
  // Non-zero t and k make the comparison notice a word not copied; hasSpare lies beyond the 28
  // bytes compared.
  s.t = 11;
  s.k = 12;
  RandnKiss r(s);
  r.hasSpare = true;
  EXPECT_EQ(std::memcmp(&r, &s, sizeof(KissState)), 0);
  const RandnKiss fresh(s);
  EXPECT_FALSE(fresh.hasSpare);
}
