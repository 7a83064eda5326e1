#include "ReconstructionFilters.h"

#include "GpuPreprocessingPlan.h"
#include "RampFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The discrete Ram-Lak kernel, written out here as the reference: 1/4 at 0,
// -1/(pi^2 n^2) at odd n, 0 at even n.
double ramLak(int n) {
  const double pi = 3.141592653589793;
  if (n == 0) return 0.25;
  return (n % 2 == 0) ? 0.0 : -1.0 / (pi * pi * double(n) * double(n));
}

// The filtered row the ramp filter must give: the row convolved with the kernel
// over its own samples only (zero beyond its ends), the zero frequency included.
std::vector<double> ramLakConvolution(const std::vector<float>& row) {
  const int n = int(row.size());
  std::vector<double> out(row.size(), 0.0);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k) out[size_t(i)] += double(row[size_t(k)]) * ramLak(i - k);
  return out;
}

// Smooth test rows (the roll-off near the Nyquist frequency then removes
// nothing of note): a bump in the middle, one against the right end (which a
// filter without enough padding folds onto the left end), and a plateau that
// fills the whole row, whose filtered values are almost all zero-frequency term.
enum class Profile { Bump, BumpAtTheEnd, Plateau };

std::vector<float> profileRow(Profile p, int n) {
  std::vector<float> row(size_t(n), 0.0f);
  for (int i = 0; i < n; ++i) {
    double v = 0.0;
    if (p == Profile::Bump || p == Profile::BumpAtTheEnd) {
      const double centre = p == Profile::Bump ? 0.5 * n : n - 10.0;
      const double d = (i - centre) / 2.5;
      v = std::exp(-d * d);
    } else {
      const int edge = std::min(i, n - 1 - i);  // raised-cosine shoulders of 8 samples
      v = edge >= 8 ? 1.0 : 0.5 * (1.0 - std::cos(3.141592653589793 * edge / 8.0));
    }
    row[size_t(i)] = float(v);
  }
  return row;
}

struct ConvolutionCase {
  int cols;
  Profile profile;
};

class RampFilter : public ::testing::TestWithParam<ConvolutionCase> {};

