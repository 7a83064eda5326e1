#pragma once
// How much memory this process may still take. The machine's memory is one
// bound; a process can have tighter ones: an address-space limit (ulimit -v),
// a data limit (ulimit -d) or its control group's memory limit (a batch
// system's job, a container). Whichever leaves the least room is the one a
// large allocation meets first, and each is counted against what the process
// holds of that kind already.

#include <cstdint>
#include <optional>
#include <string>

namespace kvr {

// What the system says of the process and its bounds, in bytes; a bound it
// does not set (or that cannot be read) is empty.
struct MemoryFacts {
  std::optional<double> physical;      // the machine's memory
  std::optional<double> addressSpace;  // RLIMIT_AS
  std::optional<double> data;          // RLIMIT_DATA
  std::optional<double> controlGroup;  // memory.max (v2) or memory.limit_in_bytes (v1) of the tightest group
  double virtualSize = 0;              // VmSize: what RLIMIT_AS counts
  double dataSize = 0;                 // VmData: what RLIMIT_DATA counts
  double resident = 0;                 // VmRSS: what the machine holds of it
  // What that group holds already, as its kernel counts it (memory.current,
  // memory.usage_in_bytes) less the file cache it drops first: every process
  // in it, this one among them. Not this process's resident pages: those a
  // library shares with other groups, or a parent held before the fork, are
  // charged to the group that touched them first.
  double controlGroupUsed = 0;
};

enum class MemoryBound { none, machine, addressSpace, data, controlGroup };

struct MemoryRoom {
  MemoryBound bound = MemoryBound::none;
  double limit = -1;  // bytes the bound allows this process in all; -1 without a bound
  double used = 0;    // bytes the process holds already, counted against `limit`
  double free() const { return limit < 0 ? -1 : limit > used ? limit - used : 0; }
};

// The bound that leaves the least room.
MemoryRoom memoryRoomOf(const MemoryFacts& facts);

// The facts of this process, read now.
MemoryFacts memoryFactsNow();

// memoryRoomOf(memoryFactsNow()).
MemoryRoom memoryRoom();

// What each thread a process starts reserves of its address space besides
// what it holds: its stack (8 MiB by default) and the 64 MiB arena malloc
// reserves for it on a 64-bit system. Limits of the address space or of the
// data count them; the machine and a control group count only the pages used.
double threadReservation(MemoryBound bound);
// Of that, what a thread that never allocates reserves (a pool's idle
// thread): its stack alone.
double threadStackReservation(MemoryBound bound);

// From now on, blocks of a mebibyte or more are mapped on their own and
// given back to the system as soon as they are freed. By default the C
// library raises that threshold to the largest block freed so far (up to 32
// MiB) and then keeps freed blocks below it in a thread's heap: a thread that
// frees an image and then allocates a filter's buffers would hold both, and
// what the process holds would exceed what it uses. A program that foresees
// its memory by the buffers it uses calls this first. Process-wide; once is
// enough.
void returnLargeBlocksWhenFreed();

// The bound for a message: "the machine", "the address-space limit (ulimit -v)", ...
std::string boundName(MemoryBound bound);

// Why `bytes` more cannot be taken now: "1.6 GB of memory, the machine leaves
// the program 512 MB", for a message after what needs them; empty when they
// fit in what the tightest bound leaves (memoryRoom()).
std::string roomShortfall(double bytes);

// A control group's memory limit and what the group holds against it: the
// kernel counts the pages of every process in the group (and of its child
// groups), its kernel memory and its page cache, and kills a process of the
// group once it cannot reclaim enough, with no error a process could meet.
// Its file cache, which it writes back and drops first, does not count.
struct ControlGroupLimit {
  double limit = 0;
  double used = 0;
  bool operator==(const ControlGroupLimit& o) const { return limit == o.limit && used == o.used; }
};

// Reads the memory limits of the control group a /proc/self/cgroup text
// names, looking under `root` (normally /sys/fs/cgroup) at the group and each
// of its parents (a parent of the first layout only where it counts its
// children, memory.use_hierarchy), in the unified (v2) layout (memory.max,
// memory.current) and the memory controller's (v1: memory.limit_in_bytes,
// memory.usage_in_bytes); the one that leaves the least room; empty when none
// is set.
std::optional<ControlGroupLimit> controlGroupLimit(const std::string& cgroupText, const std::string& root);

}  // namespace kvr
