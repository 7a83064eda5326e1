// The host 2-D transform: its real-input and Hermitian shortcuts against the
// direct DFT, and results that do not depend on the thread count.

#include "FftTestSupport_test.h"
#include "HostFft.h"
#include "HostFftWide.h"
#include "ImageFFT.h"

#include <gtest/gtest.h>
#include <kiss_fftr.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using kvr::HostFftPlan;
using kvr::Image;
using kvr::test::Complex;
using kvr::test::maxError;

using kvr::test::Size;

std::vector<kiss_fft_cpx> realSamples(int n, unsigned seed) {
  std::vector<kiss_fft_cpx> s = kvr::test::randomSamples(n, seed);
  for (kiss_fft_cpx& v : s) v.i = 0.0f;
  return s;
}

// Largest |a - conj(a mirrored)| relation broken: 0 when exactly Hermitian.
int hermitianViolations(const std::vector<kiss_fft_cpx>& s, int w, int h) {
  int count = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const kiss_fft_cpx& a = s[x + y * w];
      const kiss_fft_cpx& m = s[(w - x) % w + ((h - y) % h) * w];
      if (!(a.r == m.r && a.i == -m.i)) ++count;
    }
  return count;
}

bool bitwiseEqual(const std::vector<kiss_fft_cpx>& a, const std::vector<kiss_fft_cpx>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(kiss_fft_cpx)) == 0;
}

class RealInput : public ::testing::TestWithParam<Size> {
 protected:
  int w() const { return GetParam().width; }
  int h() const { return GetParam().height; }
  int n() const { return w() * h(); }
};

// A real image's spectrum is the DFT, exactly Hermitian (the inverse relies on
// that to take its real path), and comes back with imaginary parts exactly 0.
TEST_P(RealInput, SpectrumIsTheDftAndExactlyHermitianAndComesBackReal) {
  const auto samples = realSamples(n(), 11);
  Image image(samples, w(), h(), false, false);
  const auto spectrum = image.getFFT();
  EXPECT_TRUE(maxError(spectrum, kvr::test::referenceDft(kvr::test::toComplex(samples), w(), h(), -1)) < 2e-6 * n());
  EXPECT_EQ(hermitianViolations(spectrum, w(), h()), 0);
  const auto back = image.getData();
  EXPECT_TRUE(maxError(back, samples) < 1e-5);
  for (const kiss_fft_cpx& s : back) ASSERT_EQ(s.i, 0.0f);
}

// A real filter that is even in frequency keeps the spectrum Hermitian: the
// blurred image stays real. One that is not gives a complex image.
TEST_P(RealInput, EvenFiltersKeepTheImageRealOddOnesDoNot) {
  const auto samples = realSamples(n(), 12);
  std::vector<float> even(n()), odd(n());
  for (int y = 0; y < h(); ++y)
    for (int x = 0; x < w(); ++x) {
      const int kx = ((x + w() / 2) % w()) - w() / 2, ky = ((y + h() / 2) % h()) - h() / 2;
      even[x + y * w()] = 1.0f / (1.0f + 0.1f * static_cast<float>(kx * kx + ky * ky));
      odd[x + y * w()] = 1.0f + 0.25f * static_cast<float>(x + 2 * y);
    }
  for (const auto* filter : {&even, &odd}) {
    Image image(samples, w(), h(), false, false);
    std::vector<Complex> spectrum = kvr::test::referenceDft(kvr::test::toComplex(samples), w(), h(), -1);
    for (int i = 0; i < n(); ++i) spectrum[i] *= (*filter)[i];
    const auto expected = kvr::test::referenceDft(spectrum, w(), h(), +1);
    image ^= filter->data();
    const auto result = image.getData();
    EXPECT_TRUE(maxError(result, expected) < 1e-5) << (filter == &even ? "even" : "odd");
    if (filter == &even && w() % 2 == 0) {
      for (const kiss_fft_cpx& v : result) ASSERT_EQ(v.i, 0.0f) << "the even filter left imaginary parts";
    }
  }
}