TEST_P(RampFilter, EqualsTheConvolutionWithTheRamLakKernel) {
  const ConvolutionCase c = GetParam();
  const int rows = 3;  // odd: the transform carries rows in pairs
  const std::vector<float> row = profileRow(c.profile, c.cols);
  std::vector<float> image;
  for (int r = 0; r < rows; ++r)
    for (float v : row) image.push_back(v * float(r + 1));
  rampFilterCPU(image, rows, c.cols, 0.999f);
  const std::vector<double> expected = ramLakConvolution(row);
  double peak = 0.0;
  for (double v : expected) peak = std::max(peak, std::abs(v));
  for (int r = 0; r < rows; ++r) {
    for (int i = 0; i < c.cols; ++i) {
      const double want = expected[size_t(i)] * (r + 1);
      const double got = image[size_t(r) * c.cols + i];
      ASSERT_TRUE(std::abs(got - want) < 2e-4 * peak * (r + 1)) << r << "," << i << ": " << got << " vs " << want;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RampFilter,
                         ::testing::Values(ConvolutionCase{64, Profile::Bump}, ConvolutionCase{97, Profile::Bump},
                                           ConvolutionCase{64, Profile::BumpAtTheEnd},
                                           ConvolutionCase{300, Profile::BumpAtTheEnd},
                                           ConvolutionCase{64, Profile::Plateau},
                                           ConvolutionCase{257, Profile::Plateau}));

// A row that fills the detector: a sampled ramp without padding has no
// zero-frequency gain and turns it into zeros; the Ram-Lak kernel keeps the
// positive level that makes a large uniform object come out at its value.
TEST(RampFilter, KeepsTheLevelOfARowThatFillsTheDetector) {
  const int n = 128;
  std::vector<float> image = profileRow(Profile::Plateau, n);
  const std::vector<double> expected = ramLakConvolution(image);
  rampFilterCPU(image, 1, n, 0.999f);
  EXPECT_TRUE(expected[n / 2] > 1e-3) << expected[n / 2];
  EXPECT_TRUE(std::abs(image[n / 2] - expected[n / 2]) < 0.02 * expected[n / 2]) << image[n / 2];
}

// The gains are the spectrum of the kernel over one transform period: |f|
// (cycles per pixel) to within the kernel's cut tail, at most 2 / (pi^2 (P - 2)),
// and positive at the zero frequency (the sum of the taps); the transform's 1/P
// is folded in. Checked over the pass band (below 0.47 cycles per pixel).
TEST(RampFilterGains, AreTheRamLakSpectrumWithItsZeroFrequencyTerm) {
  for (int width : {40, 200, 961}) {
    const int padded = int(recon::rampPaddedLength(width));
    ASSERT_TRUE(padded >= 2 * width) << width;
    const std::vector<float> gains = recon::rampFilterGains(padded, width, 0.999f);
    ASSERT_EQ(gains.size(), size_t(padded / 2 + 1));
    double taps = 0.0;
    for (int k = -padded / 2 + 1; k <= padded / 2; ++k) taps += ramLak(k);
    EXPECT_TRUE(taps > 0.0);
    EXPECT_TRUE(std::abs(gains[0] * padded - taps) < 1e-6 * taps) << gains[0] * padded << " vs " << taps;
    const double tail = 2.0 / (9.8696 * (padded - 2));
    for (int j = 1; j < 0.47 * padded; ++j) {
      const double f = double(j) / padded;
      ASSERT_TRUE(std::abs(gains[size_t(j)] * padded - f) < tail) << width << " bin " << j;
    }
  }
}

// Above the cut-off d = C a / 2 (bins of the unpadded row of C samples) the
// ramp e becomes the raised cosine d (1 + cos(pi (e - d) / ((1 - a) C / 2))) / 2,
// whatever the padding: with C = 512 and a = 0.5, d = 128 and the roll-off
// spans 128 bins; a = 0 acts as 0.01 and a = 1 as 0.999.
TEST(RampFilterGains, RollOffAboveTheCutOffWhateverThePadding) {
  const int w = 512, padded = int(recon::rampPaddedLength(w)), ratio = padded / w;
  const std::vector<float> full = recon::rampFilterGains(padded, w, 0.999f);
  const std::vector<float> half = recon::rampFilterGains(padded, w, 0.5f);
  const auto window = [&](int e) { return double(half[size_t(e * ratio)]) / full[size_t(e * ratio)]; };
  for (int e : {1, 10, 127, 128}) EXPECT_TRUE(std::abs(window(e) - 1.0) < 1e-6) << e;
  EXPECT_TRUE(std::abs(window(192) - 64.0 * (1.0 + std::cos(64 * 3.1415 / 128)) / 192.0) < 1e-5) << window(192);
  EXPECT_TRUE(std::abs(window(255)) < 1e-3) << window(255);
  EXPECT_EQ(half[size_t(padded / 2)], 0.0f);
  EXPECT_EQ(recon::rampFilterGains(padded, w, 0.0f), recon::rampFilterGains(padded, w, 0.01f));
  EXPECT_EQ(recon::rampFilterGains(padded, w, 1.0f), full);
}

// With fewer than 200 columns an apodization start of 0.01 leaves no pass band
// (d = 0): only the zero frequency passes, so every filtered sample is the
// row's sum times that gain.
TEST(RampFilter, KeepsOnlyTheZeroFrequencyWhenThePassBandIsEmpty) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  const int n = 150;
  std::vector<float> image(static_cast<size_t>(n));
  double sum = 0.0;
  for (float& v : image) sum += v = uniform(rng);
  rampFilterCPU(image, 1, n, 0.01f);
  const int padded = int(recon::rampPaddedLength(n));
  const double expected = sum * recon::rampFilterGains(padded, n, 0.01f)[0];
  for (float v : image) EXPECT_TRUE(std::abs(v - expected) < 1e-6) << v << " vs " << expected;
}

TEST(RampFilter, RejectsAnImageOfAnotherShape) {
  std::vector<float> image(10, 1.0f);
  EXPECT_THROW(rampFilterCPU(image, 3, 4, 0.5f), std::invalid_argument);
}

}  // namespace
