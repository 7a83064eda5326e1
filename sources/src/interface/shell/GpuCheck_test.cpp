// When the start of the main window offers or asks again for the processing
// devices, and the seam that gives the device count.

#include "interface/shell/GpuCheck.h"

#include "common/core/CudaError.h"

#include <gtest/gtest.h>

namespace {

using gpucheck::Advice;

struct AdviceCase {
  const char* name;
  int devices;
  std::vector<std::int32_t> selected;
  // Tells an empty selection that was stored, which means the CPU alone, from no choice at all;
  // both leave selected empty.
  bool stored;
  Advice expected;
};

TEST(GpuCheck, AdviceFromDevicesAndStoredSelection) {
  // Ids count from 0, so with 2 devices 0 and 1 are present and {0, 2} misses one, as 2 >= 2. The
  // case with 5 first checks that a missing id is found wherever it stands.
  const AdviceCase cases[] = {
      {"no device, no choice", 0, {}, false, Advice::None},
      {"devices, no choice", 2, {}, false, Advice::CompatibleGpuDetected},
      {"devices, the CPU chosen", 2, {}, true, Advice::None},
      {"all chosen present", 2, {0, 1}, true, Advice::None},
      {"one chosen missing", 2, {0, 2}, true, Advice::GpuNotFound},
      {"missing first", 2, {5, 0}, true, Advice::GpuNotFound},
      {"a choice, no device", 0, {0}, true, Advice::GpuNotFound},
  };
  for (const AdviceCase& c : cases)
    EXPECT_EQ(gpucheck::advise(c.devices, c.selected, c.stored), c.expected) << c.name;
}

TEST(GpuCheck, CounterIsTheRuntimesUntilATestReplacesIt) {
  // The first call returns the stored function, the second runs it.
  EXPECT_EQ(gpucheck::deviceCounter()(), kvr::cudaDeviceCount());
  {
    gpucheck::ScopedDeviceCounter two([] { return 2; });
    EXPECT_EQ(gpucheck::deviceCounter()(), 2);
    {
      // Nested replacements must unwind in order: the end of this block brings back the count of
      // 2, not the runtime's own.
      gpucheck::ScopedDeviceCounter none([] { return 0; });
      EXPECT_EQ(gpucheck::deviceCounter()(), 0);
    }
    EXPECT_EQ(gpucheck::deviceCounter()(), 2);
  }
  EXPECT_EQ(gpucheck::deviceCounter()(), kvr::cudaDeviceCount());
}

TEST(GpuCheck, FixedDeviceListAlsoGivesTheCount) {
  // Taken before the replacement, to compare with once the fixed list is gone.
  const std::size_t runtimeDevices = kvr::cudaDevices().size();
  {
    gpucheck::ScopedDevices two({{0, "A", 1}, {1, "B", 2}});
    const std::vector<kvr::CudaDeviceInfo> listed = gpucheck::deviceLister()();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1].name, "B");
    // Nothing sets this count directly: it follows from the two entries of the list.
    EXPECT_EQ(gpucheck::deviceCounter()(), 2);
  }
  EXPECT_EQ(gpucheck::deviceLister()().size(), runtimeDevices);
  EXPECT_EQ(gpucheck::deviceCounter()(), kvr::cudaDeviceCount());
}

}  // namespace
