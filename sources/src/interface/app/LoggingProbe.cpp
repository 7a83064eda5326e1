// A stand-in for the desktop program's start, run by the logging tests as a
// child process: it calls initLogging like the program and then does what the
// test asks.
//
//   pelorix_logging_probe <mode> [--console] [--level NAME] [--rotation BYTES]
//                         [--max-total BYTES] [--min-free BYTES] [--count N]
//
// Modes: exit (logs an info and a warning record, exits cleanly), segv (a
// segmentation fault in probeCrashHere), abort (std::abort in probeAbortHere),
// overflow (a stack overflow in probeOverflow), wait (prints "ready <log>" and
// exits cleanly when its standard input closes, unless killed first), threads
// (eight threads log at once), records (N numbered records, then prints
// "current log: <log>").

#include "Logging.h"

#include "common/core/ApplicationConstants.h"

#include <boost/log/trivial.hpp>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

// A genuine write through a null pointer: the undefined-behaviour sanitizer
// must not stop it before the fault that the program's handler reports.
__attribute__((noinline, no_sanitize("undefined"))) void probeCrashHere() {
  volatile int* volatile target = nullptr;
  *target = 42;
}

__attribute__((noinline)) void probeAbortHere() { std::abort(); }

volatile int g_depthLimit = -1;

__attribute__((noinline)) int probeOverflow(int depth) {
  volatile char frame[512];
  frame[depth % 512] = static_cast<char>(depth);
  if (depth == g_depthLimit) return 0;
  return probeOverflow(depth + 1) + frame[depth % 512];
}

namespace {

std::string payload(size_t n) { return std::string(n, 'x'); }

void logFromThreads() {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 250; ++i)
        BOOST_LOG_TRIVIAL(info) << "thread " << t << " record " << i << " " << payload(80) << " end";
    });
  for (std::thread& thread : threads) thread.join();
}

void logRecords(int count) {
  char number[16];
  for (int i = 0; i < count; ++i) {
    std::snprintf(number, sizeof number, "%05d", i);
    BOOST_LOG_TRIVIAL(info) << "record " << number << " " << payload(60);
  }
  std::cout << "current log: " << currentLogFile().string() << std::endl;
}

void waitForInputToClose() {
  BOOST_LOG_TRIVIAL(info) << "probe process " << ::getpid() << " waiting";
  std::cout << "ready " << currentLogFile().string() << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A crashing probe leaves no core file behind.
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);

  const std::string mode = argc > 1 ? argv[1] : "exit";
  bool console = false;
  kvr::log::Severity level = kvr::log::Severity::info;
  LogFileLimits limits;
  int count = 100;
  const std::map<std::string, std::uintmax_t*> sizes{{"--rotation", &limits.rotationSize},
                                                     {"--max-total", &limits.maxTotalSize},
                                                     {"--min-free", &limits.minFreeSpace}};
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : "";
    if (option == "--console")
      console = true;
    else if (option == "--level" && kvr::log::parseSeverity(value, level))
      ++i;
    else if (option == "--count" && *value)
      count = std::atoi(argv[++i]);
    else if (sizes.count(option) && *value)
      *sizes.at(option) = std::strtoull(argv[++i], nullptr, 10);
    else {
      std::cerr << "pelorix_logging_probe: unknown option " << option << "\n";
      return 2;
    }
  }

  initLogging(console, level, ORGANIZATION_NAME, APPLICATION_NAME, APPLICATION_VERSION, limits);

  if (mode == "segv")
    probeCrashHere();
  else if (mode == "abort")
    probeAbortHere();
  else if (mode == "overflow")
    return probeOverflow(0);
  else if (mode == "wait")
    waitForInputToClose();
  else if (mode == "threads")
    logFromThreads();
  else if (mode == "records")
    logRecords(count);
  else {
    BOOST_LOG_TRIVIAL(info) << "probe info record";
    BOOST_LOG_TRIVIAL(warning) << "probe warning record";
  }
  return 0;
}
