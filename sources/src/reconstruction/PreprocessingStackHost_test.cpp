// The GPU preprocessing's per-sample functions, run through their host twins
// over the device's stack layout, against analytic values and the CPU path.

#include "PreprocessingStackHost.h"
#include "ReconstructionFilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// A 2 x 2 image in a frame with one pad sample on every side, pitch 5.
struct TinyFrame : ::testing::Test {
  recon::PaddedFrame f{2, 2, 1, 1, 1, 1, 5};
  std::vector<float> stack = std::vector<float>(size_t(f.imageStride()), -7.0f);
  float& at(int x, int y) { return stack[size_t(y * f.pitch + x)]; }
  void fillImage() {
    at(1, 1) = 1.0f, at(2, 1) = 2.0f, at(1, 2) = 3.0f, at(2, 2) = 4.0f;
  }
};

TEST_F(TinyFrame, TwoDimensionalPaddingRepeatsEdgesAndCorners) {
  fillImage();
  recon::host::paddingHoldValue(stack.data(), f, 1);
  const float expected[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(at(x, y), expected[y][x]) << x << "," << y;
  EXPECT_EQ(at(4, 0), -7.0f);  // beyond the padded width: the pitch's slack is left alone
}

TEST_F(TinyFrame, HorizontalPaddingWithoutLeftMarginWritesOnlyTheRight) {
  f = recon::PaddedFrame{2, 1, 0, 2, 0, 0, 5};
  at(0, 0) = 1.0f, at(1, 0) = 2.0f;
  recon::host::horizontalPaddingHoldValue(stack.data(), f, 1);
  EXPECT_EQ(at(0, 0), 1.0f);
  EXPECT_EQ(at(1, 0), 2.0f);
  EXPECT_EQ(at(2, 0), 2.0f);
  EXPECT_EQ(at(3, 0), 2.0f);
  EXPECT_EQ(at(4, 0), -7.0f);
}

TEST_F(TinyFrame, ZeroPaddingEmptiesOnlyTheMargins) {
  fillImage();
  recon::host::horizontalPaddingZero(stack.data(), f, f.paddedHeight());
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(at(0, y), 0.0f) << y;
    EXPECT_EQ(at(3, y), 0.0f) << y;
    EXPECT_EQ(at(4, y), -7.0f) << y;  // the pitch's slack
  }
  EXPECT_EQ(at(1, 1), 1.0f);
  EXPECT_EQ(at(2, 2), 4.0f);
  EXPECT_EQ(at(1, 0), -7.0f);  // rows of the top margin keep their image columns
}

TEST(RemoveTopBottomMargins, CompactsEveryImageToItsOwnRows) {
  const recon::PaddedFrame f{1, 2, 0, 0, 1, 2, 1};  // 5 rows per frame, 2 of them image rows
  std::vector<float> stack = {0, 10, 11, 0, 0, /* image 1 */ 0, 20, 21, 0, 0};
  recon::host::removeTopBottomMargins(stack.data(), f, 2);
  EXPECT_EQ(std::vector<float>(stack.begin(), stack.begin() + 4), (std::vector<float>{10, 11, 20, 21}));

  const recon::PaddedFrame noMargins{1, 3, 0, 0, 0, 0, 1};
  std::vector<float> same = {1, 2, 3};
  recon::host::removeTopBottomMargins(same.data(), noMargins, 1);
  EXPECT_EQ(same, (std::vector<float>{1, 2, 3}));
}

TEST(MinusLog, UsesTheGivenFloorAndTurnsNaNIntoZero) {
  const recon::PaddedFrame f{6, 1, 0, 0, 0, 0, 6};
  std::vector<float> v = {1.0f, 0.5f, kNaN, 0.0f, -3.0f, 0.001f};
  recon::host::minusLog(v.data(), f, 1, 0.01f);
  const float floorValue = -std::log(0.01f);
  const float expected[6] = {0.0f, std::log(2.0f), 0.0f, floorValue, floorValue, floorValue};
  for (int k = 0; k < 6; ++k) EXPECT_TRUE(std::abs(v[size_t(k)] - expected[k]) < 1e-6f) << k << ": " << v[size_t(k)];
}

