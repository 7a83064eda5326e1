#pragma once
// A piece of work, or a program, run in a child process under a memory limit
// and a time limit: what it said, how it ended. A reader that allocates what
// a file only claims, or reads a sparse gigabyte whole, fails there with
// words of its own or is ended, instead of taking the test machine's memory.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kvr::test {

class MemoryGroup;

struct ChildLimits {
  // RLIMIT_AS in bytes, set before the program starts (a program only); 0:
  // none. Never in an address-sanitized build, whose programs do not start
  // under one: hold the program to `memory` instead.
  std::uint64_t addressSpace = 0;
  std::uint64_t dataRoom = 0;      // RLIMIT_DATA at what the child holds plus this (work only); 0: none
  std::chrono::seconds time{120};  // then the child is killed
  // The memory a program's own work may take, held as MemoryBound.h tells, the
  // same in both builds (a program only); 0: none.
  std::uint64_t memory = 0;
  // A memory control group of the caller's the program is moved into before
  // it starts (a program only): the kernel's limit is then its bound, as a
  // batch job's is, with no other unless given above.
  const MemoryGroup* group = nullptr;
};

struct ChildEnd {
  bool inTime = false;  // it ended within the time (by itself, or for its memory)
  int exitCode = -1;    // when it exited
  int signal = 0;       // the signal that ended it; 0 when it exited
  std::string said;     // what the work returned, or the program wrote on its standard output
  // For work: how far its resident memory peaked above what it held at the start.
  std::uint64_t peakGrowth = 0;
  // For a program held to `memory`: why it was ended for its memory, empty
  // when it held the bound; and the highest resident memory seen of it.
  std::string overMemory;
  std::uint64_t peakResident = 0;
};

// Runs `work` in a forked child. An exception it throws is said as its what().
// Throws std::invalid_argument for the limits of a program only.
ChildEnd runWorkInChild(const std::function<std::string()>& work, const ChildLimits& limits);

// Runs the program (argv[0] a path) with the limits set before it starts,
// and under `memory` watched as it runs. Throws std::invalid_argument for an
// address-space limit in an address-sanitized build.
ChildEnd runProgramInChild(const std::vector<std::string>& argv, const ChildLimits& limits);

// A figure of /proc/self/status in bytes ("VmRSS", "VmHWM", "VmData").
std::uint64_t statusBytes(const std::string& key);

}  // namespace kvr::test
