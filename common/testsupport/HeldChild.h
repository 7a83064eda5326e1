#pragma once
// A child process that does one thing, tells whether it managed, and then
// stays until it is let go (or the test process ends: the child sees its pipe
// close): a lock holder, a process holding memory in a control group.

#include <sys/types.h>

#include <functional>

namespace kvr::test {

class HeldChild {
public:
  // The child runs `work`, and `done` once it is let go. Both run in the
  // child of a process that may have threads: system calls only, on what was
  // made before. Throws std::runtime_error when the child cannot be made.
  explicit HeldChild(const std::function<bool()>& work, const std::function<void()>& done = nullptr);
  ~HeldChild();
  HeldChild(const HeldChild&) = delete;
  HeldChild& operator=(const HeldChild&) = delete;

  // What `work` returned (false also when the child ended before it told).
  bool managed() const { return managed_; }
  pid_t pid() const { return pid_; }
  // Lets the child go and waits for its end; safe to repeat.
  void release();

private:
  pid_t pid_ = -1;
  int control_ = -1;  // closing it lets the child go
  bool managed_ = false;
};

}  // namespace kvr::test