TEST(PaganinBinGain, IsTheScaleAloneAtDcAndFoldsUpperRowsToNegativeFrequencies) {
  EXPECT_EQ(recon::paganinBinGain(0, 0, 8, 16, 1e-9f, 1e-5f, 1e-5f, 0.25f), 0.25f);
  for (int y = 4; y < 8; ++y) {
    const float upper = recon::paganinBinGain(3, y, 8, 16, 1e-9f, 1e-5f, 2e-5f, 1.0f);
    const float mirrored = recon::paganinBinGain(3, 8 - y, 8, 16, 1e-9f, 1e-5f, 2e-5f, 1.0f);
    EXPECT_EQ(upper, mirrored) << y;  // ky = y - 8 has the magnitude of 8 - y
  }
}

std::vector<float> transmissionOf(const std::vector<float>& attenuation, float flat, float dark) {
  std::vector<float> p(attenuation.size());
  for (size_t k = 0; k < p.size(); ++k) p[k] = dark + (flat - dark) * std::exp(-attenuation[k]);
  return p;
}

recon::GpuPreprocessingPlan planFor(int w, int h, bool ramp, float deltaOverBeta) {
  recon::PreprocessingSettings s;
  s.width = w;
  s.height = h;
  s.nProjections = 1;
  s.doRampFilter = ramp;
  s.deltaOverBeta = deltaOverBeta;
  s.pixelSizeX = s.pixelSizeY = 1e-5f;
  return recon::planGpuPreprocessing(s);
}

// Beer-Lambert through the device chain without filters: the dark is taken
// off the flat as well as off the projection.
TEST(BatchProcessor, RecoversTheAttenuationBehindANonZeroDark) {
  const int w = 5, h = 3;
  std::vector<float> attenuation(size_t(w * h));
  for (size_t k = 0; k < attenuation.size(); ++k) attenuation[k] = 0.1f * float(k);
  std::vector<float> images = transmissionOf(attenuation, 2.0f, 0.5f);
  recon::BatchFilterSettings settings;
  settings.minTransmission = 1e-6f;
  recon::host::BatchProcessor device(planFor(w, h, false, 0), settings, std::vector<float>(size_t(w * h), 2.0f),
                                     std::vector<float>(size_t(w * h), 0.5f));
  device.process(images.data(), 1);
  for (size_t k = 0; k < images.size(); ++k)
    EXPECT_TRUE(std::abs(images[k] - attenuation[k]) < 1e-5f) << k << ": " << images[k];
}

// A pixel whose flat equals its dark has no transmission: 0 on both paths.
TEST(BatchProcessor, GivesZeroWhereFlatEqualsDark) {
  std::vector<float> images = {3.0f, 0.5f};
  recon::host::BatchProcessor device(planFor(2, 1, false, 0), recon::BatchFilterSettings{}, {1.0f, 1.0f},
                                     {1.0f, 1.0f});
  device.process(images.data(), 1);
  EXPECT_EQ(images, (std::vector<float>{0.0f, 0.0f}));
}

// The device chain (hold padding before the logarithm, zeroed margins, padded
// half-spectrum transform) gives the CPU path's filtered rows, for an object
// that fills most of the detector and reaches its edges, whether the padding
// ratio is the least allowed (64 -> 128, 960 -> 2048) or larger (200 -> 512),
// for even and odd widths.
class RampTwins : public ::testing::TestWithParam<int> {};

