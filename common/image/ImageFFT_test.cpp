/*
 * Tests the host transforms against results known by hand or from a reference transform, then
 * moving, size limits, the cuFFT result names and the arithmetic of kernel launches. The
 * parameterised transform cases take their width and height from one table of sizes, while the
 * plain ones fix a size that makes a single property visible. Bounds on computed spectra grow with
 * the sample count where the bins do, and are exactly zero where samples are only stored or moved,
 * or are all zero.
 */
#include "ImageBackend.h"
#include "ImageFFT.h"
#include "FftTestSupport_test.h"

#include <gtest/gtest.h>

namespace {

using kvr::Image;
using kvr::test::Complex;
using kvr::test::maxError;

using kvr::test::Size;

class HostTransform : public ::testing::TestWithParam<Size> {
 protected:
  int w() const { return GetParam().width; }
  int h() const { return GetParam().height; }
  int n() const { return w() * h(); }
};

TEST_P(HostTransform, NewImageIsZeroInBothDomains) {
  for (bool frequency : {false, true}) {
    Image image(w(), h(), false, frequency);
    EXPECT_EQ(image.inFrequencyDomain, frequency);
    // Zeros stay exactly zero through either transform, so no tolerance is needed, whichever
    // buffer counts as current at first.
    const std::vector<Complex> zeros(n());
    EXPECT_TRUE(maxError(image.getFFT(), zeros) == 0.0);
    EXPECT_TRUE(maxError(image.getData(), zeros) == 0.0);
  }
}

TEST_P(HostTransform, AllOnesGiveTheSampleCountAtTheOriginOnly) {
  Image image(std::vector<float>(n(), 1.0f), w(), h(), false, false);
  image.fft();
  std::vector<Complex> expected(n());
  expected[0] = n();  // the forward transform is not normalised
  EXPECT_TRUE(maxError(image.getFFT(), expected) < 1e-4 * n());
}

TEST_P(HostTransform, OriginSpikeInvertsToAllOnes) {
  std::vector<float> spectrum(n(), 0.0f);
  // The inverse divides by n, so a spike of n at the origin gives 1 in every sample; a missing or
  // doubled division would show at each size above one sample.
  spectrum[0] = static_cast<float>(n());
  Image image(spectrum, w(), h(), true, false);
  image.ifft();
  EXPECT_FALSE(image.inFrequencyDomain);
  EXPECT_TRUE(maxError(image.getData(), std::vector<Complex>(n(), 1.0)) < 1e-5);
}

TEST_P(HostTransform, MatchesTheDirectTransformBothWays) {
  const auto samples = kvr::test::randomSamples(n(), 7);
  Image image(samples, w(), h(), false, false);
  // The sign -1 in the exponent is that of the forward transform.
  const auto spectrum = kvr::test::referenceDft(kvr::test::toComplex(samples), w(), h(), -1);
  EXPECT_TRUE(maxError(image.getFFT(), spectrum) < 1e-5 * n());
  EXPECT_TRUE(image.inFrequencyDomain);
  // getFFT above left the spectrum current, so this is a round trip: it has to return the random
  // samples without the factor n.
  image.ifft();
  EXPECT_TRUE(maxError(image.getData(), samples) < 1e-5);
}

// Square, non-square both ways, odd and prime sides, and one-row/one-column images.
INSTANTIATE_TEST_SUITE_P(Sizes, HostTransform,
                         ::testing::Values(Size{4, 2}, Size{2, 4}, Size{8, 8}, Size{5, 3}, Size{7, 1}, Size{1, 6},
                                           Size{12, 10}));

// Rows are the slow dimension and columns the contiguous one: a cosine along x
// lands in the bins of row 0, a cosine along y in those of column 0.
TEST(HostTransform, CosineBinsRevealTheDimensionOrder) {
  const double pi = std::acos(-1.0);
  std::vector<float> alongX(8), alongY(8);
  for (int i = 0; i < 8; ++i) {
    // i % 4 is x in a row of 4 samples, so each row reads 1, 0, -1, 0.
    alongX[i] = static_cast<float>(std::cos(2 * pi * (i % 4) / 4));  // width 4, height 2
    // i / 2 is y in an image 2 samples wide, so the same cosine runs down the columns.
    alongY[i] = static_cast<float>(std::cos(2 * pi * (i / 2) / 4));  // width 2, height 4
  }
  std::vector<Complex> expectedX(8), expectedY(8);
  // A cosine of one period splits evenly between bin 1 and its mirror, 4 - 1 = 3, with half of the
  // 8 samples each.
  expectedX[1] = expectedX[3] = 4.0;
  // The same two bins along y, rows 1 and 3, stand at index y * width: 1 * 2 = 2 and 3 * 2 = 6.
  expectedY[2] = expectedY[6] = 4.0;
  EXPECT_TRUE(maxError(Image(alongX, 4, 2, false, false).getFFT(), expectedX) < 1e-5);
  EXPECT_TRUE(maxError(Image(alongY, 2, 4, false, false).getFFT(), expectedY) < 1e-5);
}

TEST(HostTransform, FftIgnoresTheFlagWhileToFrequencyDomainRespectsIt) {
  Image image(std::vector<float>(6, 1.0f), 3, 2, false, false);
  image.fft();
  image.setFFT(std::vector<float>{1, 2, 3, 4, 5, 6});  // spatial buffer still holds the ones
  // Does nothing, since setFFT made the frequency domain current; a transform here would replace
  // the 6 read next by a bin of the ones, which is 0.
  image.toFrequencyDomain();
  EXPECT_EQ(image.getFFT()[5].r, 6.0f);
  image.fft();  // recomputes from the stale spatial buffer
  std::vector<Complex> delta(6);
  delta[0] = 6.0;
  EXPECT_TRUE(maxError(image.getFFT(), delta) < 1e-5);
}

TEST(HostTransform, DomainSwitchesChangeOnlyWhenNeeded) {
  Image image(3, 3, false, true);
  image.toFrequencyDomain();
  EXPECT_TRUE(image.inFrequencyDomain);
  image.toSpatialDomain();
  EXPECT_FALSE(image.inFrequencyDomain);
  image.toSpatialDomain();
  EXPECT_FALSE(image.inFrequencyDomain);
}

TEST(ImageLifecycle, MovingTransfersTheBuffers) {
  const auto samples = kvr::test::randomSamples(12, 3);
  Image source(samples, 4, 3, false, false);
  // Kept to prove that the move hands over the same allocation rather than a copy of it.
  const kiss_fft_cpx* buffer = source.hostData;
  Image moved(std::move(source));
  EXPECT_EQ(moved.hostData, buffer);
  EXPECT_EQ(source.hostData, nullptr);
  EXPECT_EQ(source.kissFwd, nullptr);
  EXPECT_EQ(moved.width, 4);
  EXPECT_EQ(moved.height, 3);

  // Owns 2 x 2 buffers of its own, so the assignment has to release these before it takes over the
  // 4 x 3 ones.
  Image target(2, 2, false, false);
  target = std::move(moved);
  EXPECT_EQ(target.width, 4);
  EXPECT_TRUE(maxError(target.getData(), samples) == 0.0);
}

struct BadSize {
  unsigned long long width;
  unsigned long long height;
};

class ImageSizeLimits : public ::testing::TestWithParam<BadSize> {};

TEST_P(ImageSizeLimits, EmptyOrOversizedImagesAreRefused) {
  try {
    Image image(GetParam().width, GetParam().height, false, false);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    // rfind from position 0 can match only at the start, so this is a test of the prefix. The
    // function name that the constructor writes before the message is therefore not part of
    // what().
    EXPECT_EQ(std::string(e.what()).rfind("image of ", 0), 0u) << e.what();
  }
}

// Beyond the empty sizes: 65536 x 32768 is 2147483648, one sample over the limit; 2^32 would
// become 0 if cut to 32 bits; 2^33 x 2^33 wraps to 0 in 64 bits, so only the overflow check can
// refuse it.
INSTANTIATE_TEST_SUITE_P(Cases, ImageSizeLimits,
                         ::testing::Values(BadSize{0, 4}, BadSize{4, 0}, BadSize{65536, 32768},
                                           BadSize{1ull << 32, 1}, BadSize{1ull << 33, 1ull << 33}));

struct ResultName {
  int code;
  const char* name;
};

class CufftResultNames : public ::testing::TestWithParam<ResultName> {};

TEST_P(CufftResultNames, NamesTheEnumerationAndNothingElse) {
  EXPECT_EQ(kvr::cufftResultName(GetParam().code), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, CufftResultNames,
    ::testing::Values(ResultName{0, "CUFFT_SUCCESS"}, ResultName{1, "CUFFT_INVALID_PLAN"},
                      ResultName{2, "CUFFT_ALLOC_FAILED"}, ResultName{3, "CUFFT_INVALID_TYPE"},
                      ResultName{4, "CUFFT_INVALID_VALUE"}, ResultName{5, "CUFFT_INTERNAL_ERROR"},
                      ResultName{6, "CUFFT_EXEC_FAILED"}, ResultName{7, "CUFFT_SETUP_FAILED"},
                      ResultName{8, "CUFFT_INVALID_SIZE"}, ResultName{9, "CUFFT_UNALIGNED_DATA"},
                      ResultName{10, "<unknown>"}, ResultName{-1, "<unknown>"}, ResultName{1 << 30, "<unknown>"}));

TEST(KernelLaunchShape, OneThreadPerSampleInBlocksOf256) {
  EXPECT_EQ(kvr::detail::threadsPerBlock, 256u);
  EXPECT_EQ(kvr::detail::blocksFor(1), 1u);
  EXPECT_EQ(kvr::detail::blocksFor(256), 1u);
  EXPECT_EQ(kvr::detail::blocksFor(257), 2u);
  EXPECT_EQ(kvr::detail::blocksFor(1000), 4u);  // 24 threads past the end do nothing
  // The largest image allowed: 8388608 blocks make 2147483648 threads, one more than the samples.
  // Rounding up by adding 255 in a signed 32-bit int would overflow here.
  EXPECT_EQ(kvr::detail::blocksFor(2147483647), 8388608u);
}

}  // namespace
