// Noise::init from explicit settings: the per-band vectors, the camera model
// and the figures the programs report.

#include "Noise.h"
#include "NoiseTestSupport_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace noise::test;

// Checks that Noise::init turns band spectra and camera settings into consistent per-band vectors,
// camera values and noise figures. Expected values come from the shared two-band fixture and its
// independent variance formula, worked out by hand or in double precision. The parameterised cases
// repeat the checks for one frame, summed frames and averaged frames, since averaging rescales
// nearly every figure. The near helper scales its tolerance by its second argument, so the
// expected value goes there; a NaN result fails.
bool near(double a, double b, double relative) { return std::abs(a - b) <= relative * std::abs(b); }

TEST(NoiseInit, TakesEachBandsFluxAndEfficiency) {
  Noise n;
  n.init(camera(1, false), false, twoBands());
  EXPECT_EQ(n.componentCount, 2);
  EXPECT_EQ(n.componentFlux, (std::vector<float>{400.0f, 900.0f}));
  EXPECT_EQ(n.componentEfficiency, (std::vector<float>{3.0f, 1.5f}));
}

TEST(NoiseInit, WithoutBandsKeepsTheVectorsAndReportsOnlyDarkAndReadoutNoise) {
  Noise n;
  n.init(camera(1, false), false, twoBands());
  n.init(camera(1, false), false, {});
  EXPECT_EQ(n.componentCount, 0);
  // The vectors keep their two old entries although no band is active, so componentCount, not the
  // vector size, says how many are valid.
  EXPECT_EQ(n.componentFlux.size(), 2u);
  EXPECT_EQ(n.counts, 0.0f);
  EXPECT_EQ(n.electronNoise, 0.0f);
  // Dark electrons: 40 per second x 0.5 s = 20; readout variance: 12^2 = 144. The deviation is 0.5
  // x sqrt(164), about 6.40 counts.
  EXPECT_TRUE(near(n.countsNoise, gain * std::sqrt(20.0 + 144.0), 1e-6)) << n.countsNoise;
}

class NoiseFigures : public testing::TestWithParam<Acquisition> {};

TEST_P(NoiseFigures, CameraValuesCoverAllFramesAndSaturationFollowsTheDeliveredImage) {
  const NoiseSettings s = camera(GetParam().accumulation, GetParam().average);
  Noise n;
  n.init(s, false, twoBands());
  const float frames = float(s.accumulation);
  EXPECT_EQ(n.darkOffset, 100.0f * frames);
  EXPECT_EQ(n.darkCurrent, 20.0f * frames);
  // Four summed frames saturate at 4 x 65535 = 262140; averaging brings the limit back to 65535.
  EXPECT_EQ(n.maxCount, s.averageAccumulation ? 65535.0f : 65535.0f * frames);
  EXPECT_EQ(n.sensorModel().divisor, s.averageAccumulation ? frames : 1.0f);
}

TEST_P(NoiseFigures, CountsNoiseIsTheStandardDeviationOfTheDeliveredImage) {
  const NoiseSettings s = camera(GetParam().accumulation, GetParam().average);
  Noise n;
  n.init(s, false, twoBands());
  EXPECT_TRUE(near(n.countsNoise, std::sqrt(expectedCountsVariance(twoBands(), s)), 1e-6)) << n.countsNoise;
}

TEST_P(NoiseFigures, SumsDescribeOneDeliveredImage) {
  const NoiseSettings s = camera(GetParam().accumulation, GetParam().average);
  Noise n;
  n.init(s, false, twoBands());
  const double frames = s.averageAccumulation ? s.accumulation : 1.0;
  EXPECT_TRUE(near(n.counts, (1200.0 + 1350.0) * gain / frames, 1e-6));
  EXPECT_TRUE(near(n.detectedFlux, 1300.0 / frames, 1e-6));
  EXPECT_TRUE(near(n.rawFlux, 5200.0 / frames, 1e-6));
  // The deviation of the whole sum is divided by the frames: for four averaged frames sqrt(1300) /
  // 4 is about 9.0, not sqrt(1300 / 4), about 18.0.
  EXPECT_TRUE(near(n.detectedFluxNoise, std::sqrt(1300.0) / frames, 1e-6));
  EXPECT_TRUE(near(n.rawFluxNoise, std::sqrt(5200.0) / frames, 1e-6));
  // Relative noise of an averaged image equals that of the frame sum.
  const double sumNoise = std::sqrt(expectedCountsVariance(twoBands(), camera(s.accumulation, false)));
  // 1275 is the bands' 2550 electrons times the gain of 0.5, without offset or dark counts.
  EXPECT_TRUE(near(n.noisePercent(), 100.0 * sumNoise / 1275.0, 1e-5)) << n.noisePercent();
}

