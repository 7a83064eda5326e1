// The two image operations on the host: statistics of a flat field against
// the model's own figures at doses from 0.01 to 1e6 X-rays per pixel, the
// noise-free scaling, rounding and saturation.

#include "common/image/ImageFFT.h"
#include "Noise.h"
#include "NoiseTestSupport_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using kvr::Image;
using namespace noise::test;

constexpr int side = 256;

Moments momentsOf(Image& image) {
  const std::vector<float> v = image.getReal();
  size_t i = 0;
  return noise::test::momentsOf(int(v.size()), [&] { return v[i++]; });
}

Image flatField(float value) { return Image(std::vector<float>(side * side, value), side, side, false, false); }

// What the renderer does with an unattenuated beam: each band's intensity
// becomes noisy electrons, the bands add up, the camera delivers counts.
Image sensorImageOfFlatField(Noise& n) {
  Image total(side, side, false, false);
  for (int band = 0; band < n.componentCount; ++band) {
    Image intensity = flatField(1.0f);
    n.convertToNoisyIntensity(band, intensity);
    total += intensity;
  }
  n.computeSensorImage(total);
  return total;
}

class FlatField : public testing::TestWithParam<Acquisition> {
 protected:
  void SetUp() override {
    settings = camera(GetParam().accumulation, GetParam().average);
    noise.init(settings, false, twoBands());
  }
  NoiseSettings settings;
  Noise noise;
};

TEST_P(FlatField, MeanIsTheExpectedSignalPlusOffset) {
  Image image = sensorImageOfFlatField(noise);
  const Moments m = momentsOf(image);
  const double expectedDeviation = std::sqrt(expectedCountsVariance(twoBands(), settings));
  const double expected = expectedMeanCounts(twoBands(), settings);
  EXPECT_TRUE(std::abs(m.mean - expected) < 0.05 + 6.0 * expectedDeviation / side) << m.mean << " vs " << expected;
}

TEST_P(FlatField, StandardDeviationIsTheReportedCountsNoise) {
  Image image = sensorImageOfFlatField(noise);
  const Moments m = momentsOf(image);
  EXPECT_TRUE(std::abs(std::sqrt(m.variance) / noise.countsNoise - 1.0) < 0.02) << std::sqrt(m.variance) << " vs " << noise.countsNoise;
}

INSTANTIATE_TEST_SUITE_P(Frames, FlatField,
                         testing::Values(Acquisition{1, false}, Acquisition{4, false}, Acquisition{4, true}));

// Unattenuated images at doses from 0.01 to 1e6 X-rays per pixel, spread over
// 32 bands as a finely sampled spectrum gives them (well below one X-ray per
// band at low doses). A scintillator-like camera, 500 electrons per X-ray and
// no readout or dark noise, so that the X-rays' own statistics dominate: the
// image mean is the model's counts and its variance the model's noise figure.
class FlatFieldDose : public testing::TestWithParam<double> {};

