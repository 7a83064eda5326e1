#include "RegularFile.h"

#include "MemoryRoom.h"
#include "NumericUtils.h"
#include "UserMessage.h"

#include <boost/filesystem/operations.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
  const std::string to = "is a link to " + excerpt(target.string());
  if (error != ENOENT && error != ENOTDIR) return to + " that cannot be followed (" + std::strerror(error) + ")";
  // A link to a link that leads nowhere does not say which of them is missing.
  const boost::filesystem::path named = target.is_absolute() ? target : path.parent_path() / target;
  return to + (::lstat(named.c_str(), &status) == 0 ? ", which leads to no file" : ", which does not exist");
}

int refused(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return -1;
}

constexpr char kCannotOpen[] = "cannot be opened: ";

std::string systemReason(int error) { return kCannotOpen + std::string(std::strerror(error)); }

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

namespace {

std::string linkNotFollowed(const boost::filesystem::path& path) {
  boost::system::error_code error;
  const boost::filesystem::path target = boost::filesystem::read_symlink(path, error);
  return "is a link" + (target.empty() ? std::string() : " to " + target.string()) +
         ", and nothing is written through a link";
}

// What stands at the name when it is no regular file; empty for a regular
// file or nothing.
std::string notWritable(const boost::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return std::string();
  return S_ISLNK(status.st_mode) ? linkNotFollowed(path) : whatIs(status.st_mode);
}

}  // namespace

// The status first, as for reading: a device is not even opened. The open
// itself follows no link and does not wait, and the status of what it opened
// keeps out whatever replaced the file in between; only then is it emptied.
int openRegularFileForWriting(const boost::filesystem::path& path, WriteAt how, std::string* why) {
  if (const std::string what = notWritable(path); !what.empty()) return refused(why, what);
  const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                    (how == WriteAt::end ? O_APPEND : 0);
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    const int error = errno;
    const std::string what = notWritable(path);
    return refused(why, what.empty() ? systemReason(error) : what);
  }
  struct stat opened {};
  const bool regular = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
  if (!regular || (how == WriteAt::emptied && ::ftruncate(fd, 0) != 0)) {
    const std::string text = !regular && opened.st_mode != 0 ? whatIs(opened.st_mode) : systemReason(errno);
    ::close(fd);
    return refused(why, text);
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

long long readUpTo(int fd, char* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, buffer + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += std::size_t(n);
  }
  return static_cast<long long>(done);
}

bool writeAllAt(int fd, const void* data, std::size_t size, std::uint64_t offset) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, bytes, size, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= std::size_t(n);
    offset += std::uint64_t(n);
  }
  return true;
}

FileRefused::FileRefused(const boost::filesystem::path& path, const std::string& reason, bool ofAnotherKind,
                         std::string systemCause)
    : std::invalid_argument(excerpt(path.string()) + " " + reason),
      reason_(reason),
      ofAnotherKind_(ofAnotherKind),
      systemCause_(std::move(systemCause)) {}

namespace {

FileRefused unreadable(const boost::filesystem::path& path) {
  const std::string cause = std::strerror(errno);
  return FileRefused(path, "cannot be read: " + cause, false, cause);
}

// With the system's words when the open itself failed (systemReason).
FileRefused unopened(const boost::filesystem::path& path, const std::string& why) {
  const std::size_t opening = sizeof kCannotOpen - 1;
  const bool system = why.compare(0, opening, kCannotOpen) == 0;
  return FileRefused(path, why, false, system ? why.substr(opening) : std::string());
}

std::string sizeText(std::uint64_t bytes) { return bytesText(double(bytes)).toStdString(); }

std::string notOfItsKind(const TextLimits& limits, const std::string& why) {
  return std::string("is not ") + limits.kind + ": " + why;
}

// `size` is "1.1 GB", or for a file that grew while it was read, "more than 64 MB".
std::string tooLarge(const TextLimits& limits, const std::string& size) {
  return notOfItsKind(limits, "it is " + size + " long, and one is at most " + sizeText(limits.maxBytes));
}

// Follows the lines of what is read, chunk by chunk; once a line is beyond
// the bound, what comes after is only measured, up to that line's end.
class LineWatch {
public:
  explicit LineWatch(std::uint64_t maxLine) : maxLine_(maxLine) {}

