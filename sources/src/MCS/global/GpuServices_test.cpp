/*
 * Checks the device services mostly through their parts that need no GPU: the colour scale, the
 * report texts, index wrapping and the capability comparison. The tests that depend on hardware
 * ask for the device count first and skip themselves when the machine does not fit. Log output is
 * caught in a sink that lives for one test, and the CUDA error tests exist only in CUDA builds.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "common/core/Device.h"
#include "common/core/Log.h"
#include "MCS/global/GpuServices.h"

#ifdef KVR_HAVE_CUDA
#include "common/core/CudaCheck.cuh"
#endif

using namespace mcs;

struct ColourCase {
  float value;
  glm::vec3 expected;
};
class ColourScale : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourScale, FourSegmentsFromBlueToRed) {
  const ColourCase c = GetParam();
  const glm::vec3 colour = color_from_value(c.value, 0.0f, 0.1f);
  // The distance between the colours bounds the error of all three channels at once.
  EXPECT_TRUE(glm::length(colour - c.expected) < 1e-5f) << c.value;
}

// The first five values are the ends of the four quarters, the next two lie outside the range and
// take the end colours, and the last two are the middles of the first and last quarters, where one
// channel is 0.5.
INSTANTIATE_TEST_SUITE_P(Cases, ColourScale,
                         ::testing::Values(ColourCase{0.0f, {0, 0, 1}}, ColourCase{0.025f, {0, 1, 1}},
                                           ColourCase{0.05f, {0, 1, 0}}, ColourCase{0.075f, {1, 1, 0}},
                                           ColourCase{0.1f, {1, 0, 0}}, ColourCase{-3.0f, {0, 0, 1}},
                                           ColourCase{7.0f, {1, 0, 0}}, ColourCase{0.0125f, {0, 0.5f, 1}},
                                           ColourCase{0.0875f, {1, 0.5f, 0}}));

// 999 and 1000 sit on either side of a unit change, and 0 must keep the plain byte unit.
TEST(ReportText, MemoryUsageUsesThousandsWithoutSeparators) {
  EXPECT_EQ(memoryUsageText("Tables", 999), "[Memory usage]Tables999B");
  EXPECT_EQ(memoryUsageText("Tables", 1000), "[Memory usage]Tables1kB");
  EXPECT_EQ(memoryUsageText("Tables", 1500000), "[Memory usage]Tables1.5MB");
  EXPECT_EQ(memoryUsageText("Tables", 1000000000), "[Memory usage]Tables1GB");
  EXPECT_EQ(memoryUsageText("Tables", 0), "[Memory usage]Tables0B");
}

TEST(ReportText, MemoryUsageIsLoggedAtDebug) {
  // The message is logged at debug severity, so the level is lowered for this test.
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);
  kvr::log::CaptureSink sink;
  print_memory_usage("Photons", 2500);
  EXPECT_TRUE(sink.contains("[Memory usage]Photons2.5kB"));
}

// 3725.5 is 3600 + 2 * 60 + 5 + 0.5. The fractions 0.5 and 0.25 are exact in binary, so cutting
// off to whole milliseconds loses nothing.
TEST(ReportText, RunTimeShowsOnlyNonZeroUnitsAndAlwaysMilliseconds) {
  const std::string tag = "[\033[32;01mRun time\033[00m] ";
  EXPECT_EQ(runTimeText("Batch", 3725.5), tag + "Batch: 1 h 2 m 5 s 500 ms\n");
  EXPECT_EQ(runTimeText("Batch", 0.25), tag + "Batch: 250 ms\n");
  EXPECT_EQ(runTimeText("Batch", 60.0), tag + "Batch: 1 m 0 ms\n");
}

// With two devices, 3 wraps to 3 % 2 = 1; with a single device the index becomes 0.
TEST(DeviceChoice, IdsWrapRoundTheInstalledDevices) {
  EXPECT_EQ(wrapDeviceIndex(3, 2), 1);
  EXPECT_EQ(wrapDeviceIndex(0, 2), 0);
  EXPECT_EQ(wrapDeviceIndex(1, 1), 0);
}

TEST(DeviceChoice, OnlyTheMajorComputeCapabilityIsCompared) {
  EXPECT_TRUE(meetsMinimumMajor(3, 3.0f));   // a 3.5 device passes 3.0
  EXPECT_FALSE(meetsMinimumMajor(3, 3.5f));  // ... and fails 3.5
  EXPECT_TRUE(meetsMinimumMajor(7, 3.0f));
}

// Also runs in builds without CUDA, where the device count is 0. The failure must reach both the
// caller, as an exception, and the log.
TEST(DeviceChoice, WithoutDeviceSelectionFailsAndLogs) {
  if (kvr::cudaDeviceCount() > 0) GTEST_SKIP() << "a device is present";
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);  // where the stacks go
  kvr::log::CaptureSink sink;
  // A try block instead of EXPECT_THROW lets the message be compared. FAIL returns from the test
  // and throws nothing, so the handler below does not catch it.
  try {
    set_gpu_device(0, 3.0f);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "No CUDA device found");
  }
  EXPECT_TRUE(sink.contains("No CUDA device found"));
  EXPECT_TRUE(sink.contains("Associated stack : "));
}

#ifdef KVR_HAVE_CUDA
// The error codes are passed in as plain values, so no device has to fail for this test. The sink
// is created after the success call and holds just what the failure logs.
TEST(CudaErrors, HandleErrorIgnoresSuccessAndReportsFailures) {
  EXPECT_NO_THROW(HandleError(cudaSuccess, "kernel.cu", 10));
  kvr::log::CaptureSink sink;
  try {
    HandleError(cudaErrorMemoryAllocation, "kernel.cu", 42);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), std::string("Cuda error: ") + cudaGetErrorString(cudaErrorMemoryAllocation) +
                                         ". " + kvr::cudaFailureAdvice);
    // Where it arose goes with the exception, not into its message.
    EXPECT_EQ(*boost::get_error_info<boost::throw_file>(e), std::string("kernel.cu"));
    EXPECT_EQ(*boost::get_error_info<boost::throw_line>(e), 42);
  }
  EXPECT_TRUE(sink.contains("Cuda error: "));
}

TEST(CudaErrors, CleanLaunchCheckLogsNothing) {
  if (kvr::cudaDeviceCount() == 0) GTEST_SKIP() << "no device: the runtime holds a sticky driver error";
  kvr::log::CaptureSink sink;
  EXPECT_NO_THROW(cuda_error_check("Error ", " kernel"));
  // An empty sink shows that the check stays silent at the current log level, not merely that it
  // does not throw.
  EXPECT_TRUE(sink.records().empty());
}
#endif
