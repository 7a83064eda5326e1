#pragma once
// A full disk on demand: while the object lives, no file of this process (nor
// of a child it starts) may grow beyond the given size (RLIMIT_FSIZE). A write
// past it fails with EFBIG instead of raising SIGXFSZ. Unlike a read-only
// folder, the limit binds root as well, so the tests of failed writes run
// where the suite runs as root.

#include <sys/resource.h>

#include <csignal>
#include <cstdint>

namespace kvr::test {

class FileSizeLimit {
public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  // The same limit for the rest of the calling process, with SIGXFSZ ignored:
  // for a child between fork and exec (both survive the exec).
  static void applyForGood(std::uint64_t bytes);

private:
  rlimit saved_{};
  struct sigaction savedAction_ {};
};

}  // namespace kvr::test
