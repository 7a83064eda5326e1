#pragma once
// Another process holding an output folder's lock, as a console run does
// while it writes there: a child process takes the folder's flock and
// keeps it until release() or the end of the object (or of the test process:
// the child sees its pipe close and lets go).

#include "HeldChild.h"

#include <sys/types.h>

#include <memory>
#include <string>

namespace kvr::test {

class ChildLockHolder {
public:
  // Locks `folder`, which must exist; the name file beside the lock names
  // `program` and the child's process id as a run's does. Throws std::runtime_error when the
  // child cannot be made or cannot take the lock.
  explicit ChildLockHolder(const std::string& folder, const std::string& program = "Pelorix_cmd");
  ~ChildLockHolder();
  ChildLockHolder(const ChildLockHolder&) = delete;
  ChildLockHolder& operator=(const ChildLockHolder&) = delete;

  // The holder as the name file names it: "<program>, process <pid> on host <host>".
  const std::string& holder() const { return holder_; }
  pid_t pid() const;
  // The child removes the name file, lets go and ends.
  void release();

private:
  std::unique_ptr<HeldChild> child_;
  std::string holder_;
};

}  // namespace kvr::test
