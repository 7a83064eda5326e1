#include "CudaError.h"
#include "Device.h"
#include "Errors.h"
#include "Log.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#ifdef KVR_HAVE_CUDA
#include <cuda_runtime.h>
#endif

namespace {

// noinline keeps the frame in the trace so its name can be looked for.
__attribute__((noinline)) void failingOperationForTrace(int n) {
  if (n > 0) KVR_THROW(std::invalid_argument, "Test.operation: bad value " + std::to_string(n));
}

// The exception carries where it arose, for the crash dump and the developer;
// its text is the user's, without the operation.
TEST(Errors, ThrowCarriesTheTraceTheFileAndTheFunction) {
  try {
    failingOperationForTrace(3);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "bad value 3");
    const auto* trace = kvr::stackTraceOf(e);
    ASSERT_NE(trace, nullptr);
    EXPECT_NE(kvr::stackTraceText(*trace).find("failingOperationForTrace"), std::string::npos);
    const char* const* function = boost::get_error_info<boost::throw_function>(e);
    ASSERT_NE(function, nullptr);
    EXPECT_NE(std::string(*function).find("failingOperationForTrace(int)"), std::string::npos);
    const char* const* file = boost::get_error_info<boost::throw_file>(e);
    ASSERT_NE(file, nullptr);
    EXPECT_NE(std::string(*file).find("Errors_test.cpp"), std::string::npos);
  }
}

// The user's log holds what failed, without where in the code; the stack, and
// the message as thrown, go to the debug level alone.
TEST(Errors, ThrowLogsTheMessageAtErrorAndTheTraceOnlyAtDebug) {
  for (const kvr::log::Severity level : {kvr::log::Severity::info, kvr::log::Severity::debug}) {
    const kvr::log::ScopedLevel scoped(level);
    kvr::log::CaptureSink capture;
    EXPECT_THROW(failingOperationForTrace(3), std::invalid_argument);
    const auto records = capture.records();
    ASSERT_EQ(records.size(), level == kvr::log::Severity::info ? 1u : 2u);
    EXPECT_EQ(records[0].severity, kvr::log::Severity::error);
    EXPECT_EQ(records[0].message, "bad value 3");
    if (level == kvr::log::Severity::info) continue;
    EXPECT_EQ(records[1].severity, kvr::log::Severity::debug);
    EXPECT_EQ(records[1].message.rfind("Associated stack : Test.operation: bad value 3\n", 0), 0u)
        << records[1].message;
    EXPECT_NE(records[1].message.find("failingOperationForTrace"), std::string::npos);
  }
}

TEST(Errors, ACaughtExceptionIsLoggedTheSameWay) {
  const kvr::log::ScopedLevel scoped(kvr::log::Severity::debug);
  kvr::log::CaptureSink capture;
  try {
    KVR_THROW_SILENT(std::runtime_error, "writeToTiffFile: cannot write /a/proj_0000.tif: Is a directory");
  } catch (const std::exception& e) {
    kvr::logCurrentException(e);
  }
  const auto records = capture.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].severity, kvr::log::Severity::error);
  EXPECT_EQ(records[0].message, "cannot write /a/proj_0000.tif: Is a directory");
  EXPECT_EQ(records[1].severity, kvr::log::Severity::debug);
  EXPECT_NE(records[1].message.find("ACaughtExceptionIsLoggedTheSameWay"), std::string::npos);
}

// Whoever ends on an exception says its message only when nobody has: a
// logged throw, a silent one logged where it was caught, and one from
// elsewhere.
TEST(Errors, AnExceptionTellsWhetherItsMessageWasLogged) {
  const auto caught = [](const std::function<void()>& work) -> bool {
    try {
      work();
    } catch (const std::exception& e) {
      return kvr::wasLogged(e);
    }
    ADD_FAILURE() << "no exception";
    return false;
  };
  EXPECT_TRUE(caught([] { failingOperationForTrace(1); }));
  EXPECT_FALSE(caught([] { KVR_THROW_SILENT(std::runtime_error, "quiet"); }));
  EXPECT_FALSE(caught([] { throw std::runtime_error("plain"); }));
  EXPECT_TRUE(caught([] {
    try {
      KVR_THROW_SILENT(std::runtime_error, "quiet");
    } catch (const std::exception& e) {
      kvr::logCurrentException(e);
      throw;
    }
  }));
}

TEST(Errors, SilentThrowLogsNothing) {
  kvr::log::CaptureSink capture;
  EXPECT_THROW(KVR_THROW_SILENT(std::runtime_error, "quiet"), std::runtime_error);
  EXPECT_TRUE(capture.records().empty());
}

TEST(Log, SeverityNamesParseAndFilter) {
  kvr::log::Severity s;
  EXPECT_TRUE(kvr::log::parseSeverity("WARNING", s));
  EXPECT_EQ(s, kvr::log::Severity::warning);
  EXPECT_FALSE(kvr::log::parseSeverity("loud", s));
  EXPECT_EQ(kvr::log::level(), kvr::log::Severity::info);  // default level

  kvr::log::CaptureSink capture;
  KVR_LOG(debug) << "hidden";
  KVR_LOG(info) << "shown";
  const auto records = capture.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message, "shown");
  EXPECT_EQ(kvr::log::formatLine("2026-01-02 03:04:05", kvr::log::Severity::fatal, "m"),
            "[2026-01-02 03:04:05] [fatal] m");
}

// What failed and what to do; where in the code stays out of the message.
TEST(CudaError, MessageFormat) {
  EXPECT_EQ(kvr::cudaDeviceErrorMessage(0, "no CUDA-capable device is detected"),
            "Cuda error with device:0 Error:no CUDA-capable device is detected. Check the GPU and its driver "
            "(nvidia-smi), or compute on the processors without GPUs.");
}

#ifdef KVR_HAVE_CUDA
TEST(CudaError, ComposedFromAFailedCallOnThisMachine) {
  if (kvr::cudaDeviceCount() > 0) GTEST_SKIP() << "a CUDA device is present";
  void* p = nullptr;
  const cudaError_t code = cudaMalloc(&p, 16);
  ASSERT_NE(code, cudaSuccess);
  int device = 0;  // unwritten by cudaGetDevice without a driver
  cudaGetDevice(&device);
  const std::string message = kvr::cudaDeviceErrorMessage(device, cudaGetErrorString(code));
  EXPECT_EQ(message.rfind("Cuda error with device:0 Error:", 0), 0u) << message;
  EXPECT_NE(message.find(cudaGetErrorString(code)), std::string::npos);
}
#endif

TEST(CudaError, NoDeviceCountsZero) {
  EXPECT_GE(kvr::cudaDeviceCount(), 0);
}

}  // namespace
