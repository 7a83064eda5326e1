#include "Propagation.h"

#include "common/core/Device.h"
#include "common/image/FftTestSupport_test.h"
#include "common/image/ImageFFT.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <cstring>
#include <complex>
#include <random>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

TEST(FftFrequencyIndex, EvenAndOddGridsRunOverTheSignedFrequencies) {
  std::vector<int> even, odd;
  for (int i = 0; i < 6; ++i) even.push_back(fftFrequencyIndex(i, 6));
  for (int i = 0; i < 5; ++i) odd.push_back(fftFrequencyIndex(i, 5));
  EXPECT_EQ(even, (std::vector<int>{0, 1, 2, -3, -2, -1}));
  EXPECT_EQ(odd, (std::vector<int>{0, 1, 2, -2, -1}));
}

TEST(FresnelGeometry, FringeOfTheSeriesDecisionAtUnitDistances) {
  // sqrt(0.75 * lambda * d1 * (1 + d1 / d0)) with d0 = d1 = 1 m, lambda = 1e-11 m.
  EXPECT_NEAR(fresnelFringeSize(1e-11, 1.0, 1.0), std::sqrt(0.75e-11 * 2.0), 1e-12);
  EXPECT_DOUBLE_EQ(detectorPlanePropagationDistance(1.0, 1.0), 2.0);
  EXPECT_DOUBLE_EQ(detectorPlanePropagationDistance(2.0, 0.0), 0.0);
}

TEST(FresnelGeometry, RefusesSourceAtTheObjectAndNegativeOrMissingSizes) {
  EXPECT_THROW(detectorPlanePropagationDistance(0.0, 1.0), std::invalid_argument);
  EXPECT_THROW(detectorPlanePropagationDistance(1.0, -1.0), std::invalid_argument);
  EXPECT_THROW(detectorPlanePropagationDistance(std::nan(""), 1.0), std::invalid_argument);
  EXPECT_THROW(makeFresnelGrid(4, 4, 1.0, 1.0, 1e-10, 0.0, 1e-6), std::invalid_argument);
}

struct UniformCase {
  int width, height;
  double d0, d1;
};

std::ostream& operator<<(std::ostream& os, const UniformCase& c) {
  return os << c.width << "x" << c.height << " d0=" << c.d0 << " d1=" << c.d1;
}

class UniformWave : public ::testing::TestWithParam<UniformCase> {};

// Only the zero frequency is non-zero, and its propagator factor is 1.
TEST_P(UniformWave, StaysUniformWithUnitIntensity) {
  const UniformCase c = GetParam();
  const int n = c.width * c.height;
  const std::complex<float> psi = std::polar(0.8f, 0.3f);
  kvr::Image wave(std::vector<kiss_fft_cpx>(n, kiss_fft_cpx{psi.real(), psi.imag()}), c.width, c.height, false, false);
  propagateWave(wave, c.d0, c.d1, 5e-11, 1e-6, 2e-6);
  EXPECT_FALSE(wave.inFrequencyDomain);
  const std::vector<kiss_fft_cpx> out = wave.getData();
  double err = 0.0;
  for (const kiss_fft_cpx& s : out) err = std::max(err, std::abs(s.r - 0.64) + std::abs(s.i));
  EXPECT_TRUE(err < 1e-5) << err;
}

INSTANTIATE_TEST_SUITE_P(Grids, UniformWave,
                         ::testing::Values(UniformCase{8, 8, 1.0, 1.0}, UniformCase{9, 7, 0.1, 2.0},
                                           UniformCase{16, 5, 3.0, 0.0}));

// The propagator has unit modulus, so the total intensity equals the total
// |psi|^2 of the exit wave (Parseval).
TEST(Propagation, ConservesTheTotalIntensityOfARandomWave) {
  const int w = 32, h = 24;
  std::mt19937 engine(11);
  std::uniform_real_distribution<float> draw(-1.0f, 1.0f);
  std::vector<kiss_fft_cpx> samples(w * h);
  double before = 0.0;
  for (auto& s : samples) {
    s = {draw(engine), draw(engine)};
    before += double(s.r) * s.r + double(s.i) * s.i;
  }
  kvr::Image wave(samples, w, h, false, false);
  propagateWave(wave, 0.2, 0.7, 3e-11, 1e-6, 1e-6);
  double after = 0.0, imaginary = 0.0;
  for (const kiss_fft_cpx& s : wave.getData()) {
    after += s.r;
    imaginary = std::max(imaginary, double(std::abs(s.i)));
  }
  EXPECT_TRUE(std::abs(after - before) / before < 1e-5) << before << " " << after;
  EXPECT_TRUE(imaginary == 0.0);
}

