#include "RegularFile.h"

#include <boost/filesystem/operations.hpp>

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

// Why the link at `path` does not lead to a file; empty when there is no
// link at the name (or the name's folder cannot be looked into).
std::string brokenLink(const boost::filesystem::path& path, int error) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return std::string();
  if (error == ELOOP) return "is a link that leads round in a loop of links";
  boost::system::error_code ignored;
  const boost::filesystem::path target = boost::filesystem::read_symlink(path, ignored);
  if (target.empty()) return "is a link that cannot be read (" + std::string(std::strerror(error)) + ")";
  const std::string to = "is a link to " + target.string();
  if (error != ENOENT && error != ENOTDIR) return to + " that cannot be followed (" + std::strerror(error) + ")";
  // A link to a link that leads nowhere does not say which of them is missing.
  const boost::filesystem::path named = target.is_absolute() ? target : path.parent_path() / target;
  return to + (::lstat(named.c_str(), &status) == 0 ? ", which leads to no file" : ", which does not exist");
}

int refused(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return -1;
}

std::string systemReason(int error) { return std::string("cannot be opened: ") + std::strerror(error); }

}  // namespace

std::string notARegularFile(const boost::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return brokenLink(path, errno);
  return whatIs(status.st_mode);
}

std::string specialFileAt(const boost::filesystem::path& path, bool followLink) {
  struct stat status {};
  if ((followLink ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status)) != 0) return std::string();
  const mode_t type = status.st_mode & S_IFMT;
  if (type == S_IFREG || type == S_IFLNK) return std::string();
  return notARegularFile(path);
}

bool somethingAt(const boost::filesystem::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

// The status first: opening some devices acts on them (a tape rewinds), so
// what is no regular file is not opened at all. The open without waiting and
// the status of what was opened keep out whatever replaced the file between.
int openRegularFile(const boost::filesystem::path& path, std::string* why) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    const int error = errno;
    const std::string link = brokenLink(path, error);
    return refused(why, link.empty() ? systemReason(error) : link);
  }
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
