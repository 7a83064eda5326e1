/*
 * Checks the host versions of the image operators against references worked out in double
 * precision. A table of cases runs each operator on two images that start as spectra, and compares
 * every sample as well as the domain the right operand ends in. Separate tests cover what the
 * table cannot show: mixed domains, convolution, transfer functions, an image used as its own
 * operand and division by zero. The last suite gives operators images of different shapes and
 * expects an exception, a log entry and both images unchanged.
 */
#include "ImageFFT.h"
#include "FftTestSupport_test.h"
#include "common/core/Log.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using kvr::Image;
using kvr::test::Complex;
using kvr::test::maxError;
using kvr::test::operator<<;

// The sides differ, so code that swaps width and height puts samples in the wrong place and fails
// the comparison.
constexpr int W = 5;
constexpr int H = 3;
constexpr int N = W * H;

// One row of the operator table: what to run on (a, b, factors) and the value
// every sample must hold afterwards, computed in double precision.
struct OperatorCase {
  // Becomes the last part of the test's name, so it has to be letters and digits and unique in the
  // table.
  const char* name;
  kvr::test::ImageRun run;
  std::function<Complex(Complex a, Complex b, double factor)> expected;
  // Checked on the right image only: true where the operator works on spectra or does not use that
  // image at all.
  bool operandsInFrequencyAfter;
};

// Used by the operators under test and, through valueC, by the references, so the two cannot drift
// apart.
const kiss_fft_cpx value{0.5f, -2.0f};

class HostOperators : public ::testing::TestWithParam<OperatorCase> {
 protected:
  std::vector<kiss_fft_cpx> a = kvr::test::randomSamples(N, 1);
  std::vector<kiss_fft_cpx> b = kvr::test::randomSamples(N, 2, 0.5f, 2.0f);  // away from zero for the quotient
  std::vector<float> factors = std::vector<float>(N);
  void SetUp() override {
    // Runs from -1 to 2.5 in steps of 0.25, so negative factors are covered, and so is an exact
    // zero at index 4.
    for (int i = 0; i < N; ++i) factors[i] = 0.25f * i - 1.0f;
  }
};

// Operands start in the frequency domain, so every operator must settle them first.
TEST_P(HostOperators, EverySampleMatchesTheReference) {
  const OperatorCase& c = GetParam();
  std::vector<Complex> expected;
  // The reference comes from the spatial samples, before any transform. That is enough for sums
  // too, since the result is read back through getData in the spatial domain.
  for (int i = 0; i < N; ++i) expected.push_back(c.expected(Complex(a[i].r, a[i].i), Complex(b[i].r, b[i].i), factors[i]));
  Image left(a, W, H, false, false), right(b, W, H, false, false);
  left.fft();
  right.fft();
  const auto result = c.run(left, right, factors.data());
  EXPECT_TRUE(maxError(result, expected) < 1e-5);
  EXPECT_EQ(right.inFrequencyDomain, c.operandsInFrequencyAfter);
}

Complex valueC() { return Complex(value.r, value.i); }

