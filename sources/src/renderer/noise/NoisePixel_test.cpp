// The per-pixel functions on the host; the GPU kernels run the same code.

#include "NoisePixel.h"
#include "NoiseTestSupport_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <vector>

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

// Every count of the model, X-ray photons, electrons and dark electrons, is
// a Poisson draw: the sample mean and variance of each, at means on both sides
// of the exact-draw limit, match the mean within a few standard errors.
enum class Count { Photons, Electrons, DarkElectrons };

struct PoissonCase {
  Count count;
  float mean;
};

void PrintTo(const PoissonCase& c, std::ostream* os) {
  const char* names[] = {"photons", "electrons", "dark electrons"};
  *os << names[static_cast<int>(c.count)] << " of mean " << c.mean;
}

class PoissonCounts : public testing::TestWithParam<PoissonCase> {};

TEST_P(PoissonCounts, HaveTheMeanAsMeanAndVariance) {
  const double mu = GetParam().mean;
  RandnKiss rng = RandnKiss::fromSeed(29u);
  SensorModel camera;  // gain 1, no offset, no readout: the count itself
  std::function<double()> draw;
  switch (GetParam().count) {
    case Count::Photons:
      draw = [&] { return noise::noisyElectrons(1.0f, GetParam().mean, 1.0f, rng); };
      break;
    case Count::Electrons:
      draw = [&] { return noise::sensorCounts(GetParam().mean, camera, rng); };
      break;
    case Count::DarkElectrons:
      camera.darkCurrent = GetParam().mean;
      draw = [&] { return noise::sensorCounts(0.0f, camera, rng); };
      break;
  }
  const int n = 400000;
  const auto m = noise::test::momentsOf(n, draw);
  // Standard errors of a Poisson sample: sqrt(mu / n) for the mean and
  // sqrt((mu + 2 mu^2) / n) for the variance (fourth central moment mu + 3 mu^2).
  EXPECT_TRUE(std::abs(m.mean - mu) < 5.0 * std::sqrt(mu / n)) << m.mean;
  EXPECT_TRUE(std::abs(m.variance - mu) < 5.0 * std::sqrt((mu + 2.0 * mu * mu) / n)) << m.variance;
}

std::vector<PoissonCase> poissonCases() {
  std::vector<PoissonCase> cases;
  for (Count c : {Count::Photons, Count::Electrons, Count::DarkElectrons})
    for (float mean : {0.05f, 0.5f, 1.0f, 5.0f, 30.0f, 100.0f, 1e4f}) cases.push_back({c, mean});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Means, PoissonCounts, testing::ValuesIn(poissonCases()));

// Below the normal law's limit the draw is the Poisson law itself, not only its
// moments: whole counts whose frequencies are the law's probabilities, by
// inversion and by rejection alike.
TEST(PoissonCount, ExactDrawsFollowThePoissonProbabilities) {
  RandnKiss rng = RandnKiss::fromSeed(31u);
  const int n = 200000;
  for (double mu : {0.3, 4.0, 9.9, 10.0, 17.0, 29.9}) {
    std::vector<int> histogram(static_cast<size_t>(2 * mu + 64), 0);
    for (int i = 0; i < n; ++i) {
      const float k = noise::poissonCount(static_cast<float>(mu), rng);
      ASSERT_EQ(k, std::floor(k));
      ASSERT_GE(k, 0.0f);
      ++histogram[std::min(histogram.size() - 1, static_cast<size_t>(k))];
    }
    for (int k = 0; k + 1 < static_cast<int>(histogram.size()); ++k) {
      const double expected = n * std::exp(-mu + k * std::log(mu) - std::lgamma(k + 1.0));
      EXPECT_TRUE(std::abs(histogram[k] - expected) < 5.0 * std::sqrt(expected) + 1.0)
          << "mean " << mu << ", count " << k << ": " << histogram[k] << " vs " << expected;
    }
  }
}

// A generator whose next output is `value`: KISS adds its add-with-carry word,
// which grows with z one for one, to the other two words.
RandnKiss stateWhoseNextOutputIs(std::uint32_t value) {
  RandnKiss s = RandnKiss::fromSeed(41u);
  RandnKiss probe = s;
  s.z += value - probe.next();
  return s;
}

// The smallest count whose exact Poisson cumulative probability reaches u.
int exactPoissonQuantile(double mean, long double u) {
  long double p = std::exp(-static_cast<long double>(mean)), cumulative = p;
  int k = 0;
  while (cumulative < u) {
    ++k;
    p *= mean / k;
    cumulative += p;
  }
  return k;
}

// The largest uniform draws sit within 2^-33 of 1, closer than the single
// precision exponential that starts the inversion lets its cumulative sum come
// to 1. Such a draw is still a count of the law's far tail, never the bound of
// the search: at a mean of 0.5 that bound would put 200 photons into a pixel,
// the bright spot of a blurred image.
TEST(PoissonCount, TheLargestUniformDrawGivesACountOfTheLawsTail) {
  const long double largestDraw = (4294967295.0L + 0.5L) / 4294967296.0L;
  for (float mean : {0.5f, 1.0f, 2.0f, 3.0f, 4.5f, 6.0f, 7.5f, 9.5f}) {
    RandnKiss rng = stateWhoseNextOutputIs(0xffffffffu);
    RandnKiss probe = rng;
    ASSERT_EQ(probe.next(), 0xffffffffu);
    const float k = noise::poissonCount(mean, rng);
    EXPECT_GE(k, 0.0f);
    EXPECT_LE(k, static_cast<float>(exactPoissonQuantile(mean, largestDraw))) << "mean " << mean;
  }
}

TEST(PoissonCount, OneSeedGivesOneSequence) {
  RandnKiss a = RandnKiss::fromSeed(37u), b = RandnKiss::fromSeed(37u);
  for (float mean : {0.2f, 3.0f, 12.0f, 400.0f, 5000.0f})
    for (int i = 0; i < 100; ++i) ASSERT_EQ(noise::poissonCount(mean, a), noise::poissonCount(mean, b));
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

struct Rounding {
  float value;
  float expected;
};

class WholeCounts : public testing::TestWithParam<Rounding> {};

TEST_P(WholeCounts, RoundToNearestAndKeepValuesBeyondTheIntegerRange) {
  const float v = noise::wholeCounts(GetParam().value);
  EXPECT_TRUE(v == GetParam().expected || (std::isnan(v) && std::isnan(GetParam().expected))) << v;
}

INSTANTIATE_TEST_SUITE_P(Values, WholeCounts,
                         testing::Values(Rounding{1234.9f, 1235.0f}, Rounding{1234.4f, 1234.0f},
                                         Rounding{-2.7f, -3.0f}, Rounding{0.99f, 1.0f}, Rounding{2.5f, 2.0f},
                                         Rounding{3.5f, 4.0f}, Rounding{3e9f, 3e9f}, Rounding{-3e9f, -3e9f},
                                         Rounding{2147483648.0f, 2147483648.0f},
                                         Rounding{std::numeric_limits<float>::infinity(),
                                                  std::numeric_limits<float>::infinity()},
                                         Rounding{std::numeric_limits<float>::quiet_NaN(),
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
