// A signal that ends the console program ends it even while a write is held
// up by a pipe (nobody opens it, or its reader does not read): without a run
// to finish, the first signal ends the program at once, removing the files
// listed for an abrupt end, with the status of a program ended by it.

#include "common/testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/filesystem/operations.hpp>

#include <chrono>
#include <csignal>
#include <ostream>
#include <string>
#include <thread>

extern char** environ;

namespace {

struct BlockedWrite {
  const char* name;
  bool reader;  // a reader that never reads: the write blocks once the pipe is full; else the open blocks
  int signal;
};

void PrintTo(const BlockedWrite& c, std::ostream* os) { *os << c.name; }

class HeldUpWrite : public ::testing::TestWithParam<BlockedWrite> {};

// The status of the child within `seconds`, or -1.
int statusWithin(pid_t child, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status;
}

TEST_P(HeldUpWrite, EndsByTheSignalAndLeavesNoListedFile) {
  kvr::test::TempDir dir;
  const std::string pipe = dir.file("spec_full.dat"), listed = dir.file("spec_full.dat.1-1.part");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int reader = GetParam().reader ? ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
  char* const arguments[] = {const_cast<char*>(PELORIX_INTERRUPTS_PROBE), const_cast<char*>(listed.c_str()),
                             const_cast<char*>(pipe.c_str()), nullptr};
  pid_t child = -1;
  ASSERT_EQ(::posix_spawn(&child, PELORIX_INTERRUPTS_PROBE, nullptr, nullptr, arguments, environ), 0);
  // Held up: the pipe full of what it wrote, or its listed file made and the
  // open waiting for a reader.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  const auto heldUp = [&] {
    int queued = 0;
    if (reader >= 0) return ::ioctl(reader, FIONREAD, &queued) == 0 && queued >= 65536;
    return boost::filesystem::exists(listed);
  };
  while (!heldUp() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(heldUp());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ::kill(child, GetParam().signal);
  const int status = statusWithin(child, 10);
  if (status == -1) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  if (reader >= 0) ::close(reader);
  ASSERT_NE(status, -1) << "still held up 10 s after the signal";
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 128 + GetParam().signal);
  EXPECT_FALSE(boost::filesystem::exists(listed));
}

INSTANTIATE_TEST_SUITE_P(Table, HeldUpWrite,
                         ::testing::Values(BlockedWrite{"openOfAPipeNobodyReads", false, SIGTERM},
                                           BlockedWrite{"writeIntoAPipeNotRead", true, SIGTERM},
                                           BlockedWrite{"writeIntoAPipeNotReadSIGHUP", true, SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
