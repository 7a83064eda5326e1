#include "ReconstructionFilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>

namespace {

const double kTwoPi = 6.283185307179586;

// Image of rows x cols samples: offset + amplitude cos(2 pi k i / n) along one axis.
std::vector<float> cosinePattern(int rows, int cols, int cycles, bool alongRows, double offset, double amplitude) {
  std::vector<float> image(size_t(rows) * cols);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const double phase = alongRows ? double(c) * cycles / cols : double(r) * cycles / rows;
      image[size_t(r) * cols + c] = float(offset + amplitude * std::cos(kTwoPi * phase));
    }
  }
  return image;
}

// Amplitude of the cosine of `cycles` periods in the image (least squares over all samples).
double cosineAmplitude(const std::vector<float>& image, int rows, int cols, int cycles, bool alongRows) {
  double sum = 0.0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const double phase = alongRows ? double(c) * cycles / cols : double(r) * cycles / rows;
      sum += image[size_t(r) * cols + c] * std::cos(kTwoPi * phase);
    }
  }
  const int n = alongRows ? cols : rows;
  const double weight = (2 * cycles == n) ? 1.0 : 2.0;  // the Nyquist cosine has no twin bin
  return weight * sum / (double(rows) * cols);
}

struct PaganinCase {
  int rows, cols, cycles;
  bool alongRows;
};

class PaganinLowPass : public ::testing::TestWithParam<PaganinCase> {};

// The single-material filter multiplies a cosine of frequency f (1/m) by
// 1 / (1 + pi z (delta/beta) lambda f^2), with f set by the pixel size of its axis.
TEST_P(PaganinLowPass, AttenuatesACosineByTheFilterGain) {
  const PaganinCase c = GetParam();
  const double deltaOverBeta = 250.0, distance = 0.3, lambda = 5e-11, px = 2e-6, py = 3e-6;
  std::vector<float> image = cosinePattern(c.rows, c.cols, c.cycles, c.alongRows, 0.7, 0.2);
  recon::paganinLowPass(image, c.rows, c.cols, float(deltaOverBeta), float(distance), float(lambda), float(px),
                        float(py));
  const double f = c.alongRows ? c.cycles / (c.cols * px) : c.cycles / (c.rows * py);
  const double expected = 0.2 / (1.0 + 3.141592653589793 * distance * deltaOverBeta * lambda * f * f);
  const double measured = cosineAmplitude(image, c.rows, c.cols, c.cycles, c.alongRows);
  EXPECT_TRUE(std::abs(measured - expected) < 1e-4 * 0.2) << measured << " vs " << expected;
}

INSTANTIATE_TEST_SUITE_P(Cases, PaganinLowPass,
                         ::testing::Values(PaganinCase{16, 32, 3, true}, PaganinCase{16, 32, 16, true},
                                           PaganinCase{24, 10, 5, false}, PaganinCase{15, 9, 7, false},
                                           PaganinCase{20, 21, 10, true}));

TEST(PaganinFilter, KeepsAConstantImageAndTakesTheMinusLog) {
  std::vector<float> image(12 * 7, 0.25f);
  paganinFilterCPU(image, 12, 7, 100.f, 0.5f, 1e-10f, 1e-6f, 1e-6f);
  for (float v : image) EXPECT_TRUE(std::abs(v - 1.3862944f) < 1e-5f) << v;
}

TEST(PaganinFilter, KeepsABrightPixelInPlace) {
  const int rows = 9, cols = 12, r0 = 2, c0 = 9;
  std::vector<float> image(size_t(rows) * cols, 0.0f);
  image[r0 * cols + c0] = 1.0f;
  recon::paganinLowPass(image, rows, cols, 1000.f, 1.0f, 1e-10f, 1e-6f, 1e-6f);
  const auto at = [&](int r, int c) { return image[size_t((r + rows) % rows) * cols + (c + cols) % cols]; };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      if (r != r0 || c != c0) {
        EXPECT_TRUE(at(r, c) < at(r0, c0)) << r << "," << c;
      }
  EXPECT_TRUE(std::abs(at(r0, c0 - 1) - at(r0, c0 + 1)) < 1e-6f);
  EXPECT_TRUE(std::abs(at(r0 - 1, c0) - at(r0 + 1, c0)) < 1e-6f);
}

TEST(PaganinFilter, RejectsAnImageOfAnotherShape) {
  std::vector<float> image(10, 1.0f);
  EXPECT_THROW(paganinFilterCPU(image, 3, 4, 1.f, 1.f, 1e-10f, 1e-6f, 1e-6f), std::invalid_argument);
}

struct RampCase {
  int cols;
  float apodizationStart;
  int cycles;
  double gain;  // expected amplitude ratio
};

class RampFilter : public ::testing::TestWithParam<RampCase> {};

// The gain is the bin index up to the cut-off d = C a / 2, then a raised cosine
// from d down to about 0 at d + (1 - a) C / 2.
TEST_P(RampFilter, MultipliesACosineByItsRampGain) {
  const RampCase c = GetParam();
  const int rows = 3;
  std::vector<float> image = cosinePattern(rows, c.cols, c.cycles, true, 5.0, 0.5);
  rampFilterCPU(image, rows, c.cols, c.apodizationStart);
  const double measured = cosineAmplitude(image, rows, c.cols, c.cycles, true);
  EXPECT_TRUE(std::abs(measured - 0.5 * c.gain) < 2e-4 * (1.0 + c.gain)) << measured / 0.5;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RampFilter,
    ::testing::Values(RampCase{512, 0.5f, 10, 10.0}, RampCase{512, 0.5f, 127, 127.0},
                      RampCase{512, 0.5f, 128, 128.0},
                      RampCase{512, 0.5f, 192, 64.0 * (1.0 + std::cos(64 * 3.1415 / 128))},
                      RampCase{512, 0.5f, 256, 0.0}, RampCase{512, 0.0f, 1, 1.0},   // a = 0 acts as 0.01: d = 2
                      RampCase{512, 0.0f, 2, 2.0}, RampCase{512, 1.0f, 200, 200.0},  // a = 1 acts as 0.999
                      RampCase{100, 0.999f, 7, 7.0}));

TEST(RampFilter, TurnsAConstantRowIntoZeros) {
  std::vector<float> image(4 * 33, 2.5f);
  rampFilterCPU(image, 4, 33, 0.2f);
  for (float v : image) EXPECT_TRUE(std::abs(v) < 1e-5f) << v;
}

TEST(RampFilter, ZeroesEverythingWhenTheCutOffBinIsZero) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::vector<float> image(5 * 150);
  for (float& v : image) v = uniform(rng);
  rampFilterCPU(image, 5, 150, 0.01f);
  for (float v : image) EXPECT_TRUE(v == 0.0f) << v;
}

}  // namespace
