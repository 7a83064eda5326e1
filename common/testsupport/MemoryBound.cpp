#include "MemoryBound.h"

#include "LimitedChild.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

extern char** environ;

namespace kvr::test {

namespace {

constexpr const char* kAddressRoomVariable = "KVR_TEST_ADDRESS_ROOM";

// What the address sanitizer holds of a program's resident memory besides
// what the program takes: an eighth of every byte it touches, as shadow, and
// its runtime's own, which grows with the libraries a program maps (their
// data's shadow, the allocator's and the stack records' tables). The probe of
// the file readers ends at about 80 MB sanitized against 19 MB without.
constexpr std::uint64_t kSanitizerRuntime = std::uint64_t(128) << 20;

// The figures of /proc/<pid>/status: "VmRSS", "VmSwap", "VmHWM", in bytes.
std::uint64_t figure(const std::string& status, const char* key) {
  const std::string label = std::string("\n") + key + ":";
  const std::size_t at = status.find(label);
  return at == std::string::npos ? 0 : std::strtoull(status.c_str() + at + label.size(), nullptr, 10) * 1024;
}

std::string megabytes(std::uint64_t bytes) { return std::to_string((bytes + (1 << 19)) >> 20) + " MB"; }

}  // namespace

std::uint64_t residentLimit(std::uint64_t bytes) {
  return kAddressSanitized ? bytes + bytes / 8 + kSanitizerRuntime : bytes;
}

std::pair<std::string, std::string> boundedSanitizerOptions() {
  if (!kAddressSanitized) return {};
  // The sanitizer keeps what a program frees in a quarantine, 256 MB of it by
  // default, to catch a use after the free: a reader that keeps within its
  // bound by freeing as it goes would hold that much more, and the bound would
  // measure the sanitizer. Without it freed memory is taken again, as the C
  // library takes it. And where a limit refuses an allocation, malloc returns
  // null as the C library's does, instead of the sanitizer ending the program.
  // Given last, these hold over the same options given before.
  const char* inherited = std::getenv("ASAN_OPTIONS");
  return {"ASAN_OPTIONS", std::string(inherited ? inherited : "") +
                              ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0:allocator_may_return_null=1"};
}

std::vector<std::string> boundedEnvironment(std::uint64_t bytes) {
  const auto [sanitizerName, sanitizerValue] = boundedSanitizerOptions();
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (name != sanitizerName && name != kAddressRoomVariable) environment.push_back(text);
  }
  if (!sanitizerName.empty()) environment.push_back(sanitizerName + "=" + sanitizerValue);
  environment.push_back(std::string(kAddressRoomVariable) + "=" + std::to_string(bytes));
  return environment;
}

void takeAddressRoomGiven() {
  const char* room = std::getenv(kAddressRoomVariable);
  if (!room || !*room) return;
  const rlim_t limit = rlim_t(statusBytes("VmSize") + std::strtoull(room, nullptr, 10));
  const rlimit both{limit, limit};
  ::setrlimit(RLIMIT_AS, &both);
}

MemoryWatch::MemoryWatch(std::uint64_t bytes) : limit_(residentLimit(bytes)) {
  group_ = std::make_unique<MemoryGroup>(limit_);
  if (!group_->made()) group_.reset();
}

void MemoryWatch::enter() const {
  if (group_) group_->enter();
}

bool MemoryWatch::sample(pid_t child) {
  std::ifstream in("/proc/" + std::to_string(child) + "/status");
  const std::string status((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::uint64_t resident = figure(status, "VmRSS") + figure(status, "VmSwap");
  peak_ = std::max({peak_, resident, figure(status, "VmHWM")});
  if (resident <= limit_) return false;
  over_ = resident;
  return true;
}

std::string MemoryWatch::overMemory(bool killed) const {
  if (over_ > 0)
    return "ended at " + megabytes(over_) + " of resident memory, over its limit of " + megabytes(limit_);
  if (killed && group_ && group_->oomKills() > 0)
    return "killed by its control group, whose limit is " + megabytes(limit_);
  if (peak_ > limit_) return "its resident memory peaked at " + megabytes(peak_) + ", over its limit of " + megabytes(limit_);
  return "";
}

}  // namespace kvr::test
