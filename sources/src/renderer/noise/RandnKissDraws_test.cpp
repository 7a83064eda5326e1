// The generator against an independent big-integer implementation of the same
// KISS recurrence (outputs listed below), and the Box-Muller draws against
// double-precision values of the same formulas.

#include "NoiseTestSupport_test.h"
#include "common/core/RandnKiss.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>

namespace {

struct SequenceCase {
  uint32_t seed;
  std::array<uint32_t, 4> outputs;
};

class KissSequence : public testing::TestWithParam<SequenceCase> {};

TEST_P(KissSequence, MatchesTheReferenceOutputs) {
  RandnKiss r = RandnKiss::fromSeed(GetParam().seed);
  for (uint32_t expected : GetParam().outputs) EXPECT_EQ(r.next(), expected);
}

INSTANTIATE_TEST_SUITE_P(Seeds, KissSequence,
                         testing::Values(SequenceCase{0u, {609828u, 609882153u, 3975286978u, 2443953275u}},
                                         SequenceCase{12345u, {4190128013u, 1392960563u, 3413903715u, 1968372818u}}));

TEST(KissSequence, StateAfterFourStepsMatchesTheReference) {
  RandnKiss r = RandnKiss::fromSeed(12345u);
  for (int i = 0; i < 4; ++i) r.next();
  EXPECT_EQ(r.x, 1580485141u);
  EXPECT_EQ(r.y, 387381484u);
  EXPECT_EQ(r.z, 209885u);
  EXPECT_EQ(r.w, 506193u);
  EXPECT_EQ(r.c, 0u);
}

TEST(KissUniform, IsTheOutputRoundedToFloatTimesTwoToTheMinus32) {
  RandnKiss r = RandnKiss::fromSeed(0xDEADBEEFu);
  const std::array<uint32_t, 4> outputs{3326698984u, 719099361u, 2375110668u, 63786932u};
  for (uint32_t o : outputs) EXPECT_EQ(r.uniform(), std::ldexp(static_cast<float>(o), -32));
}

// An output within 128 of 2^32 rounds up to the float 2^32: the draw is 1.
TEST(KissUniform, OutputNearTwoToThe32GivesOne) {
  RandnKiss r;
  r.x = 0;  // becomes 1
  r.y = 0;  // xorshift of 0 stays 0
  r.z = 0;
  r.w = 0x7FFFFFC0u;  // new add-with-carry word 2^32 - 128
  EXPECT_EQ(r.uniform(), 1.0f);
}

TEST(KissNormal, PairMatchesBoxMullerInDoublePrecision) {
  RandnKiss r = RandnKiss::fromSeed(0xDEADBEEFu);
  const double expected[] = {0.35442901443037467, 0.6207309471664868, 1.0837494427984058, 0.10142470298384058};
  for (double e : expected) {
    const double err = std::abs(r.randn() - e);
    EXPECT_TRUE(err < 2e-6) << e;
  }
}

TEST(KissNormal, SecondValueComesFromTheSpareWithoutAStep) {
  RandnKiss r = RandnKiss::fromSeed(99u);
  RandnKiss twoSteps = r;
  twoSteps.next();
  twoSteps.next();
  const float first = r.randn();
  EXPECT_TRUE(r.hasSpare);
  EXPECT_EQ(r.x, twoSteps.x);
  EXPECT_EQ(r.w, twoSteps.w);
  const float second = r.randn();
  EXPECT_FALSE(r.hasSpare);
  EXPECT_EQ(r.x, twoSteps.x);
  EXPECT_EQ(second, r.spare);
  EXPECT_EQ(first, r.normal);
}

// A state whose next output is 0: the first uniform draw of the pair is 0,
// whose logarithm would make the pair infinite.
TEST(KissNormal, ZeroFirstDrawGivesAFinitePair) {
  RandnKiss r;
  r.x = 0;            // becomes 1
  r.y = 0;            // stays 0
  r.z = 0xFFFFFFFFu;  // new add-with-carry word 2^32 - 1: output 1 + 0 + 2^32 - 1 = 0
  r.w = 0;
  RandnKiss probe = r;
  ASSERT_EQ(probe.next(), 0u);
  const float first = r.randn();
  const float second = r.randn();
  EXPECT_TRUE(std::isfinite(first)) << first;
  EXPECT_TRUE(std::isfinite(second)) << second;
  // The smallest non-zero draw, 2^-32: radius sqrt(64 ln 2).
  EXPECT_TRUE(std::abs(std::hypot(first, second) - std::sqrt(64.0 * std::log(2.0))) < 1e-4)
      << first << " " << second;
}

TEST(KissNormal, DrawsHaveZeroMeanAndUnitVariance) {
  RandnKiss r = RandnKiss::fromSeed(2024u);
  const auto m = noise::test::momentsOf(200000, [&] { return r.randn(); });
  EXPECT_TRUE(std::abs(m.mean) < 0.012) << m.mean;  // 5 standard errors
  EXPECT_TRUE(std::abs(m.variance - 1.0) < 0.016) << m.variance;
}

}  // namespace
