#include "CrashDump.h"

#include "ModuleMap.h"
#include "RunFiles.h"

#include "common/core/SignalEnd.h"

#include <boost/endian/conversion.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/stacktrace/safe_dump_to.hpp>

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>

namespace fs = boost::filesystem;

static_assert(sizeof(void*) == sizeof(std::uint64_t), "dump entries are the platform's 64-bit addresses");
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler shares the dump handle and its flags");

namespace {

// Read by the handler, which must not construct anything.
CrashDumpContext* g_context = nullptr;

// The signals of a crash. Each one ends the program once its dump is written.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

constexpr std::size_t kAlternateStackSize = 64 * 1024;
alignas(16) char g_alternateStack[kAlternateStackSize];

// Set once the crash handler is installed: from then on every thread started
// gets an alternate signal stack of its own.
std::atomic<bool> g_threadStacks{false};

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

// Ends the process by SIGABRT with its default action: no handler and no
// blocked mask can make this return into a program whose crash handling is gone.
[[noreturn]] void endByAbort() {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(SIGABRT, &byDefault, nullptr);
  sigset_t abortOnly;
  sigemptyset(&abortOnly);
  sigaddset(&abortOnly, SIGABRT);
  pthread_sigmask(SIG_UNBLOCK, &abortOnly, nullptr);
  ::raise(SIGABRT);
  ::_exit(128 + SIGABRT);
}

// Another thread is writing the dump: give it time to finish (at most 2 s).
void waitForTheDump(const CrashDumpContext& c) {
  const timespec step{0, 1000000};
  for (int i = 0; i < 2000 && !c.handled; ++i) ::nanosleep(&step, nullptr);
}

// An alternate signal stack for the life of a thread, with a guard page below
// it, so that a stack overflow on the thread still reaches the crash handler.
class ThreadAlternateStack {
public:
  ThreadAlternateStack() {
    stack_t current{};
    // A stack set up by someone else (a sanitizer's runtime) stays theirs.
    if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    void* memory = ::mmap(nullptr, page + kAlternateStackSize, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED) return;
    ::mprotect(memory, page, PROT_NONE);
    stack_t alternate{};
    alternate.ss_sp = static_cast<char*>(memory) + page;
    alternate.ss_size = kAlternateStackSize;
    if (sigaltstack(&alternate, nullptr) != 0) {
      ::munmap(memory, page + kAlternateStackSize);
      return;
    }
    memory_ = memory;
    size_ = page + kAlternateStackSize;
  }
  ~ThreadAlternateStack() {
    if (!memory_) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    ::munmap(memory_, size_);
  }
  ThreadAlternateStack(const ThreadAlternateStack&) = delete;
  ThreadAlternateStack& operator=(const ThreadAlternateStack&) = delete;

private:
  void* memory_ = nullptr;
  std::size_t size_ = 0;
};

using ThreadCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

ThreadCreate systemThreadCreate() {
  static const ThreadCreate next = reinterpret_cast<ThreadCreate>(::dlsym(RTLD_NEXT, "pthread_create"));
  return next;
}

struct ThreadStart {
  void* (*routine)(void*);
  void* argument;
};

void* startWithAlternateStack(void* start) {
  const ThreadStart s = *static_cast<ThreadStart*>(start);
  delete static_cast<ThreadStart*>(start);
  // Thread-local: freed when the thread ends, by return or by pthread_exit.
  // Constructed here, as control passes its declaration.
  thread_local ThreadAlternateStack alternate;
  return s.routine(s.argument);
}

}  // namespace

// Every thread of the program, whoever starts it (Qt, the standard library,
// OpenMP, other libraries), comes through here: the program's definition
// comes before the C library's. Once the crash handler is installed, the new
// thread sets up its alternate signal stack before it runs anything.
extern "C" __attribute__((visibility("default"))) int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                                                                     void* (*routine)(void*), void* argument) {
  const ThreadCreate create = systemThreadCreate();
  if (!create) return EAGAIN;
  if (!g_threadStacks.load(std::memory_order_acquire)) return create(thread, attributes, routine, argument);
  auto* start = new (std::nothrow) ThreadStart{routine, argument};
  if (!start) return create(thread, attributes, routine, argument);
  const int result = create(thread, attributes, &startWithAlternateStack, start);
  if (result != 0) delete start;
  return result;
}

CrashDumpContext& crashDumpContext() {
  static CrashDumpContext* const context = [] {
    auto* c = new CrashDumpContext;
    g_context = c;
    std::atexit(&crashDumpCleanup);
    // A signal's end at once is no crash either.
    kvr::addEndAtOnceStep(&crashDumpCleanup);
    return c;
  }();
  return *context;
}

void crashSignalHandler(int) {
  CrashDumpContext* const c = g_context;
  // A forked child that crashes before it runs its program leaves the run's
  // dump, which it shares, alone.
  if (!c || c->owner != ::getpid()) endByAbort();
  // A second crashing thread waits for the first one's dump, then both end
  // the process.
  if (c->handlers.fetch_add(1) != 0) {
    waitForTheDump(*c);
    endByAbort();
  }
  // Taking the handle leaves nothing for the exit-time clean-up to close.
  const int fd = c->dumpFile.exchange(-1);
  if (fd < 0) {
    c->handled = 1;
    endByAbort();
  }
  // The file variant of the safe dump appends the terminating zero, which the
  // dump format has not: capture into the buffer and write the addresses only.
  const std::size_t stored = boost::stacktrace::safe_dump_to(0, c->frames, sizeof c->frames);
  const std::size_t count = stored > 0 ? stored - 1 : 0;
  for (std::size_t i = 0; i < count; ++i) boost::endian::native_to_little_inplace(c->frames[i]);
  writeAll(fd, c->frames, count * sizeof c->frames[0]);
  ::close(fd);
  c->written = 1;
  c->handled = 1;
  // Whatever sent the signal (a fault, abort, kill, raise, pthread_kill), the
  // program does not go on without its crash handling.
  endByAbort();
}

void crashDumpCleanup() {
  CrashDumpContext* const c = g_context;
  if (!c || c->owner != ::getpid()) return;
  boost::system::error_code ec;
  // The map first: an interrupted clean-up then leaves an empty dump, which the
  // next start reports and deletes, never a map that nothing would delete.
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
  systemThreadCreate();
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
  // While the dump is written on a thread, no other crash signal interrupts it there.
  sigemptyset(&action.sa_mask);
  for (int signal : kCrashSignals) sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_ONSTACK;
  for (int signal : kCrashSignals) sigaction(signal, &action, nullptr);
  g_threadStacks.store(true, std::memory_order_release);
}

}  // namespace applog
