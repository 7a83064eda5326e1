/*
 * Forks a child that runs the work, answers with one byte on one pipe and then waits on a second
 * until the parent closes it. The constructor returns only after that answer or the child's end.
 */
#include "HeldChild.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace kvr::test {

namespace {

[[noreturn]] void runHeld(const std::function<bool()>& work, const std::function<void()>& done, int ready,
                          int control) {
  const char answer = work() ? '1' : '0';
  (void)!::write(ready, &answer, 1);
  char byte;
  ssize_t got;
  do {
    got = ::read(control, &byte, 1);
  } while (got > 0 || (got < 0 && errno == EINTR));
  if (answer == '1' && done) done();
  ::_exit(0);
}

}  // namespace

HeldChild::HeldChild(const std::function<bool()>& work, const std::function<void()>& done) {
  int ready[2], control[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
  if (::pipe2(control, O_CLOEXEC) != 0) throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
  if (pid_ == 0) {
    // Nothing of the parent's stays open here: another child's pipe kept
    // open by this one would keep that child from ending.
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != ready[1] && fd != control[0]) ::close(fd);
    runHeld(work, done, ready[1], control[0]);
  }
  ::close(ready[1]);
  ::close(control[0]);
  control_ = control[1];
  char answer = '0';
  // With the parent's write end closed above, a child that ends early gives end of file here, so
  // the result is false rather than an endless wait.
  managed_ = ::read(ready[0], &answer, 1) == 1 && answer == '1';
  ::close(ready[0]);
}

HeldChild::~HeldChild() { release(); }

void HeldChild::release() {
  // Closed before the wait, as the child ends only after its read sees the pipe close.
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
