/*
 * Lowers the soft file-size limit to 16 bytes and puts the earlier limit and signal handler back
 * on destruction.
 */
#include "FullDisk.h"

#include <csignal>

namespace kvr::test {

FullDisk::FullDisk() : previousHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
  getrlimit(RLIMIT_FSIZE, &previous_);
  rlimit small = previous_;
  small.rlim_cur = 16;
  setrlimit(RLIMIT_FSIZE, &small);
}

FullDisk::~FullDisk() {
  setrlimit(RLIMIT_FSIZE, &previous_);
  std::signal(SIGXFSZ, previousHandler_);
}

}  // namespace kvr::test