TEST_P(FlatFieldDose, MeanAndVarianceAreTheModelsFigures) {
  const int bandCount = 32;
  std::vector<SpectrumComponent> bands;
  for (int i = 0; i < bandCount; ++i) {
    SpectrumComponent b = band(static_cast<float>(GetParam() / bandCount), 500.0f);
    b.counts = b.electronFlux * 0.1f;
    bands.push_back(b);
  }
  NoiseSettings s = camera(1, false);
  s.countsPerElectron = 0.1;
  s.darkElectronPerSeconds = 0.0;
  s.readoutDeviation = 0.0;
  s.darkCountOffset = 0.0;
  s.maxCount = 1e30;
  Noise n;
  n.init(s, false, bands);

  const int images = 4;
  double sum = 0.0, sum2 = 0.0, sum4 = 0.0;
  std::vector<float> values;
  for (int i = 0; i < images; ++i) {
    const std::vector<float> v = sensorImageOfFlatField(n).getReal();
    values.insert(values.end(), v.begin(), v.end());
  }
  for (float v : values) sum += v;
  const double count = static_cast<double>(values.size()), mean = sum / count;
  for (float v : values) {
    const double d2 = (v - mean) * (v - mean);
    sum2 += d2;
    sum4 += d2 * d2;
  }
  const double variance = sum2 / count, fourth = sum4 / count;
  // Rounding to whole counts adds the variance of a uniform error, 1/12.
  const double modelVariance = double(n.countsNoise) * n.countsNoise + 1.0 / 12.0;
  EXPECT_TRUE(std::abs(mean - n.counts) < 5.0 * std::sqrt(modelVariance / count) + 1e-6 * n.counts)
      << mean << " vs " << n.counts;
  EXPECT_TRUE(std::abs(variance - modelVariance) < 5.0 * std::sqrt((fourth - variance * variance) / count))
      << variance << " vs " << modelVariance;
  // The model's own figures are those of an independent count.
  EXPECT_NEAR(n.counts / expectedMeanCounts(bands, s), 1.0, 1e-5);
  EXPECT_NEAR(double(n.countsNoise) * n.countsNoise / expectedCountsVariance(bands, s), 1.0, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(XraysPerPixel, FlatFieldDose, testing::Values(0.01, 0.1, 1.0, 10.0, 100.0, 1e4, 1e6));

TEST(SensorImage, TwoRunsOfOneModelDrawDifferentNoise) {
  Noise n;
  n.init(camera(1, false), false, twoBands());
  Image a = flatField(500.0f), b = flatField(500.0f);
  n.computeSensorImage(a);
  n.computeSensorImage(b);
  EXPECT_NE(a.getReal(), b.getReal());
}

// Zero electrons, no dark current, no readout: the delivered value is the
// offset over the divisor, rounded, then saturated.
struct Delivered {
  double offsetPerFrame;
  int accumulation;
  bool average;
  double maxCount;
  float expected;
};

class DeliveredCounts : public testing::TestWithParam<Delivered> {};

TEST_P(DeliveredCounts, AreRoundedThenSaturated) {
  NoiseSettings s = camera(GetParam().accumulation, GetParam().average);
  s.darkElectronPerSeconds = 0.0;
  s.readoutDeviation = 0.0;
  s.darkCountOffset = GetParam().offsetPerFrame;
  s.maxCount = GetParam().maxCount;
  Noise n;
  n.init(s, false, twoBands());
  Image image = flatField(0.0f);
  n.computeSensorImage(image);
  for (float v : image.getReal()) ASSERT_EQ(v, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeliveredCounts,
                         testing::Values(Delivered{1234.9, 1, false, 4095.0, 1235.0},
                                         Delivered{5000.0, 1, false, 4095.0, 4095.0},
                                         Delivered{3000.0, 2, false, 4095.0, 6000.0},  // the limit of a sum
                                         Delivered{5000.0, 2, false, 4095.0, 8190.0},
                                         Delivered{5000.0, 2, true, 4095.0, 4095.0},
                                         Delivered{92.28, 4, true, 4095.0, 92.0}));

// Dark images of a camera with readout noise only (500 e- per readout, 0.01
// counts per electron): every frame is read out, so N summed frames carry
// sqrt(N) readouts' noise and their average 1 / sqrt(N) of one. The image
// and the figure the model reports must both say so.
struct Readouts {
  int accumulation;
  bool average;
  double expectedNoise;  // counts: 5 * sqrt(N), or 5 / sqrt(N) when averaged
};

class ReadoutNoise : public testing::TestWithParam<Readouts> {};

TEST_P(ReadoutNoise, IsDrawnOncePerFrame) {
  NoiseSettings s = camera(GetParam().accumulation, GetParam().average);
  s.countsPerElectron = 0.01;
  s.readoutDeviation = 500.0;
  s.darkElectronPerSeconds = 0.0;
  s.darkCountOffset = 1000.0;
  Noise n;
  n.init(s, false, {});
  EXPECT_NEAR(n.countsNoise, GetParam().expectedNoise, 1e-5 * GetParam().expectedNoise);
  Image image = flatField(0.0f);
  n.computeSensorImage(image);
  // Whole counts add the variance of a uniform rounding error, 1/12.
  const double expected = std::sqrt(GetParam().expectedNoise * GetParam().expectedNoise + 1.0 / 12.0);
  const double measured = std::sqrt(momentsOf(image).variance);
  EXPECT_TRUE(std::abs(measured / expected - 1.0) < 0.02) << measured << " vs " << expected;
}

INSTANTIATE_TEST_SUITE_P(Frames, ReadoutNoise,
                         testing::Values(Readouts{1, false, 5.0}, Readouts{4, false, 10.0}, Readouts{4, true, 2.5},
                                         Readouts{16, true, 1.25}));

class NoiseDisabled : public testing::TestWithParam<bool> {};

TEST_P(NoiseDisabled, BandImageIsIntensityTimesFluxTimesEfficiency) {
  NoiseSettings s = camera(4, GetParam());
  s.disableNoise = true;
  Noise n;
  n.init(s, false, twoBands());
  const std::vector<float> intensity{0.0f, 0.25f, 1.0f, 3.0f};
  Image image(intensity, 2, 2, false, false);
  n.convertToNoisyIntensity(1, image);
  const std::vector<float> v = image.getReal();
  for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i], intensity[i] * (900.0f * 1.5f));
}

TEST_P(NoiseDisabled, SensorImageIsGainAndOffsetWithoutSaturation) {
  NoiseSettings s = camera(4, GetParam());
  s.disableNoise = true;
  s.maxCount = 10.0;
  Noise n;
  n.init(s, false, twoBands());
  const std::vector<float> electrons{0.0f, 3.0f, 1e6f, -8.0f};
  Image image(electrons, 2, 2, false, false);
  n.computeSensorImage(image);
  const std::vector<float> v = image.getReal();
  for (size_t i = 0; i < v.size(); ++i) {
    float expected = electrons[i] * gain + 400.0f;
    if (GetParam()) expected *= 1.0f / 4.0f;
    EXPECT_EQ(v[i], expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Averaging, NoiseDisabled, testing::Bool());

TEST(NoisyIntensity, PixelsWithoutADrawableMeanBecomeZeroElectrons) {
  Noise n;
  n.init(camera(1, false), false, twoBands());
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  Image image(std::vector<float>{nan, inf, -1.0f, 1e-9f, 1.0f, 1.0f}, 3, 2, false, false);
  n.convertToNoisyIntensity(0, image);
  const std::vector<float> v = image.getReal();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], 0.0f) << i;
  EXPECT_GT(v[4], 0.0f);
  EXPECT_NE(v[4], v[5]);
}

TEST(NoisyIntensity, RefusesABandBeyondTheList) {
  Noise n;
  n.init(camera(1, false), false, twoBands());
  Image image = flatField(1.0f);
  EXPECT_THROW(n.convertToNoisyIntensity(2, image), std::invalid_argument);
  EXPECT_THROW(n.convertToNoisyIntensity(-1, image), std::invalid_argument);
}

TEST(NoiseImages, AHostImageIsRefusedByAGpuModel) {
  Noise n;
  n.init(camera(1, false), false, twoBands());
  n.useGpu = true;
  Image image = flatField(1.0f);
  EXPECT_THROW(n.computeSensorImage(image), std::invalid_argument);
  EXPECT_THROW(n.convertToNoisyIntensity(0, image), std::invalid_argument);
}

}  // namespace
