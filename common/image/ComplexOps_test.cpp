#include "ComplexOps.h"
#include "FftTestSupport.h"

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

INSTANTIATE_TEST_SUITE_P(Cases, SampleOperators,
                         ::testing::Values(SamplePair{{1, 2}, {3, -4}}, SamplePair{{-0.5f, 0.25f}, {0, 1}},
                                           SamplePair{{0, 0}, {2, 0}}, SamplePair{{1e3f, -1e-3f}, {-7, 0.5f}},
                                           SamplePair{{3, 4}, {3, 4}}, SamplePair{{1, 0}, {0, -1}}));

TEST(SampleOperators, ProductIsTheComplexProductNotComponentWise) {
  const kiss_fft_cpx p = kiss_fft_cpx{1, 2} * kiss_fft_cpx{1, 2};
  EXPECT_EQ(p.r, -3.0f);
  EXPECT_EQ(p.i, 4.0f);
}

TEST(SampleOperators, DivisionByZeroGivesNaNWithoutError) {
  const kiss_fft_cpx q = kiss_fft_cpx{1, 2} / kiss_fft_cpx{0, 0};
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

}  // namespace
