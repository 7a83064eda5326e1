#include "MemoryGroup.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace kvr::test {

namespace {

bool writeText(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  return ::close(fd) == 0 && written;
}

// Writes the calling process's id into a group's cgroup.procs. The child of
// a process with threads may only make system calls until it ends (or
// execs): this makes no other.
bool enterGroup(const char* procsFile) {
  char digits[24], text[24];
  int n = 0;
  for (pid_t p = ::getpid(); p > 0; p /= 10) digits[n++] = char('0' + p % 10);
  for (int k = 0; k < n; ++k) text[k] = digits[n - 1 - k];
  const int fd = ::open(procsFile, O_WRONLY);
  return fd >= 0 && ::write(fd, text, size_t(n)) == n && ::close(fd) == 0;
}

}  // namespace

MemoryGroup::MemoryGroup(std::uint64_t limit) {
  if (const char* none = std::getenv("KVR_TEST_NO_MEMORY_GROUP"); none && *none) {
    whyNot_ = "KVR_TEST_NO_MEMORY_GROUP is set";
    return;
  }
  std::ifstream cgroups("/proc/self/cgroup");
  std::string layoutLine, v2Line;
  for (std::string line; std::getline(cgroups, line);) {
    const std::size_t first = line.find(':'), second = line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
    if (controllers.find(",memory,") != std::string::npos) layoutLine = line;
    if (controllers == ",,") v2Line = line;
  }
  const bool first = !layoutLine.empty();
  const std::string line = first ? layoutLine : v2Line;
  if (line.empty()) {
    whyNot_ = "this process is in no control group";
    return;
  }
  std::string parent = line.substr(line.find(':', line.find(':') + 1) + 1);
  if (parent == "/") parent.clear();
  // Groups made one after another in a process, or at once on its threads,
  // each have a name of their own.
  static std::atomic<unsigned> made{0};
  const std::string name = "/pelorix-test-" + std::to_string(::getpid()) + "-" + std::to_string(made++);
  folder_ = root() + (first ? "/memory" : "") + parent + name;
  procsFile_ = folder_ + "/cgroup.procs";
  cgroupLine_ = line.substr(0, line.find(':', line.find(':') + 1) + 1) + parent + name;
  if (::mkdir(folder_.c_str(), 0755) != 0) {
    const int error = errno;  // before the strings are built
    whyNot_ = "cannot make the control group " + folder_ + ": " + std::strerror(error);
    folder_.clear();
    return;
  }
  firstLayout_ = first;
  if (!writeText(folder_ + (first ? "/memory.limit_in_bytes" : "/memory.max"), std::to_string(limit))) {
    const int error = errno;
    whyNot_ = "cannot set the memory limit of " + folder_ + ": " + std::strerror(error);
    return;
  }
  // Nor may the group's processes go beyond it into swap, where the machine
  // has swap and counts it (the files are missing otherwise).
  if (first)
    writeText(folder_ + "/memory.memsw.limit_in_bytes", std::to_string(limit));
  else
    writeText(folder_ + "/memory.swap.max", "0");
}

MemoryGroup::~MemoryGroup() {
  holder_.reset();
  if (!folder_.empty()) ::rmdir(folder_.c_str());
}

std::uint64_t MemoryGroup::oomKills() const {
  // "oom_kill <n>": a line of memory.oom_control (first layout) or memory.events.
  std::ifstream events(folder_ + (firstLayout_ ? "/memory.oom_control" : "/memory.events"));
  for (std::string key; events >> key;) {
    std::uint64_t count = 0;
    if (!(events >> count)) break;
    if (key == "oom_kill") return count;
  }
  return 0;
}

bool MemoryGroup::enter() const { return enterGroup(procsFile_.c_str()); }

bool MemoryGroup::holdMemory(std::uint64_t bytes) {
  if (!made() || holder_) return false;
  const char* procs = procsFile_.c_str();
  holder_ = std::make_unique<HeldChild>([procs, bytes] {
    if (!enterGroup(procs)) return false;
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return false;
    auto* page = static_cast<volatile char*>(memory);
    for (std::uint64_t at = 0; at < bytes; at += 4096) page[at] = 1;
    return true;
  });
  return holder_->managed();
}

}  // namespace kvr::test
