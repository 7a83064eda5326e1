// What a user reads of memory refused beyond what was foreseen: the limit met
// and the program's own thread setting, for an allocation and for a thread
// that could not start; nothing for any other failure.

#include "OutOfMemory.h"

#include "MemoryRoom.h"
#include "ThreadCount.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <system_error>

namespace {

TEST(OutOfMemory, NamesTheLimitAndTheProgramsThreadSetting) {
  const std::string limit = kvr::boundName(kvr::memoryRoom().bound);
  const std::string said = kvr::outOfMemoryMessage(std::bad_alloc(), ", or a smaller detector");
  EXPECT_EQ(said.rfind("Out of memory: " + limit + " allows the program ", 0), 0u) << said;
  EXPECT_NE(said.find(". Use fewer threads (Nthreads), or a smaller detector"), std::string::npos) << said;

  const std::system_error thread(std::make_error_code(std::errc::resource_unavailable_try_again));
  const std::string setting = threadCountSetting();
  setThreadCountSetting("Settings > Threads");
  const std::string saidOfThread = kvr::outOfMemoryMessage(thread);
  setThreadCountSetting(setting);
  EXPECT_EQ(saidOfThread.rfind("Out of memory to start a thread (Resource temporarily unavailable): " + limit, 0), 0u)
      << saidOfThread;
  EXPECT_NE(saidOfThread.find("Use fewer threads (Settings > Threads)"), std::string::npos) << saidOfThread;
}

TEST(OutOfMemory, SaysNothingOfOtherFailures) {
  EXPECT_EQ(kvr::outOfMemoryMessage(std::runtime_error("disk full")), "");
  EXPECT_EQ(kvr::outOfMemoryMessage(std::system_error(std::make_error_code(std::errc::permission_denied))), "");
}

}  // namespace
