#pragma once
// A memory control group of a test's own: a child of this process's group
// with a limit, into which a child process about to run a program is moved,
// and in which another child holds memory, as a batch job's other processes
// do. Made where the machine lets this process make one (root, with the
// memory controller of the first layout, or of the unified layout delegated);
// elsewhere whyNot() says what is missing, for the test to skip with (or
// to hold its bound another way). With KVR_TEST_NO_MEMORY_GROUP set, none is
// made: the tests run as on a machine that lets them make none.

#include "HeldChild.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kvr::test {

class MemoryGroup {
public:
  explicit MemoryGroup(std::uint64_t limit);
  // Ends the holder and removes the group (the processes moved in have ended).
  ~MemoryGroup();
  MemoryGroup(const MemoryGroup&) = delete;
  MemoryGroup& operator=(const MemoryGroup&) = delete;

  bool made() const { return whyNot_.empty(); }
  const std::string& whyNot() const { return whyNot_; }

  // The line /proc/self/cgroup shows a process of the group, and the folder
  // its files are below (normally /sys/fs/cgroup).
  std::string cgroupText() const { return cgroupLine_ + "\n"; }
  static std::string root() { return "/sys/fs/cgroup"; }

  // For a child between fork and exec: moves the calling process into the
  // group (system calls only). False when it cannot.
  bool enter() const;

  // A child process in the group holding `bytes` of memory it has written,
  // until the group's end. False when it could not (killed by the limit).
  bool holdMemory(std::uint64_t bytes);

  // How many processes of the group the kernel has killed for its limit.
  std::uint64_t oomKills() const;

private:
  bool firstLayout_ = false;
  std::string folder_;      // the group's folder
  std::string procsFile_;   // its cgroup.procs
  std::string cgroupLine_;  // e.g. "4:memory:/a/b/test-123"
  std::string whyNot_;
  std::unique_ptr<HeldChild> holder_;
};

}  // namespace kvr::test
