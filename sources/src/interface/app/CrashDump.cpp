#include "CrashDump.h"

#include "ModuleMap.h"
#include "RunFiles.h"

#include <boost/endian/conversion.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/stacktrace/safe_dump_to.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace fs = boost::filesystem;

static_assert(sizeof(void*) == sizeof(std::uint64_t), "dump entries are the platform's 64-bit addresses");
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the dump handle");

namespace {

// Read by the handler, which must not construct anything.
CrashDumpContext* g_context = nullptr;

alignas(16) char g_alternateStack[64 * 1024];

void writeAll(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

CrashDumpContext& crashDumpContext() {
  static CrashDumpContext* const context = [] {
    auto* c = new CrashDumpContext;
    g_context = c;
    std::atexit(&crashDumpCleanup);
    return c;
  }();
  return *context;
}

void crashSignalHandler(int signal) {
  const int savedErrno = errno;
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(signal, &byDefault, nullptr);

  CrashDumpContext* const c = g_context;
  // Taking the handle makes a second crashing thread, or the abort raised
  // below, find it gone.
  const int fd = c ? c->dumpFile.exchange(-1) : -1;
  if (fd < 0) {
    errno = savedErrno;
    return;
  }
  // The file variant of the safe dump appends the terminating zero, which the
  // dump format has not: capture into the buffer and write the addresses only.
  const std::size_t stored = boost::stacktrace::safe_dump_to(0, c->frames, sizeof c->frames);
  const std::size_t count = stored > 0 ? stored - 1 : 0;
  for (std::size_t i = 0; i < count; ++i) boost::endian::native_to_little_inplace(c->frames[i]);
  writeAll(fd, c->frames, count * sizeof c->frames[0]);
  ::close(fd);
  c->written = 1;
  ::raise(SIGABRT);
}

void crashDumpCleanup() {
  CrashDumpContext* const c = g_context;
  if (!c || c->owner != ::getpid()) return;
  boost::system::error_code ec;
  // The map first: an interrupted clean-up then leaves an empty dump, which the
  // next start deletes, never a map that nothing would delete.
  if (!c->moduleMapPath.empty()) fs::remove(c->moduleMapPath, ec);
  // Deleted while still locked, so that no other start takes it for a dead run's.
  if (!c->written && !c->dumpPath.empty()) fs::remove(c->dumpPath, ec);
  const int fd = c->dumpFile.exchange(-1);
  if (fd >= 0) ::close(fd);
}

namespace applog {

fs::path moduleMapOf(const fs::path& dump) {
  fs::path map = dump;
  return map.replace_extension(".maps");
}

int createLockedExclusively(const fs::path& path) {
  // An unnamed file, locked, then linked under its name: another start never
  // sees the name without the lock (it would take the dump for a killed run's).
  int fd = ::open(path.parent_path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ::flock(fd, LOCK_EX | LOCK_NB);
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return fd;
    const int error = errno;
    ::close(fd);
    if (error == EEXIST) {
      errno = EEXIST;
      return -1;
    }
  }
  // File systems without unnamed files, or no /proc: a short unlocked moment.
  fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
  return fd;
}

std::string openCrashDump(const fs::path& logsFolder, const std::string& stamp) {
  CrashDumpContext& c = crashDumpContext();
  int fd = -1;
  const unsigned suffix = pickStemSuffix(logsFolder, stamp, 1, [&](const std::string& stem) {
    fd = createLockedExclusively(logsFolder / (stem + ".dump"));
    // Any failure but a taken name (no folder, no rights): no dump this run.
    return fd >= 0 || errno != EEXIST;
  });
  const std::string stem = stemName(stamp, suffix);
  c.dumpPath = logsFolder / (stem + ".dump");
  c.owner = ::getpid();
  if (fd >= 0) {
    c.moduleMapPath = moduleMapOf(c.dumpPath);
    ModuleMap::ofThisProcess().write(c.moduleMapPath);
  }
  c.dumpFile = fd;
  return stem;
}

void installCrashHandler() {
  crashDumpContext();
  stack_t alternate{};
  alternate.ss_sp = g_alternateStack;
  alternate.ss_size = sizeof g_alternateStack;
  sigaltstack(&alternate, nullptr);

  // One capture now binds the unwinder's symbols, so that the handler's
  // capture finds everything in place.
  boost::stacktrace::safe_dump_to(0, g_context->frames, sizeof g_context->frames);
  std::memset(g_context->frames, 0, sizeof g_context->frames);

  struct sigaction action {};
  action.sa_handler = &crashSignalHandler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_ONSTACK;
  sigaction(SIGSEGV, &action, nullptr);
  sigaction(SIGABRT, &action, nullptr);
}

}  // namespace applog