// The last value of a row follows from the operator. Sums take the left image's domain, here
// frequency, so the right one stays there; products and quotients of images bring it back to
// spatial. The rows with factors, a value or fill ignore the right image, which keeps the spectrum
// it was given.
INSTANTIATE_TEST_SUITE_P(
    Table, HostOperators,
    ::testing::Values(
        OperatorCase{"plus", [](Image& a, Image& b, const float*) { return (a + b).getData(); },
                     [](Complex a, Complex b, double) { return a + b; }, true},
        OperatorCase{"minus", [](Image& a, Image& b, const float*) { return (a - b).getData(); },
                     [](Complex a, Complex b, double) { return a - b; }, true},
        OperatorCase{"times", [](Image& a, Image& b, const float*) { return (a * b).getData(); },
                     [](Complex a, Complex b, double) { return a * b; }, false},
        OperatorCase{"divide", [](Image& a, Image& b, const float*) { return (a / b).getData(); },
                     [](Complex a, Complex b, double) { return a / b; }, false},
        OperatorCase{"plusAssign", [](Image& a, Image& b, const float*) { return (a += b).getData(); },
                     [](Complex a, Complex b, double) { return a + b; }, true},
        OperatorCase{"minusAssign", [](Image& a, Image& b, const float*) { return (a -= b).getData(); },
                     [](Complex a, Complex b, double) { return a - b; }, true},
        OperatorCase{"timesAssign", [](Image& a, Image& b, const float*) { return (a *= b).getData(); },
                     [](Complex a, Complex b, double) { return a * b; }, false},
        OperatorCase{"divideAssign", [](Image& a, Image& b, const float*) { return (a /= b).getData(); },
                     [](Complex a, Complex b, double) { return a / b; }, false},
        OperatorCase{"timesFactors", [](Image& a, Image&, const float* f) { return (a *= f).getData(); },
                     [](Complex a, Complex, double f) { return a * f; }, true},
        OperatorCase{"timesValue", [](Image& a, Image&, const float*) { return (a *= value).getData(); },
                     [](Complex a, Complex, double) { return a * valueC(); }, true},
        OperatorCase{"plusValue", [](Image& a, Image&, const float*) { return (a += value).getData(); },
                     [](Complex a, Complex, double) { return a + valueC(); }, true},
        OperatorCase{"fill",
                     [](Image& a, Image&, const float*) {
                       a.fill(value);
                       return a.getData();
                     },
                     [](Complex, Complex, double) { return valueC(); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the left image is transformed beforehand, so the sum has to bring the right one into the
// frequency domain, and leaves it there.
TEST(HostOperatorDomains, SumWorksInThisImagesDomain) {
  const auto a = kvr::test::randomSamples(N, 3), b = kvr::test::randomSamples(N, 4);
  Image left(a, W, H, false, false), right(b, W, H, false, false);
  left.fft();
  Image sum = left + right;
  EXPECT_TRUE(sum.inFrequencyDomain);
  EXPECT_TRUE(right.inFrequencyDomain);
  // By now both images hold spectra, so the in-place form is tried without a change of domain.
  left += right;
  EXPECT_TRUE(left.inFrequencyDomain);
  Image spectrumA(a, W, H, false, false), spectrumB(b, W, H, false, false);
  const auto fa = spectrumA.getFFT(), fb = spectrumB.getFFT();
  std::vector<Complex> expected;
  // Because the transform is linear, the spectrum of the sum is the sum of the two spectra. They
  // come from fresh images, untouched by the operators above.
  for (int i = 0; i < N; ++i) expected.push_back(kvr::test::toComplex(fa[i]) + kvr::test::toComplex(fb[i]));
  EXPECT_TRUE(maxError(left.getFFT(), expected) < 1e-5);
  EXPECT_TRUE(maxError(sum.getFFT(), expected) < 1e-5);
}

// A spectral product is a circular convolution: with a unit spike at column 1
// the image moves one column to the right, wrapping around.
TEST(HostOperatorDomains, SpectralProductConvolvesCircularly) {
  const auto a = kvr::test::randomSamples(N, 5);
  std::vector<float> spike(N, 0.0f);
  // Index 1 is column 1 of row 0, so the shift is along the rows only and no sample changes row.
  spike[1] = 1.0f;
  Image image(a, W, H, false, false), kernel(spike, W, H, false, false);
  image ^= kernel;
  EXPECT_TRUE(image.inFrequencyDomain);
  EXPECT_TRUE(kernel.inFrequencyDomain);
  std::vector<kiss_fft_cpx> shifted(N);
  // With W = 5, column 4 goes to (4 + 1) % 5 = 0 of the same row, which is the wrap a circular
  // convolution makes.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) shifted[(x + 1) % W + y * W] = a[x + y * W];
  EXPECT_TRUE(maxError(image.getData(), shifted) < 1e-5);
}

TEST(HostOperatorDomains, RealTransferFunctionsActOnTheSpectrum) {
  const auto a = kvr::test::randomSamples(N, 6);
  Image passAll(a, W, H, false, false);
  // The temporary vector lives until the end of the full statement, so the pointer holds for the
  // whole call.
  passAll ^= std::vector<float>(N, 1.0f).data();
  EXPECT_TRUE(passAll.inFrequencyDomain);
  EXPECT_TRUE(maxError(passAll.getData(), a) < 1e-5);

  std::vector<float> meanOnly(N, 0.0f);
  // Index 0 is the zero frequency, the sum of all samples. Keeping it alone leaves an image whose
  // every sample is the average.
  meanOnly[0] = 1.0f;
  Image mean(a, W, H, false, false);
  mean ^= meanOnly.data();
  Complex average = 0.0;
  for (const auto& s : a) average += kvr::test::toComplex(s) / double(N);
  EXPECT_TRUE(maxError(mean.getData(), std::vector<Complex>(N, average)) < 1e-5);
}

TEST(HostOperatorDomains, FillAbandonsTheSpectrum) {
  Image image(kvr::test::randomSamples(N, 8), W, H, true, false);
  image.fill(kiss_fft_cpx{1, 0});
  EXPECT_FALSE(image.inFrequencyDomain);
  // The forward transform is not normalised: a constant 1 over 15 samples sums to 15 at index 0
  // and cancels to 0 at every other frequency.
  std::vector<Complex> spike(N);
  spike[0] = N;
  EXPECT_TRUE(maxError(image.getFFT(), spike) < 1e-4);
}

TEST(HostOperatorDomains, AnImageMayBeItsOwnOperand) {
  Image image(std::vector<kiss_fft_cpx>(N, kiss_fft_cpx{1, 2}), W, H, false, false);
  // (1 + 2i) squared is 1 - 4 + 4i = -3 + 4i, and adding that to itself gives -6 + 8i. These small
  // whole numbers are exact in float and no transform is involved, so the error can be required to
  // be zero. A loop that wrote the real part before reading it for the imaginary one would fail
  // here.
  image *= image;
  EXPECT_TRUE(maxError(image.getData(), std::vector<Complex>(N, Complex(-3, 4))) == 0.0);
  image += image;
  EXPECT_TRUE(maxError(image.getData(), std::vector<Complex>(N, Complex(-6, 8))) == 0.0);
}

TEST(HostOperatorDomains, DivisionByAZeroSampleGivesNaNThere) {
  std::vector<kiss_fft_cpx> divisor(N, kiss_fft_cpx{2, 0});
  // One zero among twos: sample 4 must be NaN in both parts, not infinite, while its neighbour 3
  // still gives (1 + i) / 2, with real part 0.5.
  divisor[4] = kiss_fft_cpx{0, 0};
  Image a(std::vector<kiss_fft_cpx>(N, kiss_fft_cpx{1, 1}), W, H, false, false), b(divisor, W, H, false, false);
  const auto q = (a / b).getData();
  EXPECT_TRUE(std::isnan(q[4].r) && std::isnan(q[4].i));
  EXPECT_EQ(q[3].r, 0.5f);
}

struct MismatchCase {
  // Also the text expected in the log, so it must match, letter for letter, the function name the
  // operator passes to checkOperand.
  const char* name;
  std::function<void(Image&, Image&)> run;
};

class OperatorSizeMismatch : public ::testing::TestWithParam<MismatchCase> {};

// 4x3 and 3x4 hold the same number of samples: only a test of both sides catches them.
TEST_P(OperatorSizeMismatch, FailsBeforeTouchingEitherImage) {
  // The two images start in different domains, so an operator that prepared its buffers before the
  // check would be caught: a sum would turn the right image into a spectrum, and a product would
  // bring the left one back to spatial.
  Image left(4, 3, false, true), right(3, 4, false, false);
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);  // where the stacks go
  // The level and the sink have to be in place before the operator runs, or its log entry would be
  // missed.
  kvr::log::CaptureSink capture;
  try {
    GetParam().run(left, right);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    // The exception's text leaves out the function name given to KVR_THROW; that name is looked
    // for in the log below.
    EXPECT_STREQ(e.what(), "Image sizes are different.");
  }
  // The operator is the developer's: at the debug level, with the stack.
  EXPECT_TRUE(capture.contains(std::string("Associated stack : ") + GetParam().name + ": Image sizes are different."));
  // Both flags are as constructed, which shows that the check came before any transform.
  EXPECT_TRUE(left.inFrequencyDomain);
  EXPECT_FALSE(right.inFrequencyDomain);
}

// Lists the operators that take a second image, the ones with sizes to compare. There is no name
// generator as in the table above: names such as "kvr::Image::operator+" are not valid test names,
// so the cases are numbered.
INSTANTIATE_TEST_SUITE_P(
    Operators, OperatorSizeMismatch,
    ::testing::Values(MismatchCase{"kvr::Image::operator+", [](Image& a, Image& b) { a + b; }},
                      MismatchCase{"kvr::Image::operator-", [](Image& a, Image& b) { a - b; }},
                      MismatchCase{"kvr::Image::operator*", [](Image& a, Image& b) { a* b; }},
                      MismatchCase{"kvr::Image::operator/", [](Image& a, Image& b) { a / b; }},
                      MismatchCase{"kvr::Image::operator+=", [](Image& a, Image& b) { a += b; }},
                      MismatchCase{"kvr::Image::operator-=", [](Image& a, Image& b) { a -= b; }},
                      MismatchCase{"kvr::Image::operator*=", [](Image& a, Image& b) { a *= b; }},
                      MismatchCase{"kvr::Image::operator/=", [](Image& a, Image& b) { a /= b; }},
                      MismatchCase{"kvr::Image::operator^=", [](Image& a, Image& b) { a ^= b; }}));

}  // namespace
