#pragma once
// A child process held to a bound of memory, the same bound in a build with
// the address sanitizer as without it.
//
// An address-sanitized program reserves terabytes of address space for its
// shadow before main: under an address-space limit (ulimit -v) set before it
// starts it does not start at all. So the bound is held on resident memory,
// which the sanitizer only adds to in proportion:
// - a memory control group of the test's own where the machine lets it make
//   one: the kernel ends the child over the limit, and the child's own memory
//   checks see the group's room;
// - everywhere, a watch on the child's resident memory while it runs, which
//   ends it over the limit where no group could be made, and reports its peak;
// - a program of ours also limits its own address space once it has started
//   (takeAddressRoomGiven), after the sanitizer's reservations: what it maps
//   later, the large allocations a file's claim would make among them, is held
//   to the bound in both builds, and its memory checks see that room where no
//   group could be made.

#include "MemoryGroup.h"

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kvr::test {

// Whether this build is instrumented with the address sanitizer.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitized = true;
#else
constexpr bool kAddressSanitized = false;
#endif
#else
constexpr bool kAddressSanitized = false;
#endif

// The resident memory a child whose own work may take `bytes` holds at most:
// `bytes`, and in an address-sanitized build what the sanitizer holds besides.
std::uint64_t residentLimit(std::uint64_t bytes);

// The environment ("NAME=value") for a program held to `bytes`: this
// process's, with the address sanitizer's options for a bounded child and the
// room takeAddressRoomGiven reads.
std::vector<std::string> boundedEnvironment(std::uint64_t bytes);

// The same for a QProcess or a shell: the address sanitizer's options
// ("ASAN_OPTIONS" and its value) for a child held to a bound; empty without
// the sanitizer.
std::pair<std::string, std::string> boundedSanitizerOptions();

// For a program started under a memory bound, first thing in main: limits its
// own address space to what it maps now plus the bound it was given. Nothing
// when it was started without one.
void takeAddressRoomGiven();

// The parent's side of a child held to `bytes` of its own.
class MemoryWatch {
public:
  explicit MemoryWatch(std::uint64_t bytes);
  MemoryWatch(const MemoryWatch&) = delete;
  MemoryWatch& operator=(const MemoryWatch&) = delete;

  // For the child between fork and exec: enters the group when there is one
  // (system calls only).
  void enter() const;
  // Once the child runs its own program: takes its figures; true when it is
  // over the limit and must be ended.
  bool sample(pid_t child);
  // After its end: why it was ended for its memory ("" when it held the
  // bound), and the highest resident memory seen of it.
  std::string overMemory(bool killed) const;
  std::uint64_t peak() const { return peak_; }

private:
  std::uint64_t limit_;
  std::unique_ptr<MemoryGroup> group_;  // null where none could be made
  std::uint64_t peak_ = 0;
  std::uint64_t over_ = 0;  // the resident figure the watch ended it at; 0: never
};

}  // namespace kvr::test
