/*
 * Checks how the reads and writes of a host image treat its two domains: which one is current
 * afterwards, which component changes and what a vector of the wrong length does. The images are
 * tiny, with samples simple enough to transform by hand or reused exactly as loaded. Getters may
 * transform as well, so the order of flag checks and reads matters inside a test. The length cases
 * run one body over a table of writes and look at the exception, the captured log and the
 * untouched spectrum together.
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

TEST(ImageAccess, ReadsSettleTheDomainTheyRead) {
  Image image(2, 2, false, false);
  image.setIm(std::vector<float>{1, 2, 3, 4});
  // Bins by hand: 1+2+3+4 = 10 at the origin, 1-2+3-4 = -2 along x, 1+2-3-4 = -4 along y and
  // 1-2-3+4 = 0 along both.
  const std::vector<Complex> spectrum{10.0, -2.0, -4.0, 0.0};
  EXPECT_TRUE(maxError(image.getFFT(), spectrum) < 1e-6);
  EXPECT_TRUE(image.inFrequencyDomain);
  EXPECT_TRUE(maxError(image.getReal(), std::vector<float>{1, 2, 3, 4}) < 1e-6);
  EXPECT_FALSE(image.inFrequencyDomain);
}

// Component writes touch only their component; whole-sample writes zero the other.
TEST(ImageAccess, ComponentWritesKeepTheOtherComponent) {
  Image image(std::vector<kiss_fft_cpx>(4, kiss_fft_cpx{1, 5}), 2, 2, false, false);
  image.setReal({7, 7, 7, 7});
  EXPECT_TRUE(maxError(image.getData(), std::vector<Complex>(4, Complex(7, 5))) == 0.0);
  // setIm is a whole-sample write, not the counterpart of setReal: the 5 that setReal kept becomes
  // 0 here.
  image.setIm(std::vector<float>{7, 7, 7, 7});
  EXPECT_TRUE(maxError(image.getData(), std::vector<Complex>(4, Complex(7, 0))) == 0.0);
  image.setImaginary({9, 9, 9, 9});
  EXPECT_TRUE(maxError(image.getData(), std::vector<Complex>(4, Complex(7, 9))) == 0.0);
  EXPECT_EQ(image.getImaginary(), std::vector<float>(4, 9.0f));
  EXPECT_EQ(image.getReal(), std::vector<float>(4, 7.0f));
}

TEST(ImageAccess, WritesNeverTransform) {
  Image image(std::vector<kiss_fft_cpx>(4, kiss_fft_cpx{1, 5}), 2, 2, false, false);
  image.fft();
  image.setReal({2, 2, 2, 2});  // the spatial buffer keeps its imaginary parts from before
  EXPECT_FALSE(image.inFrequencyDomain);
  EXPECT_TRUE(maxError(image.getData(), std::vector<Complex>(4, Complex(2, 5))) == 0.0);
  image.setFFT(std::vector<kiss_fft_cpx>(4, kiss_fft_cpx{0, 4}));
  EXPECT_TRUE(image.inFrequencyDomain);
  // Four bins of (0, 4) add up to (0, 16) at the origin, divided by 4 that is (0, 4), and cancel
  // in the other three samples. getData runs this inverse, so the flag has to be checked before
  // it.
  EXPECT_TRUE(maxError(image.getData(), std::vector<Complex>{Complex(0, 4), 0.0, 0.0, 0.0}) < 1e-6);
}

TEST(ImageAccess, ModulusOfEverySample) {
  Image image(std::vector<kiss_fft_cpx>(4, kiss_fft_cpx{3, 4}), 2, 2, false, false);
  // Makes the spectrum current, so getModulus must return to the spatial samples, where |3 + 4i| =
  // 5. Taken from the spectrum, the moduli would be 20 at the origin and 0 elsewhere.
  image.fft();
  EXPECT_TRUE(maxError(image.getModulus(), std::vector<float>(4, 5.0f)) < 1e-6);
  EXPECT_FALSE(image.inFrequencyDomain);
}

TEST(ImageAccess, RealSpectrumConstructorStartsInTheFrequencyDomain) {
  Image image(std::vector<float>{4, 0, 0, 0}, 2, 2, true, false);
  EXPECT_TRUE(image.inFrequencyDomain);
  // The inverse divides by the 4 samples, so the single bin of 4 becomes 1 everywhere.
  EXPECT_EQ(image.getReal(), std::vector<float>(4, 1.0f));
  EXPECT_EQ(image.getImaginary(), std::vector<float>(4, 0.0f));
}

TEST(ImageAccess, ComplexConstructorLoadsTheDomainItIsTold) {
  const auto samples = kvr::test::randomSamples(6, 11);
  Image spectrum(samples, 3, 2, true, false);
  EXPECT_TRUE(spectrum.inFrequencyDomain);
  // Read in the domain they were loaded into, the samples meet no transform, hence the exact
  // comparison.
  EXPECT_TRUE(maxError(spectrum.getFFT(), samples) == 0.0);
  Image spatial(samples, 3, 2, false, false);
  EXPECT_FALSE(spatial.inFrequencyDomain);
  EXPECT_TRUE(maxError(spatial.getData(), samples) == 0.0);
}

TEST(ImageAccess, PointerAccessorTransformsOnlyOnce) {
  Image image(std::vector<float>{4, 0, 0, 0}, 2, 2, true, false);
  kiss_fft_cpx* first = image.getDataPtr();
  EXPECT_FALSE(image.inFrequencyDomain);
  first[0] = kiss_fft_cpx{8, 8};  // would be overwritten by a second inverse transform
  EXPECT_EQ(image.getDataPtr(), first);
  EXPECT_EQ(first[0].r, 8.0f);
  EXPECT_EQ(image.getFFTPtr(), image.hostFFT);
  EXPECT_TRUE(image.inFrequencyDomain);
}

struct WrongLengthWrite {
  const char* name;
  // The function named in the expected log line, not a label of the case: overloads of one setter
  // share it.
  std::function<void(Image&)> write;
};

class ImageWriteSize : public ::testing::TestWithParam<WrongLengthWrite> {};

TEST_P(ImageWriteSize, WrongLengthFailsAndChangesNothing) {
  const auto samples = kvr::test::randomSamples(4, 5);
  // Starts in the frequency domain, so a spatial write that switched the flag before testing the
  // length would be noticed below.
  Image image(samples, 2, 2, true, false);
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);  // where the stacks go
  kvr::log::CaptureSink capture;
  try {
    GetParam().write(image);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Image sizes are different.");
  }
  // The operation is the developer's: at the debug level, with the stack.
  EXPECT_TRUE(capture.contains(std::string(GetParam().name) + ": Image sizes are different."));
  EXPECT_TRUE(capture.contains("Associated stack : "));
  EXPECT_TRUE(image.inFrequencyDomain);
  EXPECT_TRUE(maxError(image.getFFT(), samples) == 0.0);
}

// For an image of 4 samples the lengths are one short, one too many, none at all and 8, the number
// of floats in 4 complex samples.
INSTANTIATE_TEST_SUITE_P(
    Writes, ImageWriteSize,
    ::testing::Values(
        WrongLengthWrite{"kvr::Image::setFFT", [](Image& i) { i.setFFT(std::vector<float>(5)); }},
        WrongLengthWrite{"kvr::Image::setFFT", [](Image& i) { i.setFFT(std::vector<kiss_fft_cpx>(3)); }},
        WrongLengthWrite{"kvr::Image::setIm", [](Image& i) { i.setIm(std::vector<kiss_fft_cpx>(3)); }},
        WrongLengthWrite{"kvr::Image::setIm", [](Image& i) { i.setIm(std::vector<float>(5)); }},
        WrongLengthWrite{"kvr::Image::setReal", [](Image& i) { i.setReal(std::vector<float>()); }},
        WrongLengthWrite{"kvr::Image::setImaginary", [](Image& i) { i.setImaginary(std::vector<float>(8)); }}));

TEST(ImageAccess, ConstructorWithWrongLengthLeavesNoImage) {
  EXPECT_THROW(
      {
        try {
          Image image(std::vector<float>(3), 2, 2, true, false);
        } catch (const std::invalid_argument& e) {
          // The message is checked here and the exception thrown on, because EXPECT_THROW looks
          // only at the type.
          EXPECT_STREQ(e.what(), "Image sizes are different.");
          throw;
        }
      },
      std::invalid_argument);
}

}  // namespace
