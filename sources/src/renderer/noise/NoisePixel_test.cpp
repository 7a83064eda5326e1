// The per-pixel functions on the host; the GPU kernels run the same code.

#include "NoisePixel.h"
#include "NoiseTestSupport_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace {

using noise::SensorModel;

bool sameState(const RandnKiss& a, const RandnKiss& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w && a.c == b.c && a.hasSpare == b.hasSpare;
}

// Means that give no photon: below the threshold, negative, or not a number
// at all (an upstream fault that must not hang the rejection loop).
class NoPhotonMean : public testing::TestWithParam<float> {};

TEST_P(NoPhotonMean, GivesExactlyZeroWithoutDrawing) {
  RandnKiss rng = RandnKiss::fromSeed(7u);
  const RandnKiss before = rng;
  EXPECT_EQ(noise::noisyElectrons(GetParam(), 1.0f, 3.0f, rng), 0.0f);
  EXPECT_TRUE(sameState(rng, before));
}

INSTANTIATE_TEST_SUITE_P(Means, NoPhotonMean,
                         testing::Values(0.0f, 9.9e-7f, -5.0f, std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity()));

TEST(NoisyElectrons, FollowThePoissonMeanAndVarianceScaledByTheEfficiency) {
  RandnKiss rng = RandnKiss::fromSeed(11u);
  const float flux = 50.0f, efficiency = 3.0f;
  const int n = 100000;
  const auto m = noise::test::momentsOf(n, [&] { return noise::noisyElectrons(1.0f, flux, efficiency, rng); });
  const double expectedVariance = flux * efficiency * efficiency;
  EXPECT_TRUE(std::abs(m.mean - flux * efficiency) < 5.0 * std::sqrt(expectedVariance / n)) << m.mean;
  EXPECT_TRUE(std::abs(m.variance / expectedVariance - 1.0) < 0.025) << m.variance;
}

TEST(NoisyElectrons, SmallMeansAreRedrawnUntilPositive) {
  RandnKiss rng = RandnKiss::fromSeed(5u);
  for (int i = 0; i < 10000; ++i) ASSERT_GE(noise::noisyElectrons(2e-6f, 1.0f, 1.0f, rng), noise::acceptanceFloor);
}

// Without dark current and readout noise a pixel of at most 1e-6 electrons
// (zero, negative) keeps its value; a non-finite one counts as none.
struct QuietPixel {
  float electrons;
  float expected;  // with gain 2 and offset 10
};

class QuietSensorPixel : public testing::TestWithParam<QuietPixel> {};

TEST_P(QuietSensorPixel, IsGainTimesElectronsPlusOffsetWithoutDrawing) {
  SensorModel m;
  m.countsPerElectron = 2.0f;
  m.darkOffset = 10.0f;
  RandnKiss rng = RandnKiss::fromSeed(3u);
  const RandnKiss before = rng;
  EXPECT_EQ(noise::sensorCounts(GetParam().electrons, m, rng), GetParam().expected);
  EXPECT_TRUE(sameState(rng, before));
}

INSTANTIATE_TEST_SUITE_P(Electrons, QuietSensorPixel,
                         testing::Values(QuietPixel{0.0f, 10.0f}, QuietPixel{1e-6f, 10.000002f},
                                         QuietPixel{-3.0f, 4.0f},
                                         QuietPixel{std::numeric_limits<float>::quiet_NaN(), 10.0f},
                                         QuietPixel{std::numeric_limits<float>::infinity(), 10.0f}));

TEST(SensorPixel, ZeroElectronsGiveTheOffsetOverTheDivisorWholeOnTheHostOnly) {
  SensorModel m;
  m.darkOffset = 92.28f;
  m.divisor = 2.0f;
  RandnKiss rng;
  EXPECT_EQ(noise::sensorPixel(0.0f, m, rng, false), 92.28f / 2.0f);
  EXPECT_EQ(noise::sensorPixel(0.0f, m, rng, true), 46.0f);
}

TEST(SensorPixel, LargeReadoutNoiseGoesBelowTheOffsetAndBelowZero) {
  SensorModel m;
  m.darkOffset = 100.0f;
  m.readoutDeviation = 1000.0f;
  RandnKiss rng = RandnKiss::fromSeed(17u);
  float lowest = 1e30f;
  for (int i = 0; i < 1000; ++i) lowest = std::min(lowest, noise::sensorPixel(0.0f, m, rng, true));
  EXPECT_LT(lowest, 0.0f);
}

TEST(SensorPixel, DarkCurrentAddsPoissonElectrons) {
  SensorModel m;
  m.darkCurrent = 400.0f;
  m.countsPerElectron = 0.5f;
  RandnKiss rng = RandnKiss::fromSeed(23u);
  const auto counts = noise::test::momentsOf(50000, [&] { return noise::sensorPixel(0.0f, m, rng, false); });
  EXPECT_TRUE(std::abs(counts.mean - 200.0) < 0.5) << counts.mean;                 // 5 standard errors
  EXPECT_TRUE(std::abs(counts.variance / 100.0 - 1.0) < 0.04) << counts.variance;  // 0.25 * 400
}

struct Truncation {
  float value;
  float expected;
};

class WholeCounts : public testing::TestWithParam<Truncation> {};

TEST_P(WholeCounts, TruncateTowardZeroAndKeepValuesBeyondTheIntegerRange) {
  const float v = noise::wholeCounts(GetParam().value);
  EXPECT_TRUE(v == GetParam().expected || (std::isnan(v) && std::isnan(GetParam().expected))) << v;
}

INSTANTIATE_TEST_SUITE_P(Values, WholeCounts,
                         testing::Values(Truncation{1234.9f, 1234.0f}, Truncation{-2.7f, -2.0f},
                                         Truncation{0.99f, 0.0f}, Truncation{3e9f, 3e9f}, Truncation{-3e9f, -3e9f},
                                         Truncation{2147483648.0f, 2147483648.0f},
                                         Truncation{std::numeric_limits<float>::infinity(),
                                                    std::numeric_limits<float>::infinity()},
                                         Truncation{std::numeric_limits<float>::quiet_NaN(),
                                                    std::numeric_limits<float>::quiet_NaN()}));

TEST(Saturation, ClipsOnlyFromAbove) {
  EXPECT_EQ(noise::saturated(4095.5f, 4095.0f), 4095.0f);
  EXPECT_EQ(noise::saturated(4095.0f, 4095.0f), 4095.0f);
  EXPECT_EQ(noise::saturated(-1e6f, 4095.0f), -1e6f);
}

TEST(PixelSeed, NeighbouringPixelsGetDistinctSeeds) {
  std::set<uint32_t> seeds;
  for (uint32_t i = 0; i < 4096; ++i) seeds.insert(noise::pixelSeed(i, 12345u));
  EXPECT_EQ(seeds.size(), 4096u);
  EXPECT_NE(noise::pixelSeed(0u, 1u), noise::pixelSeed(0u, 2u));
}

}  // namespace
