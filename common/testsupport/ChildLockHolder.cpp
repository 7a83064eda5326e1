#include "ChildLockHolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <stdexcept>

namespace kvr::test {

namespace {

std::string hostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "unknown";
  return name;
}

}  // namespace

ChildLockHolder::ChildLockHolder(const std::string& folder, const std::string& program) {
  const std::string nameFile = folder + "/.pelorix.lock";
  child_ = std::make_unique<HeldChild>(
      [&folder] {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
      },
      // As a run lets go: the name first, then the lock (with the process).
      [&nameFile] { ::unlink(nameFile.c_str()); });
  if (!child_->managed()) {
    release();
    throw std::runtime_error("The child process could not lock " + folder);
  }
  const std::string host = hostName();
  holder_ = program + ", process " + std::to_string(child_->pid()) + " on host " + host;
  // Named as a run names itself, one field a line; the child holds the
  // folder's lock.
  const int fd = ::open(nameFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) {
    const std::string text =
        "program=" + program + "\npid=" + std::to_string(child_->pid()) + "\nhost=" + host + "\n";
    (void)!::write(fd, text.data(), text.size());
    ::close(fd);
  }
}

ChildLockHolder::~ChildLockHolder() { release(); }

pid_t ChildLockHolder::pid() const { return child_ ? child_->pid() : -1; }

void ChildLockHolder::release() {
  if (child_) child_->release();
}

}  // namespace kvr::test
