#include "runs/ScatterBlur.h"

#include "world/records/MTF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A Gaussian low-pass in FFT order, 1 at frequency 0.
std::vector<float> gaussianFilter(int w, int h, double sigmaCycles) {
  std::vector<float> f(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double fx = double(x < (w + 1) / 2 ? x : x - w) / w, fy = double(y < (h + 1) / 2 ? y : y - h) / h;
      f[size_t(y) * w + x] = float(std::exp(-(fx * fx + fy * fy) / (2 * sigmaCycles * sigmaCycles)));
    }
  return f;
}

// The blur is a circular convolution: a uniform image stays as it is, and a
// point at the corner spreads to its neighbours across the opposite edges,
// keeping its sum.
TEST(ScatterBlur, CircularConvolutionThatKeepsTheSum) {
  const int w = 16, h = 8;
  runs::ScatterBlur blur(gaussianFilter(w, h, 0.1), w, h, false);
  for (float v : blur.apply(std::vector<float>(size_t(w) * h, 3.0f))) EXPECT_TRUE(std::abs(v - 3.0f) < 1e-5f) << v;

  std::vector<float> point(size_t(w) * h, 0.0f);
  point[0] = 1.0f;
  const std::vector<float> spread = blur.apply(point);
  double sum = 0.0;
  for (float v : spread) sum += v;
  EXPECT_TRUE(std::abs(sum - 1.0) < 1e-5) << sum;
  EXPECT_TRUE(spread[0] < 0.5f) << spread[0];
  EXPECT_TRUE(std::abs(spread[w - 1] - spread[1]) < 1e-6f);                 // left and right neighbours
  EXPECT_TRUE(std::abs(spread[size_t(h - 1) * w] - spread[w]) < 1e-6f);     // above and below
  EXPECT_TRUE(spread[1] > 0.01f) << spread[1];
}

// The blur of the Monte Carlo scatter: the Gaussian MTF of a FWHM in pixels
// spreads a point into a Gaussian of that FWHM, wrapped around the edges.
TEST(ScatterBlur, PointBecomesAGaussianOfTheRequestedWidth) {
  const int w = 32, h = 32;
  const double fwhm = 4.0, sigma = fwhm / (2.0 * std::sqrt(2.0 * std::log(2.0)));
  MTF gaussian;
  gaussian.setModel(MTF::Gaussian, {fwhm});
  runs::ScatterBlur blur(gaussian.getFilter(w, h, 1.0, 1.0), w, h, false);
  std::vector<float> point(size_t(w) * h, 0.0f);
  point[0] = 1.0f;
  const std::vector<float> spread = blur.apply(point);
  const double peak = spread[0];
  ASSERT_TRUE(peak > 0.0) << peak;
  // Along both axes and across the edge: the profile of the Gaussian.
  for (int d = 1; d <= 5; ++d) {
    const double expected = std::exp(-double(d * d) / (2.0 * sigma * sigma));
    for (size_t k : {size_t(d), size_t(w - d), size_t(d) * w, size_t(h - d) * w}) {
      const double ratio = spread[k] / peak;
      EXPECT_TRUE(std::abs(ratio - expected) < 0.01) << "distance " << d << ", pixel " << k << ": " << ratio
                                                       << " vs " << expected;
    }
  }
}

}  // namespace