// A weak phase grating phi(x) = eps cos(2 pi x / L) lit by a point source at d0
// in front of it, seen on a detector at d1 behind it. Fresnel scaling theorem:
// the detector shows the pattern of a plane wave at z = d0 d1 / (d0 + d1),
// magnified by M = (d0 + d1) / d0, and for a weak grating of object period L
// that pattern is I = 1 + 2 eps sin(pi lambda z / L^2) cos(2 pi x / L).
struct GratingCase {
  double d0, d1;
};

std::ostream& operator<<(std::ostream& os, const GratingCase& c) { return os << "d0=" << c.d0 << " d1=" << c.d1; }

class WeakPhaseGrating : public ::testing::TestWithParam<GratingCase> {};

TEST_P(WeakPhaseGrating, FirstHarmonicMatchesTheAnalyticContrast) {
  const GratingCase c = GetParam();
  const int w = 64, h = 4, periodPixels = 16;
  const double pixel = 1e-6, lambda = 1e-10, eps = 1e-3;
  std::vector<kiss_fft_cpx> samples(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double phi = eps * std::cos(2 * pi * x / periodPixels);
      samples[y * w + x] = {float(std::cos(phi)), float(std::sin(phi))};
    }
  kvr::Image wave(samples, w, h, false, false);
  propagateWave(wave, c.d0, c.d1, lambda, pixel, pixel);
  const std::vector<kiss_fft_cpx> out = wave.getData();
  double harmonic = 0.0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) harmonic += out[y * w + x].r * std::cos(2 * pi * x / periodPixels);
  harmonic *= 2.0 / (w * h);

  const double magnification = (c.d0 + c.d1) / c.d0;
  const double objectPeriod = periodPixels * pixel / magnification;
  const double z = c.d0 * c.d1 / (c.d0 + c.d1);
  const double expected = 2 * eps * std::sin(pi * lambda * z / (objectPeriod * objectPeriod));
  EXPECT_TRUE(std::abs(harmonic - expected) < 0.01 * std::abs(expected)) << harmonic << " vs " << expected;
}

// M = 2 is the case of the magnified set-up; 1.25 and 4 cover a weaker and a
// stronger magnification, the last one past the first contrast maximum.
INSTANTIATE_TEST_SUITE_P(Magnifications, WeakPhaseGrating,
                         ::testing::Values(GratingCase{0.5, 0.5}, GratingCase{2.0, 0.5}, GratingCase{0.25, 0.75}));

// The host path propagates rows, then columns; it must give the intensity of
// the 2-D spectrum times exp(-i pi lambda z (fx^2 + fy^2)), here from a direct
// DFT in double precision. Waves that are flat over their first and last rows
// take the shortcut for rows of equal samples.
struct HostCase {
  int width, height;
  bool flatBorderRows;
};

std::ostream& operator<<(std::ostream& os, const HostCase& c) {
  return os << c.width << "x" << c.height << (c.flatBorderRows ? " flat border rows" : "");
}

class PropagationOnHost : public ::testing::TestWithParam<HostCase> {};

