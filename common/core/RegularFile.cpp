#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kvr {

namespace {

std::string whatIs(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG: return std::string();
    case S_IFDIR: return "is a folder, not a file";
    case S_IFIFO: return "is a named pipe (FIFO), not a regular file";
    case S_IFCHR:
    case S_IFBLK: return "is a device, not a regular file";
    case S_IFSOCK: return "is a socket, not a regular file";
    default: return "is not a regular file";
  }
}

int refused(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return -1;
}

std::string systemReason(int error) { return std::string("cannot be opened: ") + std::strerror(error); }

}  // namespace

std::string notARegularFile(const boost::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::string();
  return whatIs(status.st_mode);
}

std::string specialFileAt(const boost::filesystem::path& path, bool followLink) {
  struct stat status {};
  if ((followLink ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status)) != 0) return std::string();
  const mode_t type = status.st_mode & S_IFMT;
  if (type == S_IFREG || type == S_IFDIR || type == S_IFLNK) return std::string();
  return notARegularFile(path);
}

// The status first: opening some devices acts on them (a tape rewinds), so
// what is no regular file is not opened at all. The open without waiting and
// the status of what was opened keep out whatever replaced the file between.
int openRegularFile(const boost::filesystem::path& path, std::string* why) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return refused(why, systemReason(errno));
  if (!S_ISREG(status.st_mode)) return refused(why, whatIs(status.st_mode));
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return refused(why, systemReason(errno));
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    const std::string text = opened.st_mode != 0 ? whatIs(opened.st_mode) : systemReason(errno);
    ::close(fd);
    return refused(why, text);
  }
  // Reads of a regular file never wait anyway; the flag goes, as the
  // reader expects a plain descriptor.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

}  // namespace kvr