  // How much of `chunk` to keep: all of it while every line is within the bound.
  std::size_t take(const char* chunk, std::size_t size) {
    for (std::size_t at = 0; at < size;) {
      const char* end = static_cast<const char*>(std::memchr(chunk + at, '\n', size - at));
      const std::size_t length = (end ? std::size_t(end - chunk) : size) - at;
      current_ += length;
      if (current_ > maxLine_) tooLong_ = true;
      if (!end) break;
      if (tooLong_) {
        ended_ = true;
        break;
      }
      ++number_;
      current_ = 0;
      at += length + 1;
    }
    return tooLong_ ? 0 : size;
  }
  bool tooLong() const { return tooLong_; }
  bool measured() const { return ended_; }
  std::string said(const TextLimits& limits) const {
    return notOfItsKind(limits, "its line " + std::to_string(number_) + " is " + sizeText(current_) +
                                    " long, and a line of one is at most " + sizeText(maxLine_));
  }

private:
  std::uint64_t maxLine_;
  std::uint64_t current_ = 0;  // the length of line number_ so far
  std::size_t number_ = 1;
  bool tooLong_ = false;
  bool ended_ = false;
};

}  // namespace

std::uint64_t longestLine(std::string_view text) {
  std::uint64_t longest = 0;
  for (std::size_t at = 0; at < text.size();) {
    const void* end = std::memchr(text.data() + at, '\n', text.size() - at);
    const std::size_t stop = end ? std::size_t(static_cast<const char*>(end) - text.data()) : text.size();
    longest = std::max<std::uint64_t>(longest, stop - at);
    at = stop + 1;
  }
  return longest;
}

std::string beyondLimits(std::string_view text, const TextLimits& limits) {
  if (text.size() > limits.maxBytes)
    return "would be " + sizeText(text.size()) + " long, and " + limits.kind + " is at most " + sizeText(limits.maxBytes);
  if (const std::uint64_t line = longestLine(text); line > limits.maxLine)
    return "would hold a line of " + sizeText(line) + ", and a line of " + limits.kind + " is at most " +
           sizeText(limits.maxLine);
  return {};
}

FileRefused noMemoryFor(const boost::filesystem::path& path, const TextLimits& limits) {
  boost::system::error_code error;
  const std::uintmax_t size = boost::filesystem::file_size(path, error);
  const MemoryRoom room = memoryRoom();
  std::string why = std::string("is too large to read: reading ") + limits.kind;
  if (!error) why += " of " + sizeText(size);
  why += " takes more memory than ";
  why += room.bound == MemoryBound::none ? std::string("is left")
                                         : boundName(room.bound) + " leaves the program (" + sizeText(std::uint64_t(room.free())) + ")";
  return FileRefused(path, why, true);
}

std::string readRegularFile(const boost::filesystem::path& path, const TextLimits& limits) {
  std::string why;
  const int fd = openRegularFile(path, &why);
  if (fd < 0) throw unopened(path, why);
  const Descriptor file(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0) throw unreadable(path);
  const std::uint64_t size = std::uint64_t(std::max<off_t>(status.st_size, 0));
  if (size > limits.maxBytes) throw FileRefused(path, tooLarge(limits, sizeText(size)), true);
  // Not reserved from the status: a file of one enormous line is refused
  // from its first chunk and must not cost its size in memory.
  std::string text;
  LineWatch lines(limits.maxLine);
  std::uint64_t total = 0;
  for (char buffer[1 << 16];;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw unreadable(path);
    if (n == 0) break;
    total += std::uint64_t(n);
    if (total > limits.maxBytes)
      throw FileRefused(path, tooLarge(limits, "more than " + sizeText(limits.maxBytes)), true);
    text.append(buffer, lines.take(buffer, std::size_t(n)));
    if (lines.tooLong()) text = std::string();
    if (lines.measured()) break;
  }
  if (lines.tooLong()) throw FileRefused(path, lines.said(limits), true);
  return text;
}

bool nameIsFile(const char* name, unsigned long long device, unsigned long long inode) noexcept {
  struct stat status {};
  return ::lstat(name, &status) == 0 && status.st_dev == device && status.st_ino == inode;
}

}  // namespace kvr
