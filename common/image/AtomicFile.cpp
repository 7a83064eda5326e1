#include "AtomicFile.h"

#include "common/core/Errors.h"
#include "common/core/RegularFile.h"

#include <boost/filesystem/operations.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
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

// The temporary file is made here, new and never through a link: a name read
// off the folder (or a record) is no secret, and a link or a pipe put there
// in a folder others write into would otherwise take what the writer writes.
// A name taken goes to the next; where nothing can be made (a read-only
// folder), the writer's own open says why.
fs::path madeBeside(const fs::path& target) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = temporaryBeside(target);
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) ::close(fd);
    if (fd >= 0 || errno != EEXIST) return candidate;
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

}  // namespace

AtomicFile::AtomicFile(const fs::path& target, LinkAtTarget link)
    : target_(refusingSpecialFiles(followLink(target, link))), temporary_(madeBeside(target_)),
      listed_(std::make_unique<RemovedOnAbruptEnd>(temporary_.string())) {}

AtomicFile::~AtomicFile() {
  if (!finished_) discard();
}

void AtomicFile::commit(const std::string& operation) {
  boost::system::error_code error;
  fs::rename(temporary_, target_, error);
  if (!error) {
    finished_ = true;
    listed_.reset();
    return;
  }
  discard();
  failWrite(operation, target_, error.message(), error.value());
}

void AtomicFile::discard() noexcept {
  finished_ = true;
  boost::system::error_code error;
  fs::remove(temporary_, error);
  listed_.reset();
}

std::string lastWriteFailure() {
  const int code = errno;
  return code != 0 ? std::strerror(code) : "the data could not be written";
}

namespace {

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

void writeStreamAtomically(const fs::path& target, const std::string& operation,
                           const std::function<void(std::ostream&)>& body, std::ios::openmode mode,
                           LinkAtTarget link) {
  AtomicFile file(target, link);
  std::ofstream out(file.temporary().native(), mode | std::ios::out | std::ios::trunc);
  if (!out.is_open()) {
    const int code = errno;
    failWrite(operation, file.target(), creationFailure(file.target(), code), code);
  }
  errno = 0;
  body(out);
  // A write that failed in the body names its cause now: errno is not kept
  // until the close, which writes nothing more to a failed stream.
  const int bodyCode = out.fail() ? errno : 0;
  const std::string bodyFailure = out.fail() ? lastWriteFailure() : std::string();
  // A full disk often shows only when the last buffer is flushed.
  errno = 0;
  out.close();
  if (out.fail()) {
    const int code = bodyFailure.empty() ? errno : bodyCode;
    failWrite(operation, file.target(), bodyFailure.empty() ? lastWriteFailure() : bodyFailure, code);
  }
  file.commit(operation);
}

void writeBytesAtomically(const fs::path& target, const std::string& operation, const void* data, std::size_t bytes,
                          LinkAtTarget link) {
  writeStreamAtomically(
      target, operation,
      [&](std::ostream& out) { out.write(static_cast<const char*>(data), static_cast<std::streamsize>(bytes)); },
      std::ios::binary, link);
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
