/*
 * Plants something other than a plain file at a name and puts into words what stands at a path, so
 * that a test can compare the words from before and after a write. A row's function makes the
 * thing, and the snapshot class must be built after that and before the write, because its
 * constructor takes the descriptions that its checks later compare with fresh ones. Only kind,
 * link target and file content count, so a file replaced by one with equal content reads as
 * unchanged.
 */
#include "AtAName.h"

#include "TempDir.h"

#include <boost/filesystem/operations.hpp>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace kvr::test {

namespace {

void bindSocket(const fs::path& at) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path needs room for its terminating null: with the 108 bytes of Linux, 107 characters fit
  // and 108 are refused.
  if (fd < 0 || at.string().size() >= sizeof address.sun_path) throw std::runtime_error("no socket at " + at.string());
  std::strcpy(address.sun_path, at.c_str());
  const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::close(fd);
  if (bound != 0) throw std::runtime_error("no socket at " + at.string());
}

std::string contentOf(const fs::path& path) {
  boost::system::error_code error;
  // The status is taken without following links, so a target such as /dev/zero gives "(no file)"
  // and is never read, which would not end.
  if (!fs::is_regular_file(fs::symlink_status(path, error))) return "(no file)";
  return readFile(path.string());
}

}  // namespace

const std::vector<AtAName>& thingsAtAName() {
  static const std::vector<AtAName> rows = {
      {"LinkToAFileOutside",
       [](const fs::path& at, const fs::path& outside) {
         writeFile((outside / "kept.txt").string(), "the user's own file\n");
         fs::create_symlink(outside / "kept.txt", at);
       },
       true, "is a link to "},
      {"LinkToDevZero", [](const fs::path& at, const fs::path&) { fs::create_symlink("/dev/zero", at); }, true,
       "is a link to /dev/zero"},
      {"LinkThatLeadsNowhere",
       [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside / "made.txt", at); }, true,
       "is a link to "},
      {"NamedPipe",
       [](const fs::path& at, const fs::path&) {
         if (::mkfifo(at.c_str(), 0600) != 0) throw std::runtime_error("no pipe at " + at.string());
       },
       false, "is a named pipe (FIFO), not a regular file"},
      {"Socket", [](const fs::path& at, const fs::path&) { bindSocket(at); }, false,
       "is a socket, not a regular file"},
      {"Folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }, false,
       "is a folder, not a file"},
  };
  return rows;
}

std::string standing(const fs::path& at) {
  struct stat status {};
  if (::lstat(at.c_str(), &status) != 0) return "nothing";
  switch (status.st_mode & S_IFMT) {
    case S_IFLNK: {
      const fs::path target = fs::read_symlink(at);
      return "a link to " + target.string() + " leading to " + contentOf(target);
    }
    case S_IFREG: return "a file holding " + readFile(at.string());
    case S_IFIFO: return "a named pipe";
    case S_IFSOCK: return "a socket";
    case S_IFDIR: return "a folder";
    default: return "something else";
  }
}

WhatStands::WhatStands(fs::path at) : at_(std::move(at)), atTheName_(standing(at_)) {
  boost::system::error_code error;
  if (fs::is_symlink(fs::symlink_status(at_, error))) {
    target_ = fs::read_symlink(at_);
    // A relative target counts from the link's own folder: a link /a/b/x to y.txt gives
    // /a/b/y.txt.
    if (target_.is_relative()) target_ = at_.parent_path() / target_;
    atTheTarget_ = standing(target_);
  }
}

bool WhatStands::whereTheLinkLedUnchanged() const { return target_.empty() || standing(target_) == atTheTarget_; }

void PrintTo(const AtAName& row, std::ostream* os) { *os << row.name; }

}  // namespace kvr::test
