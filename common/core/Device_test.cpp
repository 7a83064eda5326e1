/*
 * Checks the device wrapper on whatever machine runs it. Two fixtures split the device tests by
 * cudaDeviceCount: one covers the failures expected without a device, the other real selection,
 * allocation and copies. The remaining tests use no fixture, because empty buffers, the error text
 * and the agreement of list and count need no particular hardware.
 */
#include "Device.h"

#include "CudaError.h"
#include "Errors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Searching backwards from position 0 can match only at the very start, so the rest of the text is
// not scanned.
bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

class WithoutDevice : public ::testing::Test {
protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so the tests below need no check of
    // their own.
    if (kvr::cudaDeviceCount() > 0) GTEST_SKIP() << "a CUDA device is present";
  }
};

class WithDevice : public ::testing::Test {
protected:
  void SetUp() override {
    if (kvr::cudaDeviceCount() == 0) GTEST_SKIP() << "no CUDA device on this machine";
  }
};

}  // namespace

TEST_F(WithoutDevice, NoDeviceIsListedAndNoneHasProperties) {
  EXPECT_TRUE(kvr::listDevices().empty());
  // With a count of 0 even id 0 is out of range, as are the ids on either side of it.
  for (int id : {-1, 0, 1}) EXPECT_THROW(kvr::deviceProperties(id), std::invalid_argument) << id;
}

TEST_F(WithoutDevice, SelectionGivesTheMessageOrThrowsIt) {
  const std::string failure = kvr::trySelectDevice(2);
  EXPECT_TRUE(startsWith(failure, "Setting GPU id to 2 failed with the error: ")) << failure;
  // Being longer than the prefix shows that a reason follows it; the exact reason is known only in
  // a build without CUDA.
  EXPECT_GT(failure.size(), std::string("Setting GPU id to 2 failed with the error: ").size());
  if (!kvr::cudaCompiledIn()) {
    EXPECT_EQ(failure, std::string("Setting GPU id to 2 failed with the error: ") + kvr::noCudaReason);
  }
  try {
    kvr::selectDevice(2);
    FAIL() << "selected a device on a machine without one";
  } catch (const std::runtime_error& e) {
    // The thrown text must equal the returned one, so rewording the message for the user must
    // leave it unchanged.
    EXPECT_EQ(std::string(e.what()), failure);
  }
  // The failure left no error behind for the next CUDA call to report.
  EXPECT_EQ(kvr::trySelectDevice(2), failure);
}

TEST_F(WithoutDevice, AllocationsAndCopiesFailWithTheDeviceMessage) {
  try {
    kvr::DeviceBuffer buffer(64);
    FAIL() << "allocated device memory without a device";
  } catch (const std::runtime_error& e) {
    EXPECT_TRUE(startsWith(e.what(), "Cuda error with device:")) << e.what();
  }
  // The vector must not be empty: its 16 bytes make copyOf reach the allocation, while zero bytes
  // would return early without throwing.
  const std::vector<float> host(4, 1.0f);
  EXPECT_THROW(kvr::DeviceBuffer::copyOf(host), std::runtime_error);
  EXPECT_THROW(kvr::deviceAllocate(64, "caller.cpp", 7), std::runtime_error);
  float value = 0.0f;
  EXPECT_THROW(kvr::copyToDevice(&value, &value, sizeof value, "caller.cpp", 7), std::runtime_error);
  EXPECT_NO_THROW(kvr::deviceFree(nullptr, "caller.cpp", 7));
}

TEST(DeviceBuffer, EmptyBuffersNeedNoDevice) {
  const kvr::DeviceBuffer none;
  EXPECT_FALSE(none);
  EXPECT_EQ(none.get(), nullptr);
  EXPECT_EQ(none.size(), 0u);
  const kvr::DeviceBuffer copy = kvr::DeviceBuffer::copyOf(std::vector<double>{});
  EXPECT_FALSE(copy);
  kvr::DeviceBuffer adopted = kvr::DeviceBuffer::adopt(nullptr, 128);
  // The 128 claimed for a null pointer is dropped.
  EXPECT_EQ(adopted.size(), 0u);
  adopted.reset();
  adopted.reset();
  EXPECT_FALSE(adopted);
}