INSTANTIATE_TEST_SUITE_P(Frames, NoiseFigures,
                         testing::Values(Acquisition{1, false}, Acquisition{4, false}, Acquisition{4, true}));

TEST(NoiseInit, ElectronNoiseCarriesThePsfReduction) {
  // A frequency filter of 1 at DC and 0 elsewhere spreads a pixel over all
  // 961 pixels: the PSF is 1/961 everywhere and the sum of squares 1/961.
  NoiseSettings s = camera(1, false);
  s.psfFilter.assign(31 * 31, 0.0f);
  s.psfFilter[0] = 1.0f;
  Noise n;
  n.init(s, false, twoBands());
  EXPECT_TRUE(near(n.psfNoiseReduction, 1.0 / 961.0, 1e-5)) << n.psfNoiseReduction;
  // Blur reduces only the photon term, 5625 / 961 or about 5.85; the electrons' own Poisson
  // variance, 2550, stays whole.
  const double photonPart = (400.0 * 9.0 + 900.0 * 2.25) / 961.0;
  EXPECT_TRUE(near(n.electronNoise, std::sqrt(photonPart + 1200.0 + 1350.0), 1e-5)) << n.electronNoise;
}

// Parseval: for a real, symmetric filter K the PSF is real and the sum of its
// squares is sum(K^2) / 961.
TEST(PsfNoiseReduction, EqualsTheFilterEnergyOverItsSize) {
  std::vector<float> k(31 * 31);
  double energy = 0.0;
  for (int j = 0; j < 31; ++j)
    for (int i = 0; i < 31; ++i) {
      // Indices 16 to 30 stand for frequencies -15 to -1, which gives the symmetry that keeps the
      // PSF real.
      const double fi = i <= 15 ? i : i - 31, fj = j <= 15 ? j : j - 31;
      k[i + 31 * j] = float(std::exp(-(fi * fi + fj * fj) / 50.0));
      energy += double(k[i + 31 * j]) * k[i + 31 * j];
    }
  EXPECT_TRUE(near(psfNoiseReductionOf(k), energy / 961.0, 1e-5));
  // An empty filter means no blur, hence exactly 1.
  EXPECT_EQ(psfNoiseReductionOf({}), 1.0f);
  EXPECT_TRUE(near(psfNoiseReductionOf(std::vector<float>(961, 1.0f)), 1.0, 1e-5));
}

TEST(NoiseInit, RefusesBadSettingsBeforeChangingAnything) {
  Noise n;
  n.init(camera(1, false), false, twoBands());
  NoiseSettings bad = camera(0, false);
  EXPECT_THROW(n.init(bad, false, {}), std::invalid_argument);
  bad = camera(1, false);
  bad.readoutDeviation = std::nan("");
  EXPECT_THROW(n.init(bad, false, {}), std::invalid_argument);
  bad = camera(1, false);
  bad.psfFilter.assign(30, 1.0f);
  EXPECT_THROW(n.init(bad, false, {}), std::invalid_argument);
  // The refused calls passed no bands, so a count still at 2 shows that validation precedes any
  // assignment.
  EXPECT_EQ(n.componentCount, 2);
  try {
    n.init(camera(0, true), false, {});
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "accumulation must be at least 1 frame, got 0");
  }
}

TEST(NoiseMetaType, NoisePtrIsKnownByNameForQueuedSignals) {
  Noise n;
  const int id = QMetaType::type("NoisePtr");
  EXPECT_NE(id, int(QMetaType::UnknownType));
  EXPECT_EQ(id, qMetaTypeId<NoisePtr>());
}

}  // namespace
