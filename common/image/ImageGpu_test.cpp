// The GPU path: its failure messages on a machine without a device, and
// host/device parity where a device is present (skipped otherwise).

#include "ImageFFT.h"
#include "FftTestSupport_test.h"
#include "common/core/Errors.h"
#include "common/core/Log.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

#ifdef KVR_HAVE_CUDA
#include <cuda_runtime.h>
#endif

namespace {

using kvr::Image;
using kvr::test::maxError;
using kvr::test::operator<<;

// What failed and what to do; the constructor that failed goes with the
// exception (its throw function), not into the message.
const std::regex deviceMessage(
    R"(Cuda error with device:-?\d+ Error:.+\. Check the GPU and its driver \(nvidia-smi\), or compute on the )"
    R"(processors without GPUs\.)");

// Checks three things about one failure: the message, the function recorded in the exception, and
// the log lines.
TEST(GpuImageWithoutDevice, ConstructionFailsWithTheDeviceMessage) {
  if (kvr::cudaDeviceCount() > 0) GTEST_SKIP() << "a CUDA device is present";
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);  // where the stacks go
  kvr::log::CaptureSink capture;
  try {
    Image image(16, 8, true, false);
    // FAIL returns from the test instead of throwing, so the handler below cannot swallow it.
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_TRUE(std::regex_match(e.what(), deviceMessage)) << e.what();
    // Boost gives a null pointer when the exception carries no function name, hence the assertion
    // before it is dereferenced.
    const char* const* function = boost::get_error_info<boost::throw_function>(e);
    ASSERT_NE(function, nullptr);
    EXPECT_NE(std::string(*function).find("kvr::Image::Image"), std::string::npos) << *function;
  }
  EXPECT_TRUE(capture.contains("Cuda error with device:"));
  EXPECT_TRUE(capture.contains("Associated stack : "));
}

TEST(GpuImageWithoutDevice, SampleConstructorsFailTheSameWay) {
  if (kvr::cudaDeviceCount() > 0) GTEST_SKIP() << "a CUDA device is present";
  try {
    // The flag that asks for the GPU is the last argument here, but the third in the constructor
    // that takes only sizes. Mixing them up would build a host image and no exception would come.
    Image image(std::vector<float>(4, 1.0f), 2, 2, true, true);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_TRUE(std::regex_match(e.what(), deviceMessage)) << e.what();
  }
}

TEST(GpuImage, OperandsOnDifferentDevicesAreRefused) {
  KVR_SKIP_WITHOUT_GPU();
  // The 4 x 3 and 3 x 4 images both hold 12 samples, so the size test has to compare the sides and
  // not the sample count. The odd-sized image is also on the host, which makes it fail both tests.
  Image gpu(4, 3, true, false), host(4, 3, false, false), otherSize(3, 4, false, false);
  try {
    gpu += host;
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "kvr::Image::operator+=: Image are not on the same device (GPU and host)");
  }
  try {
    (void)(gpu * otherSize);  // both tests fail: the size message wins
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "kvr::Image::operator*: Image sizes are different.");
  }
}

#ifdef KVR_HAVE_CUDA
// Factor arrays must live where the image lives.
struct DeviceFactors {
  // Owns a device copy of the factors. It must outlive the run that is handed its pointer, since
  // the destructor frees the block.
  explicit DeviceFactors(const std::vector<float>& host) {
    cudaMalloc(&device, host.size() * sizeof(float));
    cudaMemcpy(device, host.data(), host.size() * sizeof(float), cudaMemcpyHostToDevice);
  }
  ~DeviceFactors() { cudaFree(device); }
  float* device = nullptr;
};
#else
// Keeps the parity test compiling without CUDA. The pointer stays null, which does no harm because
// the test skips before using it.
struct DeviceFactors {
  explicit DeviceFactors(const std::vector<float>&) {}
  float* device = nullptr;
};
#endif

// Unequal sides, so a kernel or transform that exchanged width and height would not pass
// unnoticed.
constexpr int W = 12;
constexpr int H = 10;
constexpr int N = W * H;

struct ParityCase {
  const char* name;
  kvr::test::ImageRun run;
};