TEST_P(PropagationOnHost, MatchesTheTwoDimensionalSpectralProduct) {
  const HostCase c = GetParam();
  const int w = c.width, h = c.height;
  const double d0 = 0.3, d1 = 0.4, lambda = 4e-11, pixelX = 1e-6, pixelY = 2e-6;
  std::vector<kiss_fft_cpx> samples = kvr::test::randomSamples(w * h, 9, 0.2f, 1.0f);
  if (c.flatBorderRows)
    for (int x = 0; x < w; ++x) samples[x] = samples[x + (h - 1) * w] = {0.9f, -0.1f};
  std::vector<kvr::test::Complex> spectrum = kvr::test::referenceDft(kvr::test::toComplex(samples), w, h, -1);
  const double z = d1 * (d0 + d1) / d0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double fx = fftFrequencyIndex(x, w) / (w * pixelX), fy = fftFrequencyIndex(y, h) / (h * pixelY);
      spectrum[x + y * w] *= std::polar(1.0, -pi * lambda * z * (fx * fx + fy * fy));
    }
  std::vector<kvr::test::Complex> expected = kvr::test::referenceDft(spectrum, w, h, +1);
  for (auto& v : expected) v = std::norm(v);

  kvr::Image wave(samples, w, h, false, false);
  propagateWave(wave, d0, d1, lambda, pixelX, pixelY);
  const std::vector<kiss_fft_cpx> out = wave.getData();
  EXPECT_TRUE(kvr::test::maxError(out, expected) < 2e-6 * std::sqrt(double(w * h)));
  for (const kiss_fft_cpx& s : out) ASSERT_EQ(s.i, 0.0f);
}

// Odd and even sides, one row, one column, a side of 2, and sizes with a
// partial group of four rows or columns.
INSTANTIATE_TEST_SUITE_P(Grids, PropagationOnHost,
                         ::testing::Values(HostCase{8, 6, false}, HostCase{7, 5, false}, HostCase{1, 4, false},
                                           HostCase{6, 1, false}, HostCase{2, 3, false}, HostCase{18, 11, false},
                                           HostCase{16, 9, true}, HostCase{7, 6, true}));

// Large enough for the parallel passes: the thread count changes no bit.
TEST(PropagationOnHostThreads, ResultDoesNotDependOnTheThreadCount) {
  const int w = 256, h = 130, saved = omp_get_max_threads();
  const std::vector<kiss_fft_cpx> samples = kvr::test::randomSamples(w * h, 21, 0.2f, 1.0f);
  std::vector<kiss_fft_cpx> results[2];
  for (int t = 0; t < 2; ++t) {
    omp_set_num_threads(t == 0 ? 1 : 4);
    kvr::Image wave(samples, w, h, false, false);
    propagateWave(wave, 0.3, 0.4, 4e-11, 1e-6, 1e-6);
    results[t] = wave.getData();
  }
  omp_set_num_threads(saved);
  EXPECT_EQ(std::memcmp(results[0].data(), results[1].data(), results[0].size() * sizeof(kiss_fft_cpx)), 0);
}

// The device twin runs the same per-sample functions; it is compared where a
// GPU exists.
TEST(PropagationOnGpu, MatchesTheHostPath) {
  if (kvr::cudaDeviceCount() == 0) GTEST_SKIP() << "no CUDA device";
  const int w = 48, h = 40;
  std::mt19937 engine(5);
  std::uniform_real_distribution<float> draw(0.5f, 1.0f);
  std::vector<kiss_fft_cpx> samples(w * h);
  for (auto& s : samples) s = {draw(engine), draw(engine) - 0.75f};
  kvr::Image host(samples, w, h, false, false), device(samples, w, h, false, true);
  propagateWave(host, 0.3, 0.4, 4e-11, 1e-6, 1e-6);
  propagateWave(device, 0.3, 0.4, 4e-11, 1e-6, 1e-6);
  const auto a = host.getData(), b = device.getData();
  double err = 0.0;
  for (size_t i = 0; i < a.size(); ++i) err = std::max(err, double(std::abs(a[i].r - b[i].r)) / std::max(1.0f, a[i].r));
  EXPECT_TRUE(err < 1e-5) << err;
}

// A launch that cannot start (here: no block at all, or no device) is reported
// by the launch itself, with the device message.
TEST(PropagationOnGpu, AFailedLaunchIsReportedAtOnce) {
  const auto messageOf = [](auto&& launch) {
    try {
      launch();
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string("<no exception>");
  };
  EXPECT_EQ(messageOf([] { propagateOnGpu(nullptr, FresnelGrid{}); }).rfind("Cuda error with device:", 0), 0u);
  EXPECT_EQ(messageOf([] { removeCoherenceOnGpu(nullptr, 0); }).rfind("Cuda error with device:", 0), 0u);
}

}  // namespace
