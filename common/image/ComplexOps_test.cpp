/*
 * Checks the sample operators against three kinds of reference: std::complex<double> within a
 * tolerance, small integer cases worked out exactly, and division by zero, where NaN is the
 * expected answer. With KVR_HAVE_CUDA defined, a further test computes the same four results on
 * the device and compares them with the host's.
 */
#include "ComplexOps.h"
#include "FftTestSupport_test.h"

#ifdef KVR_HAVE_CUDA
#include "ComplexOpsDevice_test.h"
#endif

#include <gtest/gtest.h>

namespace {

using kvr::test::Complex;
using kvr::test::toComplex;

struct SamplePair {
  kiss_fft_cpx a;
  kiss_fft_cpx b;
};

class SampleOperators : public ::testing::TestWithParam<SamplePair> {
 protected:
  // Relative to the operands' scale: the float result carries a few ulps.
  static double error(const kiss_fft_cpx& actual, Complex expected) {
    // The floor of 1.0 makes the error absolute for small results and relative for large ones, so
    // an expected zero does not divide by zero.
    return std::abs(toComplex(actual) - expected) / std::max(1.0, std::abs(expected));
  }
};

// std::complex<double> is the independent reference of the four formulas.
TEST_P(SampleOperators, MatchComplexArithmetic) {
  const auto [a, b] = GetParam();
  const Complex ca = toComplex(a), cb = toComplex(b);
  EXPECT_TRUE(error(a + b, ca + cb) < 1e-6);
  EXPECT_TRUE(error(a - b, ca - cb) < 1e-6);
  EXPECT_TRUE(error(a * b, ca * cb) < 1e-6);
  EXPECT_TRUE(error(a / b, ca / cb) < 1e-6);
}

// Each second operand is nonzero, so the reference quotient stays finite; the zero divisor has its
// own test below.
INSTANTIATE_TEST_SUITE_P(Cases, SampleOperators,
                         ::testing::Values(SamplePair{{1, 2}, {3, -4}}, SamplePair{{-0.5f, 0.25f}, {0, 1}},
                                           SamplePair{{0, 0}, {2, 0}}, SamplePair{{1e3f, -1e-3f}, {-7, 0.5f}},
                                           SamplePair{{3, 4}, {3, 4}}, SamplePair{{1, 0}, {0, -1}}));

TEST(SampleOperators, ProductIsTheComplexProductNotComponentWise) {
  const kiss_fft_cpx p = kiss_fft_cpx{1, 2} * kiss_fft_cpx{1, 2};
  // (1 + 2i)^2 = (1 - 4) + (2 + 2)i. A component-wise product would give 1 and 4, so the real part
  // is what tells the two apart.
  EXPECT_EQ(p.r, -3.0f);
  EXPECT_EQ(p.i, 4.0f);
}

TEST(SampleOperators, DivisionByZeroGivesNaNWithoutError) {
  const kiss_fft_cpx q = kiss_fft_cpx{1, 2} / kiss_fft_cpx{0, 0};
  // Both numerators and the divisor's squared modulus are 0, and 0/0 is NaN.
  EXPECT_TRUE(std::isnan(q.r));
  EXPECT_TRUE(std::isnan(q.i));
}

TEST(SampleOperators, RealFactorAndModulus) {
  const kiss_fft_cpx s{3, -4};
  const kiss_fft_cpx scaled = kvr::complexTimesReal(s, 0.5f);
  EXPECT_EQ(scaled.r, 1.5f);
  EXPECT_EQ(scaled.i, -2.0f);
  const kiss_fft_cpx divided = kvr::complexOverReal(s, 4.0f);
  EXPECT_EQ(divided.r, 0.75f);
  EXPECT_EQ(divided.i, -1.0f);
  EXPECT_EQ(kvr::complexModulus(s), 5.0f);
}

#ifdef KVR_HAVE_CUDA
// Products and quotients may contract into fused multiply-adds on the device:
// agreement to a few ulps, not bit for bit.
TEST(SampleOperators, DeviceOperatorsMatchTheHostOnes) {
  KVR_SKIP_WITHOUT_GPU();
  const auto a = kvr::test::randomSamples(1000, 31);
  const auto b = kvr::test::randomSamples(1000, 32, 0.5f, 2.0f);
  std::vector<kiss_fft_cpx> host;
  // The order within each i must match the one sampleOperatorsOnDevice returns: sum, difference,
  // product, quotient.
  for (size_t i = 0; i < a.size(); ++i)
    for (const kiss_fft_cpx& r : {a[i] + b[i], a[i] - b[i], a[i] * b[i], a[i] / b[i]}) host.push_back(r);
  EXPECT_TRUE(kvr::test::maxError(sampleOperatorsOnDevice(a, b), host) < 1e-5);
}
#endif

}  // namespace