class HostDeviceParity : public ::testing::TestWithParam<ParityCase> {
 protected:
  // Builds both operands anew for each run, because many operations change the first one in place.
  // The comparison holds only if randomSamples repeats its values for the same arguments. The
  // factors must be in the memory of the side that runs.
  std::vector<kiss_fft_cpx> runOn(bool onGpu, const float* factors) {
    Image a(kvr::test::randomSamples(N, 21), W, H, false, onGpu);
    Image b(kvr::test::randomSamples(N, 22, 0.5f, 2.0f), W, H, false, onGpu);
    return GetParam().run(a, b, factors);
  }
};

// Same operation on both twins: results agree to single precision.
TEST_P(HostDeviceParity, SameSamplesOnHostAndDevice) {
  KVR_SKIP_WITHOUT_GPU();
  std::vector<float> factors(N);
  // Cycles through 1, 1/2 up to 1/7, so index 8 gets 1/2. No factor is zero, and as 7 does not
  // divide the width of 12, the pattern shifts from row to row.
  for (int i = 0; i < N; ++i) factors[i] = 1.0f / (1 + i % 7);
  DeviceFactors deviceFactors(factors);
  const auto host = runOn(false, factors.data());
  const auto device = runOn(true, deviceFactors.device);
  // The tolerance follows the largest host magnitude: a peak of 120 allows an error of 1.2e-3.
  // Starting from 1 keeps it from shrinking below 1e-5 when all results are small.
  double scale = 1.0;
  for (const auto& s : host) scale = std::max(scale, std::abs(kvr::test::toComplex(s)));
  EXPECT_TRUE(maxError(device, host) < 1e-5 * scale);
}

// Each case returns the samples to be compared, so whatever it leaves out of the vector goes
// unchecked. The case name becomes part of the test name and must therefore be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Operations, HostDeviceParity,
    ::testing::Values(
        ParityCase{"spectrum", [](Image& a, Image&, const float*) { return a.getFFT(); }},
        ParityCase{"roundTrip",
                   [](Image& a, Image&, const float*) {
                     a.fft();
                     return a.getData();
                   }},
        ParityCase{"plus", [](Image& a, Image& b, const float*) { return (a + b).getData(); }},
        ParityCase{"minus", [](Image& a, Image& b, const float*) { return (a - b).getData(); }},
        ParityCase{"times", [](Image& a, Image& b, const float*) { return (a * b).getData(); }},
        ParityCase{"divide", [](Image& a, Image& b, const float*) { return (a / b).getData(); }},
        ParityCase{"spectralProduct", [](Image& a, Image& b, const float*) { return (a ^= b).getData(); }},
        ParityCase{"timesFactors", [](Image& a, Image&, const float* f) { return (a *= f).getData(); }},
        ParityCase{"transferFunction", [](Image& a, Image&, const float* f) { return (a ^= f).getData(); }},
        ParityCase{"valueOps",
                   [](Image& a, Image&, const float*) {
                     // The order matters to the result: a sample of 1 becomes 0.5 - 1i and then
                     // 2.5 + 2i, while adding first would give 4.5 - 1.5i.
                     a *= kiss_fft_cpx{0.5f, -1.0f};
                     a += kiss_fft_cpx{2.0f, 3.0f};
                     return a.getData();
                   }},
        ParityCase{"fill",
                   [](Image& a, Image&, const float*) {
                     a.fill(kiss_fft_cpx{1.5f, -0.5f});
                     // The spectrum of a constant image is zero, up to rounding, everywhere but at
                     // the zero frequency, so the error is judged against that single peak.
                     return a.getFFT();
                   }},
        ParityCase{"components",
                   [](Image& a, Image&, const float*) {
                     a.setReal(std::vector<float>(N, 7.0f));
                     // Feeds the real part just set back in as the imaginary part, so each sample
                     // is 7 + 7i and its modulus about 9.9.
                     a.setImaginary(a.getReal());
                     std::vector<kiss_fft_cpx> out = a.getData();
                     // The moduli follow the samples as real parts, giving 240 values, so one
                     // comparison covers both.
                     for (float m : a.getModulus()) out.push_back(kiss_fft_cpx{m, 0.0f});
                     return out;
                   }},
        ParityCase{"realSpectrum",
                   [](Image& a, Image&, const float*) {
                     a.setFFT(std::vector<float>(N, 1.0f));
                     const auto re = a.getReal();
                     const auto im = a.getImaginary();
                     std::vector<kiss_fft_cpx> out;
                     // Joins the two separately read components again, so an error in either
                     // reaches the comparison.
                     for (int i = 0; i < N; ++i) out.push_back(kiss_fft_cpx{re[i], im[i]});
                     return out;
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
