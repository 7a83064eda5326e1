#include "FolderLock.h"

#include "Log.h"
#include "UserMessage.h"
#include "RegularFile.h"
#include "WriterMark.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace kvr {

namespace {

std::string systemError(int code) { return std::strerror(code); }

[[noreturn]] void cannotLock(const std::string& folder, const std::string& reason) {
  throw std::runtime_error("The output folder " + excerpt(folder) + " cannot be locked for the run: " + reason);
}

std::string hostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "unknown";
  return name;
}

std::string userName(uid_t uid) {
  const passwd* user = ::getpwuid(uid);
  return user ? user->pw_name : "with id " + std::to_string(uid);
}

using Holder = FolderLock::Holder;

Holder process(const std::string& program, long pid, const std::string& host) {
  return Holder{Holder::Known::Process, program, pid, host, {}};
}

// A process of this host that no longer exists: the file was left by a run
// that ended, and whoever holds the lock could not write its own name.
bool ended(const Holder& h) { return h.host == hostName() && ::kill(pid_t(h.pid), 0) != 0 && errno == ESRCH; }

Holder thisProcess(const std::string& program, const FolderLock::Writes& writes) {
  Holder h = process(program, long(::getpid()), hostName());
  h.mark = temporaryNameMark();
  h.writes = writes;
  return h;
}

// What a name file may hold: the fields, and three folders of the longest
// path the system takes (PATH_MAX, 4096) with room to spare. The reader
// reads no more; the writer leaves out a folder that would not fit, or whose
// path would break its line.
constexpr std::size_t kNameFileBound = 16384;

const char kFolderKey[] = "folder.";

std::string fields(const Holder& h) {
  std::string text = "program=" + h.program + "\npid=" + std::to_string(h.pid) + "\nhost=" + h.host +
                     "\nmark=" + h.mark + "\nkind=" + h.writes.kind + "\n";
  for (const auto& [word, folder] : h.writes.folders) {
    const std::string line = kFolderKey + word + "=" + folder + "\n";
    if (folder.find('\n') == std::string::npos && text.size() + line.size() <= kNameFileBound) text += line;
  }
  return text;
}

// The holder as its name file gives it, one field a line: "program=...",
// "pid=...", "host=...", "mark=...", "kind=...", "folder.<word>=<path>".
std::optional<Holder> parsed(const std::string& text) {
  Holder h{Holder::Known::Process, {}, 0, {}, {}, {}};
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // A line the bound cut would name another folder.
    const bool whole = !lines.eof();
    const std::size_t at = line.find('=');
    if (at == std::string::npos) continue;
    const std::string key = line.substr(0, at), value = line.substr(at + 1);
    if (key == "program") h.program = value;
    if (key == "host") h.host = value;
    if (key == "mark" && isWriterMark(value)) h.mark = value;
    if (key == "pid" && !value.empty() && value.size() <= 9 && value.find_first_not_of("0123456789") == std::string::npos)
      h.pid = std::stol(value);
    if (key == "kind") h.writes.kind = value;
    const bool folder = key.rfind(kFolderKey, 0) == 0 && key.size() > sizeof kFolderKey - 1;
    if (whole && folder && !value.empty() && value.front() == '/')
      h.writes.folders.emplace_back(key.substr(sizeof kFolderKey - 1), value);
  }
  if (h.program.empty() || h.pid <= 0 || h.host.empty()) return std::nullopt;
  return h;
}

// The name file, never opened through a link nor blocking on a pipe planted
// at its name. `ownFile`, when given, is told whether this user wrote it.
std::optional<Holder> readName(const std::string& path, bool* ownFile = nullptr) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  std::string text(kNameFileBound, '\0');
  ssize_t length = 0;
  const bool known = ::fstat(fd, &status) == 0;
  if (known && S_ISREG(status.st_mode)) length = ::pread(fd, text.data(), text.size(), 0);
  ::close(fd);
  if (ownFile) *ownFile = known && status.st_uid == ::geteuid();
  text.resize(length > 0 ? std::size_t(length) : 0);
  return parsed(text);
}

// The name file a run killed outright left, when this user's run wrote it.
std::optional<Holder> leftBehind(const std::string& path) {
  bool own = false;
  std::optional<Holder> left = readName(path, &own);
  if (!own) return std::nullopt;
  return left;
}

// The process holding a flock on the folder, from the system's table of
// locks, whatever its name file says (or whether it could write one). Empty
// when the table cannot be read or names none (a lock taken on another host
// of a network file system).
std::optional<long> lockingProcess(int folderFd, bool* tableRead = nullptr) {
  struct stat folder {};
  std::ifstream table("/proc/locks");
  if (tableRead) *tableRead = table.is_open() && ::fstat(folderFd, &folder) == 0;
  if (!table.is_open() || ::fstat(folderFd, &folder) != 0) return std::nullopt;
  char device[32];
  std::snprintf(device, sizeof device, "%02x:%02x:", ::major(folder.st_dev), ::minor(folder.st_dev));
  const std::string file = device + std::to_string(folder.st_ino);
  for (std::string line; std::getline(table, line);) {
    std::istringstream words(line);
    std::string number, kind, mode, access, pid, where;
    words >> number >> kind;
    if (kind == "->") words >> kind;  // a waiter, not a holder
    else if (kind == "FLOCK" && words >> mode >> access >> pid >> where && access == "WRITE" && where == file)
      return std::stol(pid);
  }
  return std::nullopt;
}

