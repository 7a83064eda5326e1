/*
 * Takes write access away from a path for the object's lifetime, through the immutable flag for
 * root and through the mode bits otherwise.
 */
#include "common/testsupport/ReadOnlyPath.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace kvr::test {

ReadOnlyPath::ReadOnlyPath(std::string path) : path_(std::move(path)) {
  struct stat status {};
  modeKnown_ = ::stat(path_.c_str(), &status) == 0;
  mode_ = status.st_mode & 07777;
  // For an ordinary user a mode of 0644 becomes 0444 here.
  if (geteuid() == 0)
    setImmutable(true);
  else if (modeKnown_)
    ::chmod(path_.c_str(), mode_ & ~mode_t(0222));
}

ReadOnlyPath::~ReadOnlyPath() {
  // The flag has to go first, since the kernel refuses to change the mode of an immutable file,
  // even for root.
  if (geteuid() == 0) setImmutable(false);
  if (modeKnown_) ::chmod(path_.c_str(), mode_);
}

bool ReadOnlyPath::held() const { return ::access(path_.c_str(), R_OK) == 0 && ::access(path_.c_str(), W_OK) != 0; }

void ReadOnlyPath::setImmutable(bool on) const {
  const int fd = ::open(path_.c_str(), O_RDONLY);
  if (fd < 0) return;
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  ::close(fd);
}

}  // namespace kvr::test
