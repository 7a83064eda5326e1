#include "FolderLock.h"

#include "Log.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kvr {

namespace {

std::string systemError(int code) { return std::strerror(code); }

[[noreturn]] void cannotLock(const std::string& folder, const std::string& reason) {
  throw std::runtime_error("The output folder " + folder + " cannot be locked for the run: " + reason);
}

// What the holder wrote into the lock file: "<program>, process <pid> on host <host>".
std::string hostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "unknown";
  return name;
}

// A holder named as a process of this host that no longer exists: the file
// was left by a run that ended, and the lock is held through it by a run of
// another user, who cannot write its own name there.
bool namesAnEndedProcess(const std::string& holder) {
  const std::string process = ", process ", host = " on host ";
  const std::size_t at = holder.find(process), on = holder.find(host);
  if (at == std::string::npos || on == std::string::npos || on < at) return false;
  if (holder.substr(on + host.size()) != hostName()) return false;
  const std::string digits = holder.substr(at + process.size(), on - at - process.size());
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  return ::kill(pid_t(std::stol(digits)), 0) != 0 && errno == ESRCH;
}

std::string holderOf(int fd) {
  char text[512];
  const ssize_t length = ::pread(fd, text, sizeof text - 1, 0);
  std::string holder(text, length > 0 ? std::size_t(length) : 0);
  while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
  if (holder.empty()) return "a run that has not yet said who it is";
  if (namesAnEndedProcess(holder))
    return "a run of another user, locking through the file left by " + holder + ", which has ended";
  return holder;
}

// Whether the descriptor's file is still the one the path names: a holder
// removes the file before it lets go, so a lock taken meanwhile would be on a
// file no other run can find.
bool stillNamed(int fd, const std::string& path) {
  struct stat held {}, named {};
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

}  // namespace

const char* FolderLock::fileName() { return ".pelorix.lock"; }

FolderInUse::FolderInUse(const std::string& folder, const std::string& holder)
    : std::runtime_error("The output folder " + folder + " is in use by another run (" + holder +
                         "): a second run into it is refused, as the two would mix their images"),
      holder_(holder) {}

namespace {

// The lock file, never opened through a link planted at its name, and
// group-writable when the umask lets it be, so that the users sharing a
// folder can all lock it. `writable` is false for another user's file left by
// a run that was killed: it can still be locked, not written.
int openLockFile(const std::string& folder, const std::string& path, bool& writable) {
  writable = true;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0 && errno == EACCES) {
    writable = false;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // No file to read either: the folder itself may not be written.
    if (fd < 0 && errno == ENOENT) errno = EACCES;
  }
  if (fd < 0) cannotLock(folder, path + ": " + systemError(errno));
  return fd;
}

// Takes the lock on the descriptor; on a file system without locks the run
// goes on unguarded, with a warning. Closes it and throws when another run
// holds it.
void takeLock(int fd, const std::string& folder, const std::string& path) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return;
  const int error = errno;
  if (error == ENOLCK || error == EOPNOTSUPP || error == EINVAL) {
    KVR_LOG(warning) << "The output folder " << folder << " cannot be locked (" << systemError(error)
                     << "): another run writing into it at the same time would not be kept out";
    return;
  }
  const std::string holder = holderOf(fd);
  ::close(fd);
  if (error == EWOULDBLOCK) throw FolderInUse(folder, holder);
  cannotLock(folder, path + ": " + systemError(error));
}

}  // namespace

FolderLock::FolderLock(const std::string& folder, const std::string& program)
    : folder_(folder), path_(folder + "/" + fileName()) {
  for (int attempt = 0; fd_ < 0; ++attempt) {
    if (attempt == 100) cannotLock(folder, path_ + " keeps being replaced");
    bool writable = true;
    const int fd = openLockFile(folder, path_, writable);
    takeLock(fd, folder, path_);
    const bool named = stillNamed(fd, path_);
    if (named && writable) {
      fd_ = fd;
      break;
    }
    // A file that this run cannot write its name into goes, and a fresh one is made.
    const int error = named && ::unlink(path_.c_str()) != 0 ? errno : 0;
    // Another user's file in a shared folder with the sticky bit (mode 1777)
    // can be neither written nor removed: the lock held through it is the
    // folder's lock all the same, for every user, only without this run's name.
    if (error == EPERM || error == EACCES) {
      fd_ = fd;
      KVR_LOG(info) << "The output folder " << folder << " is locked through " << path_
                    << ", left by another user's run that has ended";
      return;
    }
    ::close(fd);
    if (error != 0) cannotLock(folder, path_ + ": " + systemError(error));
  }
  const std::string holder = program + ", process " + std::to_string(::getpid()) + " on host " + hostName() + "\n";
  if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, holder.data(), holder.size(), 0) != ssize_t(holder.size())) {
    // Held all the same: only the name of the holder is missing for whoever is refused.
  }
}

std::optional<std::string> FolderLock::holder(const std::string& folder) {
  const std::string path = folder + "/" + fileName();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  // No file: no holder (a holder removes it before it lets go).
  if (fd < 0) return std::nullopt;
  // A shared lock fails only while a holder has it. Taken for an instant, it
  // could turn away a run that starts in that very instant over a file a
  // killed run left; a held lock it never touches.
  std::optional<std::string> found;
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) found = holderOf(fd);
  } else {
    ::flock(fd, LOCK_UN);
  }
  ::close(fd);
  return found;
}

bool FolderLock::isThisProcess(const std::string& holder) {
  const std::string self = ", process " + std::to_string(::getpid()) + " on host " + hostName();
  return holder.size() >= self.size() && holder.compare(holder.size() - self.size(), self.size(), self) == 0;
}

FolderLock::~FolderLock() {
  ::unlink(path_.c_str());
  ::close(fd_);
}

}  // namespace kvr
