#include "AtomicFile.h"

#include "common/core/Errors.h"
#include "common/core/RegularFile.h"

#include <boost/filesystem/operations.hpp>

#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <regex>

namespace fs = boost::filesystem;

namespace kvr {

namespace {

fs::path followLink(const fs::path& target, LinkAtTarget link) {
  boost::system::error_code error;
  if (link == LinkAtTarget::replace || !fs::is_symlink(fs::symlink_status(target, error))) return target;
  const fs::path resolved = fs::canonical(target, error);
  return error ? target : resolved;
}

fs::path temporaryBeside(const fs::path& target) {
  static std::atomic<unsigned long> counter{0};
  const std::string suffix = "." + temporaryNameMark() + "-" + std::to_string(++counter) + ".part";
  return target.parent_path() / (target.filename().string() + suffix);
}

// A test's stand-in for another process at the temporary names.
struct MadeHook {
  std::mutex mutex;
  std::function<void(const fs::path&)> made;
  std::atomic<bool> set{false};
};

MadeHook& madeHook() {
  static MadeHook hook;
  return hook;
}

void tellMade(const fs::path& temporary) {
  MadeHook& hook = madeHook();
  if (!hook.set.load()) return;
  // Called outside the lock: what a test does there may make files of its
  // own on other threads.
  std::function<void(const fs::path&)> made;
  {
    const std::lock_guard<std::mutex> lock(hook.mutex);
    made = hook.made;
  }
  if (made) made(temporary);
}

struct Made {
  fs::path name;
  int fd = -1;
  int error = 0;  // errno when nothing could be made
};

// The temporary file is made here, new and never through a link: a name read
// off the folder (or a record) is no secret, and a link or a pipe put there in a
// folder others write into would otherwise take what the writer writes. A
// name taken goes to the next. The descriptor is kept: the name may stand
// for something else a moment later. It reads too: libtiff reads back the
// directories it wrote to link the next one.
Made madeBeside(const fs::path& target) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = temporaryBeside(target);
    const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return {candidate, fd, 0};
    if (errno != EEXIST) return {candidate, -1, errno};
  }
  KVR_THROW(std::runtime_error, "cannot write " + kvr::excerpt(target.string()) + ": every temporary name beside it is taken");
}

// A write refused for want of room (the system error `code`) is a
// NoRoomError, and no fault of the program: no stack is logged, the caller
// reports it.
[[noreturn]] void failWrite(const std::string& operation, const fs::path& target, const std::string& reason,
                            int code = 0) {
  const std::string message = operation + ": cannot write " + excerpt(target.string()) + ": " + reason;
  if (isNoRoomCode(code)) KVR_THROW_SILENT(NoRoomError, message);
  KVR_THROW(std::runtime_error, message);
}

// A pipe, a socket or a device at the target is neither written into (a FIFO
// would hold the writer until someone reads, a device would swallow the
// data) nor swapped for a file: renaming onto a device node as root would
// remove it. A link still at the name is one to replace: whatever it names is
// left alone.
fs::path refusingSpecialFiles(const fs::path& target) {
  struct stat status {};
  if (::lstat(target.c_str(), &status) != 0 || S_ISREG(status.st_mode) || S_ISDIR(status.st_mode) ||
      S_ISLNK(status.st_mode))
    return target;
  KVR_THROW(std::runtime_error, "cannot write " + kvr::excerpt(target.string()) + ": it "
 + notARegularFile(target));
}

// Why a file could not be created, and for a missing folder what to do: the
// system's "No such file or directory" does not say which is missing.
std::string creationFailure(const fs::path& target, int code) {
  const fs::path folder = target.parent_path();
  boost::system::error_code error;
  if (code == ENOENT && !folder.empty() && !fs::exists(folder, error))
    return "its folder " + excerpt(folder.string()) + " does not exist; create it, or choose another path";
  return "the file cannot be created (" + std::string(code != 0 ? std::strerror(code) : "no reason given") + ")";
}

}  // namespace

AtomicFile::AtomicFile(const fs::path& target, LinkAtTarget link)
    : target_(refusingSpecialFiles(followLink(target, link))) {
  Made made = madeBeside(target_);
  temporary_ = std::move(made.name);
  fd_ = made.fd;
  creationError_ = made.error;
  struct stat status {};
  if (fd_ >= 0 && ::fstat(fd_, &status) == 0) {
    made_ = true;
    device_ = status.st_dev;
    inode_ = status.st_ino;
  }
  listed_ = std::make_unique<RemovedOnAbruptEnd>(temporary_.string(), device_, inode_);
  if (fd_ >= 0) tellMade(temporary_);
}

AtomicFile::~AtomicFile() {
  if (!finished_) discard();
}

int AtomicFile::descriptor(const std::string& operation) const {
  if (fd_ < 0) failWrite(operation, target_, creationFailure(target_, creationError_), creationError_);
  return fd_;
}

bool AtomicFile::stillMadeHere(const fs::path& name) const noexcept {
  return made_ && nameIsFile(name.c_str(), device_, inode_);
}

