/*
 * Pins down the random numbers of the engine: exact generator words after one step, known draws,
 * rounding at the top of the range and the first two moments. It then checks how ParticleBuilder
 * seeds one generator state per photon and which arrays it owns on the CPU path. Many comparisons
 * are exact because host and device histories rely on identical bits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "common/core/Device.h"
#include "MCS/global/Kiss.h"
#include "MCS/global/ParticleBuilder.h"

using namespace mcs;

TEST(KissUniform, FirstDrawFromTheDefaultStateUpdatesEveryWord) {
  KissState s;
  const float u = kiss_uniform(s);
  EXPECT_EQ(s.x, 69070u);
  EXPECT_EQ(s.y, 540738u);
  EXPECT_EQ(s.z, 8u);
  EXPECT_EQ(s.w, 20u);
  EXPECT_EQ(s.c, 0u);
  EXPECT_EQ(s.t, 2u);
  EXPECT_EQ(s.k, 20u);
  // The draw is the sum x + y + w = 69070 + 540738 + 20 = 609828 divided by 2^32. Both the sum and
  // the factor are exact in float, so equality can be tested.
  EXPECT_EQ(u, 609828.0f * std::ldexp(1.0f, -32));
}

TEST(KissUniform, KnownSequenceFromTheDefaultState) {
  KissState s;
  kiss_uniform(s);
  EXPECT_NEAR(kiss_uniform(s), 0.1419993f, 1e-7);
  EXPECT_NEAR(kiss_uniform(s), 0.9255686f, 1e-7);
}

// A sum within 128 of 2^32 rounds up to 2^32 in float: the draw is exactly 1.
TEST(KissUniform, SumNearTwoToThe32RoundsToOne) {
  KissState s;
  s.x = 0;  // after the step x = 1
  s.y = 0;  // xorshift of 0 stays 0
  s.z = 0;
  s.w = 0x7FFFFFC0u;  // new w = 2 * w = 2^32 - 128
  s.c = 0;
  const float u = kiss_uniform(s);
  // The sum is 1 + 0 + (2^32 - 128) = 2^32 - 127. Floats just below 2^32 are 256 apart, so this
  // lies past the midpoint and rounds up.
  EXPECT_EQ(s.x + s.y + s.w, 0xFFFFFF81u);
  EXPECT_EQ(u, 1.0f);
}

// A uniform variable has mean 1/2 and mean square 1/3. With 200000 draws the standard errors are
// about 0.0007, so 0.005 leaves a wide margin, and the fixed seed makes the result repeatable.
TEST(KissUniform, DrawsAreUniformOverManySteps) {
  KissState s = kissStateFromSeed(12345);
  const int n = 200000;
  double sum = 0, sumSq = 0;
  for (int i = 0; i < n; ++i) {
    const double u = kiss_uniform(s);
    ASSERT_TRUE(u >= 0.0 && u <= 1.0);
    sum += u;
    sumSq += u * u;
  }
  EXPECT_TRUE(std::abs(sum / n - 0.5) < 0.005);
  EXPECT_TRUE(std::abs(sumSq / n - 1.0 / 3.0) < 0.005);
}

TEST(ParticleBuilder, EachStateComesFromOneMersenneTwisterDraw) {
  // The 10000th output of the standard MT19937 seeded with 5489 is 4123659995.
  ParticleBuilder store(10000, 5489, false);
  const uint32_t r = 4123659995u;
  // The constructor draws once per photon in index order, so the last state holds the 10000th
  // output, with a different low bit forced on in each of four words.
  const KissState& last = store.states[9999];
  EXPECT_EQ(last.x, r | 1u);
  EXPECT_EQ(last.y, r | 2u);
  EXPECT_EQ(last.z, r | 4u);
  EXPECT_EQ(last.w, r | 8u);
  EXPECT_EQ(last.c, 0u);
}

TEST(ParticleBuilder, EqualSeedsGiveEqualStatesAndStatesDependOnIndexOnly) {
  // The negative seed checks the conversion to the generator's unsigned type, and the longer store
  // checks that its size does not alter the earlier states.
  ParticleBuilder a(64, -7, false), b(64, -7, false), longer(128, -7, false), other(64, 8, false);
  int differing = 0;
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(a.states[i].x, b.states[i].x);
    EXPECT_EQ(a.states[i].w, longer.states[i].w);
    differing += a.states[i].x != other.states[i].x;
    // Every seeded state can run: x odd, no stuck zero words.
    EXPECT_EQ(a.states[i].x & 1u, 1u);
    EXPECT_NE(a.states[i].y, 0u);
    EXPECT_NE(a.states[i].z, 0u);
    EXPECT_NE(a.states[i].w, 0u);
  }
  // A few chance matches between the two seeds are tolerated: at least 61 of 64 must differ.
  EXPECT_GT(differing, 60);
}

TEST(ParticleBuilder, CpuStoreHasHostArraysOnly) {
  ParticleBuilder store(3, 1, false);
  EXPECT_EQ(store.nbParticles, 3u);
  EXPECT_EQ(store.seed, 1);
  EXPECT_NE(store.particles, nullptr);
  EXPECT_EQ(store.deviceParticles, nullptr);
  EXPECT_EQ(store.deviceStates, nullptr);
  // The particles have not been filled yet, so these values come from the member defaults of
  // Particle.
  EXPECT_EQ(store.particles[2].lastObject, -1);
  EXPECT_EQ(store.particles[2].lastSurface, -1);
}

// The exception leaves the constructor itself, so no store exists afterwards.
TEST(ParticleBuilder, GpuStoreWithoutDeviceFailsWithTheCudaError) {
  if (kvr::cudaDeviceCount() > 0) GTEST_SKIP() << "a device is present";
  EXPECT_THROW(ParticleBuilder(4, 1, true), std::runtime_error);
}