std::string commandOf(long pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name.empty() ? "a program" : name;
}

// Who holds the lock of the folder open as `folderFd`.
Holder holderOf(int folderFd, const std::string& path) {
  std::optional<Holder> named = readName(path);
  if (named && !ended(*named)) return *named;
  if (const std::optional<long> pid = lockingProcess(folderFd)) return process(commandOf(*pid), *pid, hostName());
  if (!named) return Holder{};
  named->known = Holder::Known::LeftName;
  return *named;
}

// The owner of a path, for a message telling whom to ask.
std::string ownerOf(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 ? userName(status.st_uid) : "unknown";
}

// Whether the descriptor's file is still the one the path names.
bool stillNamed(int fd, const std::string& path) {
  struct stat held {};
  return ::fstat(fd, &held) == 0 && nameIsFile(path.c_str(), held.st_dev, held.st_ino);
}

// The name file's text, in place of what it held.
bool putText(int fd, const std::string& text) {
  const bool written = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.data(), text.size(), 0) == ssize_t(text.size());
  return written;
}

bool isRegularFile(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

const char* FolderLock::fileName() { return ".pelorix.lock"; }

std::string FolderLock::Holder::text() const {
  const std::string named = program + ", process " + std::to_string(pid) + " on host " + host;
  switch (known) {
    case Known::Process:
      return named;
    case Known::LeftName:
      return "a run that could not replace the name file left by " + named + ", which has ended";
    case Known::Nothing:
      break;
  }
  return "a run that has not said who it is";
}

bool FolderLock::Holder::isThisProcess() const {
  return known == Known::Process && pid == long(::getpid()) && host == hostName();
}

// The program a reconstruction locks under ends with that word.
bool FolderLock::Holder::isReconstruction() const {
  static const std::string kind = " reconstruction";
  return known == Known::Process && program.size() > kind.size() &&
         program.compare(program.size() - kind.size(), kind.size(), kind) == 0;
}

namespace {

std::string inUseText(const std::string& folder, const FolderLock::Holder& holder) {
  const std::string head = "The output folder " + excerpt(folder) + " is in use by ";
  if (holder.isReconstruction())
    return head + "a reconstruction (" + holder.text() +
           "): a run into it is refused until the reconstruction has ended, as it reads the images the run would "
           "replace";
  return head + "another run (" + holder.text() +
         "): a second run into it is refused, as the two would mix their images";
}

}  // namespace

FolderInUse::FolderInUse(const std::string& folder, FolderLock::Holder holder)
    : std::runtime_error(inUseText(folder, holder)), holder_(std::move(holder)) {}

FolderLock::FolderLock(const std::string& folder, const std::string& program, Writes writes)
    : folder_(folder), path_(folder + "/" + fileName()), writes_(std::move(writes)) {
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    const int error = errno;
    cannotLock(folder, excerpt(folder) + ": " + systemError(error));
  }
  // The lock would be granted, but the run could write nothing there.
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0) {
    const int error = errno;
    ::close(fd_);
    cannotLock(folder, excerpt(folder) + ": " + systemError(error) + " (the folder belongs to user " + ownerOf(folder) +
                           "): choose a folder this user may write into");
  }
  if (lockFolder()) {
    // Held now: a name file still there was left by a run that ended holding it.
    left_ = leftBehind(path_);
    writeName(program);
    return;
  }
  const int error = errno;
  if (error == EWOULDBLOCK) {
    Holder holder = holderOf(fd_, path_);
    ::close(fd_);
    throw FolderInUse(folder, std::move(holder));
  }
  // A network file system locks only files open for writing, which a
  // folder never is: there the name file is locked, as earlier versions did.
  ::close(fd_);
  fd_ = -1;
  lockNameFile(program);
}

// A holder removes its name file, then lets go. Refused in that instant,
// this run would find neither its name nor its lock in the system's table:
// it asks again for a moment before it calls the folder busy.
bool FolderLock::lockFolder() {
  for (int attempt = 0;; ++attempt) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
    const int error = errno;
    if (error != EWOULDBLOCK || attempt == 20 || readName(path_) || lockingProcess(fd_)) {
      errno = error;
      return false;
    }
    ::usleep(5000);
  }
}

namespace {

// The name file opened for the lock of a file system that cannot lock a
// folder; another user's file this user may not write, or something that
// is not a file, is refused naming its owner and what to do.
int openNameFile(const std::string& folder, const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd >= 0 && isRegularFile(fd)) return fd;
  const int error = fd >= 0 ? EINVAL : errno;
  if (fd >= 0) ::close(fd);
  const std::string what = error == EINVAL ? "is not a regular file" : systemError(error);
  cannotLock(folder, excerpt(path) + ": " + what + " (it belongs to user " + ownerOf(path) +
                         "); this file system locks the folder through it: ask its owner to remove it, or choose "
                         "another output folder");
}

}  // namespace

