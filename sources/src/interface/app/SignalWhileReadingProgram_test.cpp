// The desktop program opening the project its first argument names, as
// Pelorix does (runMainWindow, its answer to SIGINT and SIGTERM included),
// with a read that lasts: each checkpoint of the reader (its steps, objects
// and meshes) waits kCheckpointMs, as a project of many parts on a slow disk
// reads. "reading" on standard output once the read is under way; at the
// end, "checkpoints <n>": how far the read went.

#include "common/core/ReadStop.h"
#include "interface/app/WindowProgram_test.h"

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

namespace {

constexpr std::chrono::milliseconds kCheckpointMs(25);

}  // namespace

int main(int argc, char** argv) {
  const QString project = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  std::atomic<int> passed{0};
  const kvr::ScopedReadCheckpointHook slow([&passed] {
    if (passed++ == 0) std::cout << "reading" << std::endl;
    std::this_thread::sleep_for(kCheckpointMs);
  });
  const int status =
      runWindowProgram(argc, argv, [&project](MainWindow& window) { return runMainWindow(window, project); });
  std::cout << "checkpoints " << passed << std::endl;
  return status;
}
