#include "RegularFile.h"

#include <sys/stat.h>

namespace kvr {

std::string notARegularFile(const boost::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::string();
  switch (status.st_mode & S_IFMT) {
    case S_IFREG: return std::string();
    case S_IFDIR: return "is a folder, not a file";
    case S_IFIFO: return "is a named pipe (FIFO), not a regular file";
    case S_IFCHR:
    case S_IFBLK: return "is a device, not a regular file";
    case S_IFSOCK: return "is a socket, not a regular file";
    default: return "is not a regular file";
  }
}

std::string specialFileAt(const boost::filesystem::path& path, bool followLink) {
  struct stat status {};
  if ((followLink ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status)) != 0) return std::string();
  const mode_t type = status.st_mode & S_IFMT;
  if (type == S_IFREG || type == S_IFLNK) return std::string();
  return notARegularFile(path);
}

}  // namespace kvr