void FolderLock::lockNameFile(const std::string& program) {
  for (int attempt = 0; fd_ < 0; ++attempt) {
    if (attempt == 100) cannotLock(folder_, excerpt(path_) + " keeps being replaced");
    const int fd = openNameFile(folder_, path_);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      if (error == EWOULDBLOCK) {
        Holder holder = holderOf(fd, path_);
        ::close(fd);
        throw FolderInUse(folder_, std::move(holder));
      }
      if (error != ENOLCK && error != EOPNOTSUPP && error != EINVAL) {
        ::close(fd);
        cannotLock(folder_, excerpt(path_) + ": " + systemError(error));
      }
      KVR_LOG(warning) << "The output folder " << excerpt(folder_) << " cannot be locked (" << systemError(error)
                       << "): another run writing into it at the same time would not be kept out";
    }
    // A holder removes the file before it lets go: a lock taken meanwhile
    // on the removed file would be one no other run can find.
    if (stillNamed(fd, path_)) {
      fd_ = fd;
      break;
    }
    ::close(fd);
  }
  left_ = leftBehind(path_);
  writeHolder(fd_, program);
}

// The name goes into a regular file of this run's own. Whatever else stands
// at its name (a link, a pipe, another user's file this user may not write)
// is removed, never written through; where it cannot be removed (another
// user's, in a folder with the sticky bit) the run holds the lock unnamed,
// and those it refuses learn its process from the system's table of locks.
void FolderLock::writeName(const std::string& program) {
  int fd = -1;
  for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
    const int exclusive = attempt == 0 ? 0 : O_EXCL;
    fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | exclusive | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd >= 0 && isRegularFile(fd)) break;
    if (fd >= 0) ::close(fd);
    fd = -1;
    const int unlinked = ::unlink(path_.c_str());
    const int error = unlinked != 0 ? errno : 0;
    if (unlinked != 0 && error != ENOENT) {
      // errno is taken first: finding the file's owner calls the system again.
      KVR_LOG(info) << "The output folder " << excerpt(folder_) << " is locked; the name file " << excerpt(path_)
                    << " of user " << ownerOf(path_) << " cannot be replaced (" << systemError(error)
                    << "), so a run refused meanwhile is told this run's process instead of its name";
      return;
    }
  }
  if (fd < 0) return;
  writeHolder(fd, program);
  // Kept open: a holder that writes nothing hands a killed run's name on through it.
  nameFd_ = fd;
}

void FolderLock::writeHolder(int fd, const std::string& program) {
  // Readable by every user whatever the umask: whoever is refused reads it.
  (void)!::fchmod(fd, 0644);
  const bool written = putText(fd, fields(thisProcess(program, writes_)));
  // Removed, at the end or an abrupt one, only while the name still stands
  // for the file written here.
  struct stat made {};
  if (::fstat(fd, &made) == 0) {
    named_ = true;
    nameDevice_ = made.st_dev;
    nameInode_ = made.st_ino;
    listed_ = std::make_unique<RemovedOnAbruptEnd>(path_, nameDevice_, nameInode_);
  }
  if (!written)
    KVR_LOG(info) << "The name of the run holding " << excerpt(folder_) << " could not be written to "
                  << excerpt(path_);
}

std::optional<FolderLock::Holder> FolderLock::holder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const std::string path = folder + "/" + fileName();
  // The folder, or its name file where the file system locks only files.
  const int nameFd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  std::optional<Holder> found;
  bool tableRead = false;
  if (lockingProcess(fd, &tableRead)) {
    found = holderOf(fd, path);
  } else if (nameFd >= 0) {
    // What the table of locks cannot tell (a lock of the name file held from
    // another host of a network file system; without the table, the folder's
    // too) a shared lock asks: it fails only while a holder has the lock.
    // Taken for an instant, it could turn away a run that starts in that
    // very instant, so only while a name file says that a run may be there.
    for (const int held : tableRead ? std::vector<int>{nameFd} : std::vector<int>{fd, nameFd}) {
      if (::flock(held, LOCK_SH | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) found = holderOf(held, path);
      } else {
        ::flock(held, LOCK_UN);
      }
      if (found) break;
    }
  }
  if (nameFd >= 0) ::close(nameFd);
  ::close(fd);
  return found;
}

// A holder that writes nothing of its own (a removal) cleans up after no
// killed run: it hands the killed run's name on, so that the run that takes
// the lock next still learns its unfinished writes.
bool FolderLock::handOnLeftName() const {
  if (!left_ || !writes_.kind.empty()) return false;
  return putText(nameFd_ >= 0 ? nameFd_ : fd_, fields(*left_));
}

FolderLock::~FolderLock() {
  listed_.reset();
  const bool handedOn = named_ && handOnLeftName();
  if (named_ && !handedOn && nameIsFile(path_.c_str(), nameDevice_, nameInode_)) ::unlink(path_.c_str());
  if (nameFd_ >= 0) ::close(nameFd_);
  ::close(fd_);
}

}  // namespace kvr
