// The GPU path: its failure without a device, and, where a device is present,
// each kernel against the shared per-pixel functions run on the host with a
// copy of every pixel's state (skipped otherwise).

#include "common/core/Device.h"
#include "common/image/ImageFFT.h"
#include "common/core/Log.h"
#include "Noise.h"
#include "NoiseGpu.h"
#include "NoiseTestSupport_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <vector>

namespace {

using kvr::Image;
using namespace noise::test;

#define SKIP_WITHOUT_GPU() \
  if (kvr::cudaDeviceCount() == 0) GTEST_SKIP() << "no CUDA device on this machine"

TEST(NoiseGpuWithoutDevice, InitFailsWithTheDeviceMessageAndHoldsNoState) {
  if (kvr::cudaDeviceCount() > 0) GTEST_SKIP() << "a CUDA device is present";
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);  // where the stacks go
  kvr::log::CaptureSink capture;
  Noise n;
  try {
    n.init(camera(1, false), true, twoBands());
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_TRUE(std::regex_search(e.what(), std::regex(R"(^Cuda error with device:-?\d+ Error:.+\. Check the GPU)")))
        << e.what();
  }
  EXPECT_EQ(n.gpuStates, nullptr);
  EXPECT_TRUE(capture.contains("Associated stack : "));
}

TEST(NoiseGpu, DisabledNoiseAllocatesNoState) {
  NoiseSettings s = camera(1, false);
  s.disableNoise = true;
  Noise n;
  n.init(s, true, twoBands());
  EXPECT_EQ(n.gpuStates, nullptr);
  EXPECT_TRUE(n.useGpu);
}

// Device twins: pixel i of the kernel equals the host function on a copy of
// state i, to 1e-5 relative (device and host libm may differ in the last bits).
bool closeTo(float device, float host) { return std::abs(device - host) <= 1e-5f * std::max(1.0f, std::abs(host)); }

class NoiseGpuTwins : public testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_GPU();
    noise.init(camera(1, false), true, twoBands());
  }
  std::vector<float> intensities() const {
    std::vector<float> v(side * side);
    for (int i = 0; i < side * side; ++i) v[i] = float(i % 97) / 50.0f;
    return v;
  }
  static constexpr int side = 256;
  Noise noise;
};

TEST_F(NoiseGpuTwins, StatesAreSeededPerPixel) {
  const std::vector<RandnKiss> states = noise::gpu::copyStates(noise.gpuStates, noise.gpuStateCount);
  for (const RandnKiss& s : states) {
    ASSERT_EQ(s.x & ~1u, s.w & ~8u);  // all four words come from one hash
    ASSERT_EQ(s.c, 0u);
    ASSERT_FALSE(s.hasSpare);
  }
  EXPECT_NE(states[0].x, states[1].x);
}

TEST_F(NoiseGpuTwins, NoisyIntensityKernelMatchesTheHostFunction) {
  const std::vector<float> input = intensities();
  std::vector<RandnKiss> states = noise::gpu::copyStates(noise.gpuStates, noise.gpuStateCount);
  Image image(input, side, side, false, true);
  noise.convertToNoisyIntensity(1, image);
  const std::vector<float> device = image.getReal();
  for (size_t i = 0; i < input.size(); ++i)
    ASSERT_TRUE(closeTo(device[i], noise::noisyElectrons(input[i], 900.0f, 1.5f, states[i]))) << i;
}

TEST_F(NoiseGpuTwins, SensorKernelMatchesTheHostFunctionWithoutRounding) {
  std::vector<float> input = intensities();
  for (float& v : input) v *= 1000.0f;
  std::vector<RandnKiss> states = noise::gpu::copyStates(noise.gpuStates, noise.gpuStateCount);
  Image image(input, side, side, false, true);
  noise.computeSensorImage(image);
  const std::vector<float> device = image.getReal();
  const noise::SensorModel model = noise.sensorModel();
  for (size_t i = 0; i < input.size(); ++i)
    ASSERT_TRUE(closeTo(device[i], noise::sensorPixel(input[i], model, states[i], false))) << i;
}

TEST_F(NoiseGpuTwins, AnImageLargerThanTheDetectorIsRefused) {
  Image image(side + 1, side, true, false);
  EXPECT_THROW(noise.computeSensorImage(image), std::invalid_argument);
}

}  // namespace
