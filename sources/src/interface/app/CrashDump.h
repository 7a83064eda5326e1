#pragma once
// The crash dump of the running process. At start-up the run's dump file is
// created in the logs folder and kept open, held with an exclusive flock for
// the run's life: the lock is how a later start tells a live run's dump from a
// dead one's. On a crash signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT),
// however it was sent, the handler writes the stack's return addresses into it
// and ends the program; a clean exit deletes it. Every thread started once the
// handler is installed gets an alternate signal stack, so that a stack
// overflow on any thread is dumped too.
//
// Dump file: the return addresses of the crashing thread as 64-bit
// little-endian values, innermost first, at most 128, with no terminating
// entry (Boost.Stacktrace's dump reader reads it). An empty dump recorded no
// crash: its run is alive, or was killed. Beside it, "<stem>.maps" holds the
// run's module map (ModuleMap.h), which names the addresses later.

#include <boost/filesystem/path.hpp>

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>

struct CrashDumpContext {
  // 128 captured addresses and room for the capture's terminating zero.
  std::uint64_t frames[129] = {};
  boost::filesystem::path dumpPath;
  boost::filesystem::path moduleMapPath;
  // The open dump; -1 once written, or when it could not be created.
  std::atomic<int> dumpFile{-1};
  // The handler wrote the dump: read by the exit-time clean-up, on whatever
  // thread exits. The flags are lock-free atomics, safe in the handler.
  std::atomic<int> written{0};
  // Entries into the handler: the first one writes the dump, the others wait
  // until it is done.
  std::atomic<int> handlers{0};
  // The first one is done: read by the others while they wait.
  std::atomic<int> handled{0};
  // Only the process that created the dump deletes it at exit (not a forked child).
  pid_t owner = 0;
};

// The process-wide record, created on first use and never destroyed (the
// handler may run during static destruction); creating it registers
// crashDumpCleanup to run at exit.
CrashDumpContext& crashDumpContext();

// Installed for the crash signals. Allocates nothing, takes no lock, opens
// nothing: writes the captured addresses to the pre-opened dump, closes it and
// ends the process by SIGABRT with its default action; it never returns. A
// thread that finds the dump taken waits for it (at most 2 s), then ends the
// process the same way; so does a crash when the run has no dump.
void crashSignalHandler(int signal);

// At exit: deletes the run's module map and its dump (unless the handler wrote
// it) and closes the dump, so that a clean exit leaves neither.
void crashDumpCleanup();

namespace applog {

// Claims this run's stem in the logs folder (RunFiles.h): creates
// "<stem>.dump" exclusively and locked into crashDumpContext(), and writes the
// module map beside it. Returns the stem, which also names the run's first log
// file; when the dump cannot be created the run goes on without one.
std::string openCrashDump(const boost::filesystem::path& logsFolder, const std::string& stamp);

// Installs crashSignalHandler for the crash signals, run on an alternate
// signal stack so that a stack overflow still dumps: the calling thread's,
// and from now on one of its own for every thread started.
void installCrashHandler();

// "<stem>.maps" beside "<stem>.dump".
boost::filesystem::path moduleMapOf(const boost::filesystem::path& dump);

// Creates a file for writing only when nothing has the name, already holding
// an exclusive flock when the name appears. The descriptor, or -1 with errno
// (EEXIST when the name is taken).
int createLockedExclusively(const boost::filesystem::path& path);

}  // namespace applog