// What stands at the name is another's: it is left there, and the file made
// here, which no name leads to any more, goes with its descriptor.
void AtomicFile::failReplaced(const std::string& operation, const char* when) {
  finished_ = true;
  listed_.reset();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  KVR_THROW(std::runtime_error, operation + ": cannot write " + excerpt(target_.string()) +
                                    ": another program put something else at its temporary name " +
                                    excerpt(temporary_.string()) + when);
}

void AtomicFile::commit(const std::string& operation) {
  descriptor(operation);
  if (!stillMadeHere(temporary_))
    failReplaced(operation, " while it was being written; nothing was written through that name, and the file is "
                            "left as it was");
  // A write the file system defers (a network disk) may fail only now.
  if (::close(fd_) != 0) {
    const int code = errno;
    fd_ = -1;
    discard();
    failWrite(operation, target_, std::strerror(code), code);
  }
  fd_ = -1;
  boost::system::error_code error;
  fs::rename(temporary_, target_, error);
  if (error) {
    discard();
    failWrite(operation, target_, error.message(), error.value());
  }
  // Renamed in the instant after the check: what took the name is not what was written.
  if (!stillMadeHere(target_))
    failReplaced(operation, " as it was renamed; what now stands at the file's name is not what was written");
  finished_ = true;
  listed_.reset();
}

void AtomicFile::discard() noexcept {
  finished_ = true;
  if (stillMadeHere(temporary_)) {
    boost::system::error_code error;
    fs::remove(temporary_, error);
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  listed_.reset();
}

void onTemporaryFileMade(std::function<void(const fs::path&)> made) {
  MadeHook& hook = madeHook();
  const std::lock_guard<std::mutex> lock(hook.mutex);
  hook.made = std::move(made);
  hook.set = bool(hook.made);
}

std::string lastWriteFailure() {
  const int code = errno;
  return code != 0 ? std::strerror(code) : "the data could not be written";
}


namespace {

// A stream on a copy of the descriptor, which the stream closes; the
// AtomicFile keeps its own up to the commit.
class DescriptorStream {
public:
  DescriptorStream(int fd, std::ios::openmode mode)
      : copy_(::fcntl(fd, F_DUPFD_CLOEXEC, 0)), buffer_(copy_, mode | std::ios::out), stream_(&buffer_) {
    if (copy_ >= 0 && !buffer_.is_open()) ::close(copy_);
    if (!buffer_.is_open()) stream_.setstate(std::ios::badbit);
  }
  std::ostream& stream() { return stream_; }
  // False when the last bytes could not be written, with errno saying why.
  bool close() { return buffer_.close() != nullptr; }

private:
  int copy_;
  __gnu_cxx::stdio_filebuf<char> buffer_;
  std::ostream stream_;
};

}  // namespace

bool writeStreamAtomically(const fs::path& target, const std::string& operation,
                           const std::function<void(std::ostream&)>& body, std::ios::openmode mode, LinkAtTarget link,
                           const std::function<bool()>& keep) {
  AtomicFile file(target, link);
  errno = 0;
  DescriptorStream made(file.descriptor(operation), mode);
  std::ostream& out = made.stream();
  if (out.fail()) {
    const int code = errno;
    failWrite(operation, file.target(), lastWriteFailure(), code);
  }
  body(out);
  if (keep && !keep()) {
    file.discard();
    return false;
  }
  // A write that failed in the body names its cause now: errno is not kept
  // until the close, which writes nothing more to a failed stream.
  const int bodyCode = out.fail() ? errno : 0;
  const std::string bodyFailure = out.fail() ? lastWriteFailure() : std::string();
  // A full disk often shows only when the last buffer is flushed.
  errno = 0;
  if (!made.close() || out.fail()) {
    const int code = bodyFailure.empty() ? errno : bodyCode;
    failWrite(operation, file.target(), bodyFailure.empty() ? lastWriteFailure() : bodyFailure, code);
  }
  file.commit(operation);
  return true;
}

void writeBytesAtomically(const fs::path& target, const std::string& operation, const void* data, std::size_t bytes,
                          LinkAtTarget link) {
  AtomicFile file(target, link);
  writeBytesAtomically(file, operation, data, bytes);
}

void writeBytesAtomically(AtomicFile& file, const std::string& operation, const void* data, std::size_t bytes) {
  errno = 0;
  if (!writeAllAt(file.descriptor(operation), data, bytes, 0)) {
    const int code = errno;
    failWrite(operation, file.target(), lastWriteFailure(), code);
  }
  file.commit(operation);
}

namespace {

// "<final name>.<mark>-<counter>.part", and the "<process>-<counter>" of
// earlier versions, whose names carry no mark.
const std::regex kMarkedTemporary(R"((.+)\.([0-9a-f]{16})-\d+\.part)");
const std::regex kEarlierTemporary(R"((.+)\.\d+-\d+\.part)");

}  // namespace

std::string temporaryFileTarget(const std::string& fileName) {
  std::smatch match;
  if (std::regex_match(fileName, match, kMarkedTemporary) || std::regex_match(fileName, match, kEarlierTemporary))
    return match.str(1);
  return std::string();
}

std::string temporaryNameMarkOf(const std::string& fileName) {
  std::smatch match;
  return std::regex_match(fileName, match, kMarkedTemporary) ? match.str(2) : std::string();
}

bool isTemporaryFileName(const std::string& fileName) { return !temporaryFileTarget(fileName).empty(); }

}  // namespace kvr
