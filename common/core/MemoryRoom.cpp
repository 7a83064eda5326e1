#include "MemoryRoom.h"

#include "NumericUtils.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

namespace kvr {

namespace {

// The value a control group of the first layout writes for "no limit" is
// near 2^63; anything beyond an exbibyte is no limit of a real machine.
constexpr double kNoLimitAbove = 1152921504606846976.0;  // 2^60

std::string fileText(const char* path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<double> readLimitFile(const std::string& path) {
  std::ifstream in(path);
  std::string word;
  if (!(in >> word) || word == "max") return std::nullopt;
  try {
    const double value = std::stod(word);
    if (value > 0 && value < kNoLimitAbove) return value;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// The number after "<label>" at the start of a line of `text` (which begins
// with a line break); 0 without it.
double numberAfter(const std::string& text, const std::string& label) {
  const std::size_t at = text.find("\n" + label);
  if (at == std::string::npos) return 0;
  std::istringstream line(text.substr(at + label.size() + 1));
  double value = 0;
  line >> value;
  return value;
}

double readNumber(const std::string& path) {
  std::ifstream in(path);
  double value = 0;
  return in >> value ? value : 0;
}

// "/a/b", "/a", "/": a group's own limit and those of its parents all hold.
std::vector<std::string> groupAndParents(std::string path) {
  std::vector<std::string> paths;
  while (!path.empty() && path.back() == '/') path.pop_back();
  for (;;) {
    paths.push_back(path.empty() ? "/" : path);
    if (path.empty()) break;
    path.erase(path.rfind('/'));
  }
  return paths;
}

// The file cache a memory.stat text counts, active and inactive alike: the
// kernel writes back and drops those pages before it kills a process of the
// group, so a group that has read its inputs twice is not the fuller for it.
// The first layout totals its child groups in the "total_" lines where the
// group counts them; tmpfs and shared memory ("shmem") are not file cache.
double fileCache(const std::string& stat) {
  const bool totals = stat.find("\ntotal_inactive_file ") != std::string::npos;
  const std::string prefix = totals ? "total_" : "";
  return numberAfter(stat, prefix + "active_file ") + numberAfter(stat, prefix + "inactive_file ");
}

// The group in `folder`, by its limit file and usage file: what it allows
// and what it holds, less the file cache of its memory.stat.
std::optional<ControlGroupLimit> groupAt(const std::string& folder, const char* limitFile, const char* usageFile) {
  const std::optional<double> limit = readLimitFile(folder + "/" + limitFile);
  if (!limit) return std::nullopt;
  const double cache = fileCache("\n" + fileText((folder + "/memory.stat").c_str()));
  const double usage = readNumber(folder + "/" + usageFile);
  return ControlGroupLimit{*limit, usage > cache ? usage - cache : 0};
}

void keepTighter(std::optional<ControlGroupLimit>& tightest, const std::optional<ControlGroupLimit>& group) {
  if (group && (!tightest || group->limit - group->used < tightest->limit - tightest->used)) tightest = group;
}

std::optional<double> resourceLimit(int resource) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return double(limit.rlim_cur);
}

// The "<key>: <n> kB" lines of /proc/self/status.
double statusBytes(const std::string& status, const std::string& key) { return numberAfter(status, key + ":") * 1024; }

}  // namespace

std::optional<ControlGroupLimit> controlGroupLimit(const std::string& cgroupText, const std::string& root) {
  std::optional<ControlGroupLimit> tightest;
  std::istringstream lines(cgroupText);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
    const std::string path = line.substr(second + 1);
    const std::vector<std::string> groups = groupAndParents(path);
    if (controllers == ",,") {
      for (const std::string& group : groups)
        for (const char* layout : {"", "/unified"})
          keepTighter(tightest, groupAt(root + layout + (group == "/" ? "" : group), "memory.max", "memory.current"));
    } else if (controllers.find(",memory,") != std::string::npos) {
      for (const std::string& group : groups) {
        const std::string folder = root + "/memory" + (group == "/" ? "" : group);
        // A parent that does not count its children's pages does not limit them.
        if (group != groups.front() && fileText((folder + "/memory.use_hierarchy").c_str()).rfind("0", 0) == 0)
          continue;
        keepTighter(tightest, groupAt(folder, "memory.limit_in_bytes", "memory.usage_in_bytes"));
      }
    }
  }
  return tightest;
}

MemoryRoom memoryRoomOf(const MemoryFacts& f) {
  const std::pair<MemoryBound, std::pair<std::optional<double>, double>> bounds[] = {
      {MemoryBound::machine, {f.physical, f.resident}},
      {MemoryBound::addressSpace, {f.addressSpace, f.virtualSize}},
      {MemoryBound::data, {f.data, f.dataSize}},
      // The group's own count: pages this process maps but another group
      // paid for (shared libraries, what a parent had before the fork) are
      // not charged to it, and its own are in that count already.
      {MemoryBound::controlGroup, {f.controlGroup, f.controlGroupUsed}},
  };
  MemoryRoom room;
  for (const auto& [bound, limitAndUse] : bounds) {
    const auto& [limit, used] = limitAndUse;
    if (!limit) continue;
    const MemoryRoom candidate{bound, *limit, used};
    if (room.bound == MemoryBound::none || candidate.free() < room.free()) room = candidate;
  }
  return room;
}

MemoryFacts memoryFactsNow() {
  MemoryFacts f;
  const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) f.physical = double(pages) * double(pageSize);
  f.addressSpace = resourceLimit(RLIMIT_AS);
  f.data = resourceLimit(RLIMIT_DATA);
  if (const std::optional<ControlGroupLimit> group = controlGroupLimit(fileText("/proc/self/cgroup"), "/sys/fs/cgroup")) {
    f.controlGroup = group->limit;
    f.controlGroupUsed = group->used;
  }
  const std::string status = "\n" + fileText("/proc/self/status");
  f.virtualSize = statusBytes(status, "VmSize");
  f.dataSize = statusBytes(status, "VmData");
  f.resident = statusBytes(status, "VmRSS");
  return f;
}

MemoryRoom memoryRoom() { return memoryRoomOf(memoryFactsNow()); }

double threadStackReservation(MemoryBound bound) {
  if (bound != MemoryBound::addressSpace && bound != MemoryBound::data) return 0;
  return 8.0 * (1 << 20);
}

double threadReservation(MemoryBound bound) {
  if (bound != MemoryBound::addressSpace && bound != MemoryBound::data) return 0;
  return threadStackReservation(bound) + 64.0 * (1 << 20);
}

void returnLargeBlocksWhenFreed() {
  static std::once_flag once;
  std::call_once(once, [] { ::mallopt(M_MMAP_THRESHOLD, 1 << 20); });
}

std::string boundName(MemoryBound bound) {
  switch (bound) {
    case MemoryBound::machine: return "the machine";
    case MemoryBound::addressSpace: return "the address-space limit of the process (ulimit -v)";
    case MemoryBound::data: return "the data limit of the process (ulimit -d)";
    case MemoryBound::controlGroup: return "the memory limit of the process's control group";
    case MemoryBound::none: break;
  }
  return "nothing";
}

std::string roomShortfall(double bytes) {
  const MemoryRoom room = memoryRoom();
  if (room.bound == MemoryBound::none || bytes <= room.free()) return {};
  return bytesText(bytes).toStdString() + " of memory, " + boundName(room.bound) + " leaves the program " +
         bytesText(room.free()).toStdString();
}

}  // namespace kvr
