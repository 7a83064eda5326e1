/*
 * Lowers the soft file-size limit, either for an object's lifetime, with the earlier limit and
 * signal action put back, or for good.
 */
#include "FileSizeLimit.h"

#include <stdexcept>

namespace kvr::test {

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
  getrlimit(RLIMIT_FSIZE, &saved_);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  // Ignored before the limit drops, since the signal's default action would end the process at the
  // first write past it.
  sigaction(SIGXFSZ, &ignore, &savedAction_);
  rlimit limit = saved_;
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("FileSizeLimit: setrlimit refused");
}

FileSizeLimit::~FileSizeLimit() {
  // Only the soft limit was lowered, so it can always be raised back.
  setrlimit(RLIMIT_FSIZE, &saved_);
  sigaction(SIGXFSZ, &savedAction_, nullptr);
}

void FileSizeLimit::applyForGood(std::uint64_t bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace kvr::test