TEST(DeviceBuffer, ExceptionInBuildWithoutCudaNamesTheReason) {
  if (kvr::cudaCompiledIn()) GTEST_SKIP() << "this build has CUDA";
  try {
    kvr::throwNoCuda("f", "a.cpp", 3);
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), std::string("Cuda error with device:-1 Error:") + kvr::noCudaReason + ". " +
                                         kvr::cudaFailureAdvice);
    // The error info holds a C string, so one side is made a std::string to compare characters
    // rather than addresses.
    EXPECT_EQ(*boost::get_error_info<boost::throw_file>(e), std::string("a.cpp"));
    EXPECT_EQ(*boost::get_error_info<boost::throw_line>(e), 3);
  }
}

// Every listed device is one the runtime counts, named, in device order.
TEST(DeviceList, AgreesWithTheCount) {
  const std::vector<kvr::DeviceProperties> devices = kvr::listDevices();
  const int count = kvr::cudaDeviceCount();
  // Not an equality, because listDevices leaves out a device whose properties cannot be read.
  EXPECT_LE(static_cast<int>(devices.size()), count);
  if (!kvr::cudaCompiledIn()) {
    EXPECT_TRUE(devices.empty());
  }
  // Starting at -1 lets id 0 pass the first comparison; after that the ids must rise strictly,
  // which also rules out duplicates.
  int previous = -1;
  for (const kvr::DeviceProperties& device : devices) {
    EXPECT_GT(device.id, previous);
    EXPECT_LT(device.id, count);
    EXPECT_FALSE(device.name.empty());
    EXPECT_GT(device.totalMemory, 0u);
    previous = device.id;
  }
}

TEST_F(WithDevice, EveryDeviceHasAPropertyRecord) {
  const std::vector<kvr::DeviceProperties> devices = kvr::listDevices();
  // Stricter than the list test above: here every counted device must be readable, so position and
  // id coincide.
  ASSERT_EQ(devices.size(), static_cast<size_t>(kvr::cudaDeviceCount()));
  for (size_t i = 0; i < devices.size(); ++i) {
    EXPECT_EQ(devices[i].id, static_cast<int>(i));
    EXPECT_FALSE(devices[i].name.empty());
    EXPECT_GT(devices[i].totalMemory, 0u);
    EXPECT_GE(devices[i].major, 1);
  }
  // Ids start at 0, so the count itself is the first id past the end.
  EXPECT_THROW(kvr::deviceProperties(kvr::cudaDeviceCount()), std::invalid_argument);
}

TEST_F(WithDevice, SelectionOfEachDeviceAndPastTheLast) {
  for (int id = 0; id < kvr::cudaDeviceCount(); ++id) {
    EXPECT_EQ(kvr::trySelectDevice(id), "");
    EXPECT_NE(kvr::currentDeviceText().find("(id:" + std::to_string(id) + ")"), std::string::npos);
  }
  EXPECT_FALSE(kvr::trySelectDevice(kvr::cudaDeviceCount()).empty());
  // Selecting device 0 after the refused id shows that the failure does not linger, and leaves the
  // thread on a valid device.
  EXPECT_EQ(kvr::trySelectDevice(0), "");
}

TEST_F(WithDevice, BufferHoldsWhatWasCopiedAndMoves) {
  // A negative number and one with a high bit set would show bytes lost or changed on the way
  // through the device.
  const std::vector<std::int32_t> host{1, -2, 3, 1 << 30};
  kvr::DeviceBuffer buffer = kvr::DeviceBuffer::copyOf(host);
  ASSERT_TRUE(buffer);
  EXPECT_EQ(buffer.size(), host.size() * sizeof(std::int32_t));
  kvr::DeviceBuffer moved = std::move(buffer);
  // Reading the source after the move is intended: the move constructor leaves it empty.
  EXPECT_FALSE(buffer);
  std::vector<std::int32_t> back(host.size(), 0);
  moved.download(back.data(), back.size() * sizeof(std::int32_t));
  EXPECT_EQ(back, host);
  // One byte too many, 17 for this 16-byte buffer, is refused before anything is written to the
  // host vector.
  EXPECT_THROW(moved.download(back.data(), moved.size() + 1), std::invalid_argument);

  void* raw = kvr::deviceAllocate(16, __FILE__, __LINE__);
  kvr::deviceZero(raw, 16, __FILE__, __LINE__);
  // Starting from 7 proves that the zeros checked below came from the device.
  std::int32_t zeros[4] = {7, 7, 7, 7};
  kvr::copyToHost(zeros, raw, sizeof zeros, __FILE__, __LINE__);
  kvr::deviceFree(raw, __FILE__, __LINE__);
  for (std::int32_t z : zeros) EXPECT_EQ(z, 0);
}