// Even and odd sides (the real split needs an even width), one row, one
// column, a width of 2, and an image big enough for the parallel passes.
INSTANTIATE_TEST_SUITE_P(Sizes, RealInput,
                         ::testing::Values(Size{8, 6}, Size{6, 5}, Size{10, 1}, Size{1, 8}, Size{2, 3}, Size{9, 4},
                                           Size{12, 7}));

TEST(HostFftPlan, RowSplitMatchesKissFftr) {
  constexpr int w = 64;
  const auto samples = realSamples(w, 21);
  std::vector<float> values(w);
  for (int x = 0; x < w; ++x) values[x] = samples[x].r;
  kiss_fftr_cfg cfg = kiss_fftr_alloc(w, 0, nullptr, nullptr);
  std::vector<kiss_fft_cpx> expected(w / 2 + 1);
  kiss_fftr(cfg, values.data(), expected.data());
  std::free(cfg);
  Image image(samples, w, 1, false, false);
  const auto spectrum = image.getFFT();
  for (int k = 0; k <= w / 2; ++k) {
    EXPECT_NEAR(spectrum[k].r, expected[k].r, 1e-5f) << k;
    EXPECT_NEAR(spectrum[k].i, expected[k].i, 1e-5f) << k;
  }
}

// Every line is transformed the same way whichever thread takes it, so the
// thread count changes no bit, for complex and real images, both ways.
TEST(HostFftPlan, ResultsDoNotDependOnTheThreadCount) {
  constexpr int w = 256, h = 130;  // above the parallel threshold; h not a multiple of the thread count
  const HostFftPlan* forward = HostFftPlan::get(w, h, false);
  const HostFftPlan* inverse = HostFftPlan::get(w, h, true);
  for (bool real : {false, true}) {
    const auto samples = real ? realSamples(w * h, 31) : kvr::test::randomSamples(w * h, 31);
    std::vector<kiss_fft_cpx> spectrum1(samples.size()), image1(samples.size());
    forward->runWith(samples.data(), spectrum1.data(), 1);
    inverse->runWith(spectrum1.data(), image1.data(), 1);
    EXPECT_TRUE(maxError(image1, samples) < 1e-5);
    for (int threads : {2, 3, 8}) {
      std::vector<kiss_fft_cpx> spectrum(samples.size()), image(samples.size());
      forward->runWith(samples.data(), spectrum.data(), threads);
      inverse->runWith(spectrum.data(), image.data(), threads);
      EXPECT_TRUE(bitwiseEqual(spectrum, spectrum1)) << (real ? "real, " : "complex, ") << threads << " threads";
      EXPECT_TRUE(bitwiseEqual(image, image1)) << (real ? "real, " : "complex, ") << threads << " threads";
    }
  }
}

// Renderer threads transform images of one size at once through the shared
// plan; each must get what a lone transform gives. Below the parallel
// threshold each runs alone; above it, several callers share the helpers.
TEST(HostFftPlan, ConcurrentTransformsOfOneSizeAgree) {
  for (const Size size : {Size{64, 48}, Size{256, 160}}) {
    constexpr int callers = 4;
    const auto samples = kvr::test::randomSamples(size.width * size.height, 41);
    const std::vector<kiss_fft_cpx> alone = Image(samples, size.width, size.height, false, false).getFFT();
    std::vector<std::vector<kiss_fft_cpx>> spectra(callers);
    std::vector<std::thread> threads;
    for (int t = 0; t < callers; ++t)
      threads.emplace_back([&, t] {
        for (int round = 0; round < 10; ++round)
          spectra[static_cast<size_t>(t)] = Image(samples, size.width, size.height, false, false).getFFT();
      });
    for (std::thread& t : threads) t.join();
    for (const auto& s : spectra) EXPECT_TRUE(bitwiseEqual(s, alone)) << size;
  }
}

// A separable filter: rows times rowFactors, columns times columnFactors.
struct FilterCase {
  const char* name;
  int width, height;
  bool unitZeroFrequency;  // rowFactors[0] == 1: flat rows may be skipped
};

std::vector<kiss_fft_cpx> factorsOf(int n, unsigned seed, bool unitZeroFrequency) {
  std::vector<kiss_fft_cpx> f = kvr::test::randomSamples(n, seed);
  if (unitZeroFrequency) f[0] = {1.0f, 0.0f};
  return f;
}

