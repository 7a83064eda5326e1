// The wave conversion: the per-sample transmission against complex
// exponentials computed in double precision, the host path over a whole
// image, and the GPU path against the host one where a device is present.

#include "common/image/ImageFFT.h"
#include "renderer/casting/ProjectionScreen.h"
#include "WaveConversion.h"

#include "common/core/Device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

using Complex = std::complex<double>;

// Error as a fraction of the expected modulus. The floor of 1e-30 keeps an expected zero from
// dividing by zero: an exact match still gives 0, and anything else gives a huge error.
double relativeError(const kiss_fft_cpx& got, const Complex& want) {
  return std::abs(Complex(got.r, got.i) - want) / std::max(std::abs(want), 1e-30);
}

struct SampleCase {
  const char* name;
  float attenuation;  // 1/m
  float phase;        // rad/m
  float pathLength;   // m
  kiss_fft_cpx wave;
};

std::ostream& operator<<(std::ostream& os, const SampleCase& c) { return os << c.name; }

class TransmitSample : public testing::TestWithParam<SampleCase> {};

TEST_P(TransmitSample, MatchesTheComplexExponential) {
  const SampleCase c = GetParam();
  // Each product is widened to double before it is formed, so the reference does not share the
  // single-precision rounding of phase * t that the tolerance below allows for.
  const Complex want = Complex(c.wave.r, c.wave.i) * std::exp(-double(c.attenuation) * c.pathLength) *
                       std::exp(Complex(0.0, double(c.phase) * c.pathLength));
  const double err = relativeError(kvr::transmitSample(c.wave, c.pathLength, c.attenuation, c.phase), want);
  // The single-precision product phase * t carries a rounding of its own
  // size times 2^-24, which becomes an absolute phase error.
  const double tolerance = 2e-6 + 2.4e-7 * std::fabs(double(c.phase) * c.pathLength);
  // The phase term dominates for long paths: -6.0e5 rad/m over 1e-2 m is -6000 rad, which allows
  // 2e-6 + 2.4e-7 * 6000, about 1.44e-3. A NaN error fails, as it compares false.
  EXPECT_TRUE(err < tolerance) << err;
}

// The strong absorber has attenuation * t = 3.0e3 * 5e-3 = 15, an amplitude near 3e-7. Only a
// relative error tells that from zero. The names become part of the test names, so they must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransmitSample,
    testing::Values(SampleCase{"water1mmAt20keV", 0.5f * 80.0f, -2.3e3f, 1e-3f, {1.0f, 0.0f}},
                    SampleCase{"complexWave", 12.5f, 4.0e4f, 2.5e-4f, {0.3f, -0.7f}},
                    SampleCase{"phaseWrapsManyTurns", 0.0f, -6.0e5f, 1e-2f, {0.0f, 1.0f}},
                    SampleCase{"strongAbsorber", 3.0e3f, 0.0f, 5e-3f, {2.0f, 1.0f}}),
    [](const testing::TestParamInfo<SampleCase>& info) { return std::string(info.param.name); });

// With t = 0 the amplitude and the cosine are exactly 1 and the sine is zero, so the comparison is
// exact and needs no tolerance, however large the two coefficients are.
TEST(TransmitSample, ZeroPathKeepsTheSampleExactly) {
  const kiss_fft_cpx wave{0.123f, -4.56f};
  const kiss_fft_cpx out = kvr::transmitSample(wave, 0.0f, 37.0f, -1.0e5f);
  EXPECT_EQ(out.r, wave.r);
  EXPECT_EQ(out.i, wave.i);
}

// The exponent is 150 * 2e-3 = 0.3. The real part may differ by a few units in the last place, but
// the imaginary part must be exactly zero because sin(0) is.
TEST(TransmitSample, ZeroPhaseIsAPureAmplitudeFactor) {
  const kiss_fft_cpx out = kvr::transmitSample(kiss_fft_cpx{1.0f, 0.0f}, 2e-3f, 150.0f, 0.0f);
  EXPECT_FLOAT_EQ(out.r, std::exp(-0.3f));
  EXPECT_EQ(out.i, 0.0f);
}

