#include "RecordTurn.h"

#include "common/core/RegularFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace kvr {

RecordTurn::RecordTurn(const boost::filesystem::path& record, Wait wait) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    // Opened to be locked only: nothing is read, and a link, a pipe or a
    // device at the name takes no turn.
    const int fd = ::open(record.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat locked {};
    if (::fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
      ::close(fd);
      return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (nameIsFile(record.c_str(), locked.st_dev, locked.st_ino)) {
        held_.push_back(fd);
        return;
      }
      ::close(fd);  // replaced while it was being locked: the new file's turn
    } else {
      const int error = errno;
      ::close(fd);
      if (error != EWOULDBLOCK) return;
      if (wait == Wait::no) {
        taken_ = false;
        return;
      }
    }
    if (std::chrono::steady_clock::now() > giveUp) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

RecordTurn::~RecordTurn() {
  for (const int fd : held_) ::close(fd);
}

void RecordTurn::holdMade(int fd) {
  // A copy of the descriptor shares its lock and keeps it after the writer
  // closes its own at the rename.
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return;
  if (::flock(copy, LOCK_EX | LOCK_NB) == 0)
    held_.push_back(copy);
  else
    ::close(copy);
}

}  // namespace kvr