TEST_P(RampTwins, GiveTheCpuPathsFilteredRows) {
  const int w = GetParam(), h = 3;
  std::vector<float> attenuation(size_t(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float s = (float(x) - 0.5f * float(w - 1)) / (0.45f * float(w));
      attenuation[size_t(y * w + x)] = (0.5f + 0.1f * float(y)) * std::sqrt(std::max(0.0f, 1.0f - s * s)) + 0.02f;
    }
  std::vector<float> cpu = attenuation;
  rampFilterCPU(cpu, h, w, 0.5f);

  std::vector<float> images = transmissionOf(attenuation, 1.0f, 0.0f);
  recon::BatchFilterSettings settings;
  settings.minTransmission = recon::kMinimumTransmission;
  settings.apodizationStart = 0.5f;
  recon::host::BatchProcessor device(planFor(w, h, true, 0), settings, std::vector<float>(size_t(w * h), 1.0f),
                                     std::vector<float>(size_t(w * h), 0.0f));
  device.process(images.data(), 1);

  float peak = 0.0f, worst = 0.0f;
  for (size_t k = 0; k < cpu.size(); ++k) {
    peak = std::max(peak, std::abs(cpu[k]));
    worst = std::max(worst, std::abs(images[k] - cpu[k]));
  }
  EXPECT_TRUE(peak > 1e-3f) << peak;
  EXPECT_TRUE(worst < 1e-5f * peak) << "worst " << worst << " peak " << peak;
}

INSTANTIATE_TEST_SUITE_P(Widths, RampTwins, ::testing::Values(64, 200, 960, 961));

// Phase retrieval of a small absorbing blob in open beam: the padded device
// path gives the CPU path's attenuation image (the blur, a few pixels wide,
// never reaches the edges, so the padding does not matter).
TEST(BatchProcessor, PaganinMatchesTheCpuPath) {
  const int w = 40, h = 30;
  const float deltaOverBeta = 100.0f, distance = 0.02f, waveLength = 5e-11f, pixel = 1e-5f;
  std::vector<float> attenuation(size_t(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float r2 = (float(x) - 20.0f) * (float(x) - 20.0f) + (float(y) - 15.0f) * (float(y) - 15.0f);
      attenuation[size_t(y * w + x)] = 0.3f * std::exp(-r2 / 8.0f);
    }
  std::vector<float> cpu = transmissionOf(attenuation, 1.0f, 0.0f);
  std::vector<float> images = cpu;
  paganinFilterCPU(cpu, h, w, deltaOverBeta, distance, waveLength, pixel, pixel);

  recon::BatchFilterSettings settings;
  settings.minTransmission = recon::kMinimumTransmission;
  settings.paganinCoef = recon::paganinCoefficient(distance, deltaOverBeta, waveLength);
  settings.pixelSizeX = settings.pixelSizeY = pixel;
  recon::host::BatchProcessor device(planFor(w, h, false, deltaOverBeta), settings,
                                     std::vector<float>(size_t(w * h), 1.0f), std::vector<float>(size_t(w * h), 0.0f));
  device.process(images.data(), 1);
  float worst = 0.0f;
  for (size_t k = 0; k < cpu.size(); ++k) worst = std::max(worst, std::abs(images[k] - cpu[k]));
  EXPECT_TRUE(worst < 1e-5f) << worst;
  EXPECT_TRUE(cpu[size_t(15 * w + 20)] > 0.05f) << cpu[size_t(15 * w + 20)];  // the blob survived the blur
}

// Phase retrieval of an open-beam image: the DC gain is 1, so a constant image
// stays constant and its attenuation 0, padding or not.
TEST(BatchProcessor, PaganinKeepsAConstantTransmission) {
  const int w = 20, h = 10;
  std::vector<float> images(size_t(w * h), 0.7f);
  recon::BatchFilterSettings settings;
  settings.paganinCoef = 1e-9f;
  settings.pixelSizeX = settings.pixelSizeY = 1e-5f;
  recon::host::BatchProcessor device(planFor(w, h, false, 100), settings, std::vector<float>(size_t(w * h), 1.0f),
                                     std::vector<float>(size_t(w * h), 0.0f));
  device.process(images.data(), 1);
  for (float v : images) EXPECT_TRUE(std::abs(v + std::log(0.7f)) < 1e-4f) << v;
}

}  // namespace
