#include "ChildLockHolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace kvr::test {

namespace {

// The child of a process with threads may only make system calls until it
// ends: everything it needs is made before the fork.
[[noreturn]] void holdLock(const char* folder, const char* nameFile, int ready, int control) {
  const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  char answer = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
  (void)!::write(ready, &answer, 1);
  if (answer == '1') {
    char byte;
    ssize_t got;
    do {
      got = ::read(control, &byte, 1);
    } while (got > 0 || (got < 0 && errno == EINTR));
    // As a run lets go: the name first, then the lock.
    ::unlink(nameFile);
  }
  ::_exit(0);
}

std::string hostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "unknown";
  return name;
}

}  // namespace

ChildLockHolder::ChildLockHolder(const std::string& folder, const std::string& program) {
  const std::string nameFile = folder + "/.pelorix.lock";
  int ready[2], control[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
  if (::pipe2(control, O_CLOEXEC) != 0) throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
  if (pid_ == 0) {
    // Nothing of the parent's stays open here: another holder's pipe kept
    // open by this child would keep that holder from ending.
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != ready[1] && fd != control[0]) ::close(fd);
    holdLock(folder.c_str(), nameFile.c_str(), ready[1], control[0]);
  }
  ::close(ready[1]);
  ::close(control[0]);
  control_ = control[1];
  char answer = '0';
  const bool told = ::read(ready[0], &answer, 1) == 1;
  ::close(ready[0]);
  if (!told || answer != '1') {
    release();
    throw std::runtime_error("The child process could not lock " + folder);
  }
  const std::string host = hostName();
  holder_ = program + ", process " + std::to_string(pid_) + " on host " + host;
  // Named as a run names itself, one field a line; the child holds the
  // folder's lock.
  const int fd = ::open(nameFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) {
    const std::string text = "program=" + program + "\npid=" + std::to_string(pid_) + "\nhost=" + host + "\n";
    (void)!::write(fd, text.data(), text.size());
    ::close(fd);
  }
}

ChildLockHolder::~ChildLockHolder() { release(); }

void ChildLockHolder::release() {
  if (control_ >= 0) ::close(control_);
  control_ = -1;
  if (pid_ > 0) {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
}

}  // namespace kvr::test
