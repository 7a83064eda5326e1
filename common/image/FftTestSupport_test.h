#pragma once
// Helpers of the kvr::Image tests: reproducible samples and error measures in
// which a NaN anywhere makes the error NaN, so `EXPECT_TRUE(err < tol)` fails.

#include "common/core/Device.h"
#include "ImageFFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <ostream>
#include <limits>
#include <random>
#include <vector>

namespace kvr::test {

using Complex = std::complex<double>;

// One image operation of a test table: runs on images a and b (and a factor
// array where the images live) and returns the samples to compare.
using ImageRun = std::function<std::vector<kiss_fft_cpx>(Image& a, Image& b, const float* factors)>;

// Names the table rows in failure output.
template <class Case, class = decltype(Case::name)>
std::ostream& operator<<(std::ostream& os, const Case& c) {
  return os << c.name;
}

// Width x height of a table of image sizes.
struct Size {
  int width;
  int height;
};

inline std::ostream& operator<<(std::ostream& os, const Size& s) { return os << s.width << "x" << s.height; }

inline std::vector<kiss_fft_cpx> randomSamples(int n, unsigned seed, float low = -1.0f, float high = 1.0f) {
  std::mt19937 engine(seed);
  std::uniform_real_distribution<float> draw(low, high);
  std::vector<kiss_fft_cpx> samples(static_cast<size_t>(n));
  for (auto& s : samples) s = kiss_fft_cpx{draw(engine), draw(engine)};
  return samples;
}

inline Complex toComplex(const kiss_fft_cpx& s) { return Complex(s.r, s.i); }

inline std::vector<Complex> toComplex(const std::vector<kiss_fft_cpx>& samples) {
  std::vector<Complex> out;
  for (const auto& s : samples) out.push_back(toComplex(s));
  return out;
}

// Largest |actual - expected| over all samples; NaN when any sample is NaN and
// infinity when the lengths differ.
inline double maxError(const std::vector<kiss_fft_cpx>& actual, const std::vector<Complex>& expected) {
  if (actual.size() != expected.size()) return std::numeric_limits<double>::infinity();
  double worst = 0.0;
  for (size_t i = 0; i < actual.size(); ++i) {
    const double e = std::abs(toComplex(actual[i]) - expected[i]);
    if (std::isnan(e)) return e;
    worst = std::max(worst, e);
  }
  return worst;
}

inline double maxError(const std::vector<kiss_fft_cpx>& actual, const std::vector<kiss_fft_cpx>& expected) {
  return maxError(actual, toComplex(expected));
}

inline double maxError(const std::vector<float>& actual, const std::vector<float>& expected) {
  std::vector<Complex> reference;
  std::vector<kiss_fft_cpx> samples;
  for (float v : expected) reference.emplace_back(v, 0.0);
  for (float v : actual) samples.push_back(kiss_fft_cpx{v, 0.0f});
  return maxError(samples, reference);
}

// Direct 2-D DFT in double precision: the independent reference of the
// transforms (sign -1 forward, unnormalised; +1 inverse divided by w*h).
inline std::vector<Complex> referenceDft(const std::vector<Complex>& s, int width, int height, int sign) {
  const double pi = std::acos(-1.0);
  std::vector<Complex> out(s.size());
  for (int v = 0; v < height; ++v)
    for (int u = 0; u < width; ++u) {
      Complex sum = 0.0;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          sum += s[x + y * width] * std::polar(1.0, sign * 2.0 * pi * (double(u) * x / width + double(v) * y / height));
      out[u + v * width] = sign > 0 ? sum / double(width * height) : sum;
    }
  return out;
}

}  // namespace kvr::test

#define KVR_SKIP_WITHOUT_GPU() \
  if (kvr::cudaDeviceCount() == 0) GTEST_SKIP() << "no CUDA device on this machine"