class SeparableFilter : public ::testing::TestWithParam<FilterCase> {};

// Against the direct DFT of the image, times rowFactors[x] * columnFactors[y],
// transformed back; the image has flat rows (all samples equal), its first
// eight and its last, which only a unit zero-frequency factor may leave alone.
TEST_P(SeparableFilter, IsTheSpectrumTimesTheFactorProduct) {
  const FilterCase c = GetParam();
  const int w = c.width, h = c.height;
  std::vector<kiss_fft_cpx> samples = kvr::test::randomSamples(w * h, 51);
  for (int y = 0; y < h; ++y)
    if (y < 8 || y == h - 1) std::fill_n(samples.begin() + y * w, w, kiss_fft_cpx{0.5f, -0.25f});
  const auto rows = factorsOf(w, 52, c.unitZeroFrequency), columns = factorsOf(h, 53, false);
  std::vector<Complex> spectrum = kvr::test::referenceDft(kvr::test::toComplex(samples), w, h, -1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) spectrum[x + y * w] *= kvr::test::toComplex(rows[x]) * kvr::test::toComplex(columns[y]);
  const std::vector<Complex> expected = kvr::test::referenceDft(spectrum, w, h, +1);
  std::vector<kiss_fft_cpx> filtered = samples;
  kvr::filterSeparably(filtered.data(), w, h, rows.data(), columns.data(), kvr::FilteredSamples::complex);
  EXPECT_TRUE(maxError(filtered, expected) < 2e-6 * w * h);
  std::vector<kiss_fft_cpx> intensity = samples;
  kvr::filterSeparably(intensity.data(), w, h, rows.data(), columns.data(), kvr::FilteredSamples::intensity);
  std::vector<Complex> expectedIntensity;
  for (const Complex& v : expected) expectedIntensity.emplace_back(std::norm(v), 0.0);
  EXPECT_TRUE(maxError(intensity, expectedIntensity) < 4e-6 * w * h);
}

// Partial groups of four and eight lines, odd and prime lengths (generic
// butterflies), one row, one column.
INSTANTIATE_TEST_SUITE_P(Sizes, SeparableFilter,
                         ::testing::Values(FilterCase{"square", 8, 8, true}, FilterCase{"oddPrimes", 7, 11, true},
                                           FilterCase{"partialGroups", 20, 21, true},
                                           FilterCase{"zeroFrequencyNotOne", 12, 18, false},
                                           FilterCase{"oneRow", 9, 1, false}, FilterCase{"oneColumn", 1, 6, true}));

// The eight-lane path, where the processor has it, gives the four-lane bits,
// on any number of threads.
TEST(SeparableFilterLanes, EightLanesGiveTheBitsOfFour) {
  if (!kvr::detail::wideLanesAvailable()) GTEST_SKIP() << "no AVX2 on this processor";
  for (const Size size : {Size{37, 29}, Size{64, 48}, Size{20, 9}, Size{256, 130}}) {
    const int w = size.width, h = size.height;
    const auto samples = kvr::test::randomSamples(w * h, 61);
    const auto rows = factorsOf(w, 62, true), columns = factorsOf(h, 63, false);
    std::vector<kiss_fft_cpx> four = samples, eight = samples;
    kvr::detail::filterSeparablyFourLanes(four.data(), w, h, rows.data(), columns.data(), false, 1);
    kvr::detail::filterSeparablyWide(eight.data(), w, h, rows.data(), columns.data(), false, 4);
    EXPECT_TRUE(bitwiseEqual(four, eight)) << size;
  }
}

TEST(HostFftPlan, OnePlanPerSizeAndDirection) {
  EXPECT_EQ(HostFftPlan::get(40, 30, false), HostFftPlan::get(40, 30, false));
  EXPECT_NE(HostFftPlan::get(40, 30, false), HostFftPlan::get(40, 30, true));
  EXPECT_NE(HostFftPlan::get(40, 30, false), HostFftPlan::get(30, 40, false));
  Image a(40, 30, false, false), b(40, 30, false, false);
  EXPECT_EQ(a.kissFwd, b.kissFwd);
  EXPECT_EQ(a.kissInv, HostFftPlan::get(40, 30, true));
}

}  // namespace