// A screen whose path lengths grow along the image, and a wave of mixed samples.
struct WaveFixture : testing::Test {
  static constexpr int width = 19, height = 17;  // count not a multiple of 256
  ProjectionScreen screen{width, height};
  std::vector<kiss_fft_cpx> samples;
  float attenuation = 60.0f, phase = -3.0e3f;

  // Path lengths run from 0 to 3.22e-3 m, so the phase reaches about -9.7 rad. The sample pattern
  // repeats only after 35 pixels, and its real part stays at 1 or more, which keeps the relative
  // errors well defined.
  WaveFixture() {
    for (int i = 0; i < width * height; ++i) {
      screen.pathLengths[static_cast<size_t>(i)] = 1e-5f * static_cast<float>(i);
      samples.push_back(kiss_fft_cpx{1.0f + 0.01f * float(i % 7), -0.02f * float(i % 5)});
    }
  }

  // Recomputes each expected sample from the fixture's own input and path length, so got must be
  // in pixel order and no longer than samples.
  double maxErrorAgainstExponentials(const std::vector<kiss_fft_cpx>& got) const {
    double worst = 0.0;
    for (size_t i = 0; i < got.size(); ++i) {
      const double t = screen.pathLengths[i];
      const Complex want = Complex(samples[i].r, samples[i].i) * std::exp(-double(attenuation) * t) *
                           std::exp(Complex(0.0, double(phase) * t));
      const double err = relativeError(got[i], want);
      if (!(err <= worst)) worst = err;  // keeps a NaN
    }
    return worst;
  }
};

TEST_F(WaveFixture, HostPathConvertsEveryPixel) {
  kvr::Image wave(samples, width, height, false, false);
  screen.convertToWave(wave, attenuation, phase);
  const double err = maxErrorAgainstExponentials(wave.getData());
  EXPECT_TRUE(err < 2e-6) << err;
}

// convertToWave asks for no transform itself; it relies on getDataPtr to return spatial samples.
// The flag shows that the wave is left in that domain.
TEST_F(WaveFixture, FrequencyDomainWaveIsBroughtBackAndStaysSpatial) {
  kvr::Image wave(samples, width, height, false, false);
  wave.toFrequencyDomain();
  screen.convertToWave(wave, attenuation, phase);
  EXPECT_FALSE(wave.inFrequencyDomain);
  const double err = maxErrorAgainstExponentials(wave.getData());
  EXPECT_TRUE(err < 1e-5) << err;  // the round trip through the FFT adds its rounding
}

// Only the width differs, 20 against 19, so the width check alone has to refuse the wave before
// its 340 samples are paired with 323 path lengths.
TEST_F(WaveFixture, WaveOfAnotherSizeIsRefused) {
  kvr::Image wave(width + 1, height, false, false);
  EXPECT_THROW(screen.convertToWave(wave, attenuation, phase), std::invalid_argument);
}

// Here the host result is the reference, so the bound has to cover the single-precision rounding
// of both paths.
TEST_F(WaveFixture, GpuPathMatchesTheHostPath) {
  if (kvr::cudaDeviceCount() == 0) GTEST_SKIP() << "no CUDA device";
  kvr::Image host(samples, width, height, false, false);
  kvr::Image gpu(samples, width, height, false, true);
  screen.convertToWave(host, attenuation, phase);
  screen.convertToWave(gpu, attenuation, phase);
  const std::vector<kiss_fft_cpx> a = host.getData(), b = gpu.getData();
  double worst = 0.0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double err = relativeError(b[i], Complex(a[i].r, a[i].i));
    if (!(err <= worst)) worst = err;
  }
  EXPECT_TRUE(worst < 1e-5) << worst;
}

}  // namespace
