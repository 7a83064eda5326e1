#include "AtomicFile.h"

#include "common/core/Errors.h"
#include "common/core/RegularFile.h"

#include <boost/filesystem/operations.hpp>

#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <regex>
#include <utility>
#include <vector>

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

// A test's stand-in for another process in the instant between the look at
// the temporary name and the rename.
MadeHook& committingHook() {
  static MadeHook hook;
  return hook;
}

// Called outside the lock: what a test does there may make files of its own
// on other threads.
void tellHook(MadeHook& hook, const fs::path& temporary) {
  if (!hook.set.load()) return;
  std::function<void(const fs::path&)> told;
  {
    const std::lock_guard<std::mutex> lock(hook.mutex);
    told = hook.made;
  }
  if (told) told(temporary);
}

void tellMade(const fs::path& temporary) { tellHook(madeHook(), temporary); }

void tellCommitting(const fs::path& temporary) { tellHook(committingHook(), temporary); }

void setHook(MadeHook& hook, std::function<void(const fs::path&)> told) {
  const std::lock_guard<std::mutex> lock(hook.mutex);
  hook.made = std::move(told);
  hook.set = bool(hook.made);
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

// The plans of the runs under way (ScopedCommitPlan), read by every
// committing thread. Runs of one process may overlap (a reconstruction
// beside an acquisition in the desktop program) and end in any order: each
// plan is taken out by its own end, never by another's, and the newest that
// covers a target answers for it.
struct CommitPlans {
  using Plan = std::function<std::optional<NameAtCommit>(const fs::path&)>;
  using Committed = std::function<void(const fs::path&, const NameAtCommit&)>;
  struct Entry {
    Plan plan;
    Committed committed;
  };
  std::mutex mutex;
  std::vector<std::pair<unsigned long long, std::shared_ptr<const Entry>>> plans;  // oldest first
  unsigned long long lastKey = 0;
  std::atomic<bool> any{false};
};

CommitPlans& commitPlans() {
  static CommitPlans plans;
  return plans;
}

unsigned long long addCommitPlan(CommitPlans::Plan plan, CommitPlans::Committed committed) {
  CommitPlans& hook = commitPlans();
  const std::lock_guard<std::mutex> lock(hook.mutex);
  const unsigned long long key = ++hook.lastKey;
  if (plan)
    hook.plans.emplace_back(key, std::make_shared<const CommitPlans::Entry>(
                                     CommitPlans::Entry{std::move(plan), std::move(committed)}));
  hook.any = !hook.plans.empty();
  return key;
}

void removeCommitPlan(unsigned long long key) {
  CommitPlans& hook = commitPlans();
  const std::lock_guard<std::mutex> lock(hook.mutex);
  hook.plans.erase(std::remove_if(hook.plans.begin(), hook.plans.end(),
                                  [key](const auto& entry) { return entry.first == key; }),
                   hook.plans.end());
  hook.any = !hook.plans.empty();
}

// The plans under way, newest first: each is called outside the lock.
std::vector<std::shared_ptr<const CommitPlans::Entry>> plansUnderWay() {
  CommitPlans& hook = commitPlans();
  std::vector<std::shared_ptr<const CommitPlans::Entry>> plans;
  if (!hook.any.load()) return plans;
  const std::lock_guard<std::mutex> lock(hook.mutex);
  for (auto entry = hook.plans.rbegin(); entry != hook.plans.rend(); ++entry) plans.push_back(entry->second);
  return plans;
}

std::optional<NameAtCommit> plannedAt(const fs::path& target) {
  const auto plans = plansUnderWay();
  if (plans.empty()) return std::nullopt;
  const fs::path name = fs::absolute(target).lexically_normal();
  for (const auto& entry : plans)
    if (std::optional<NameAtCommit> expected = entry->plan(name)) return expected;
  return std::nullopt;
}

// After a commit: a plan that covers the name learns what it holds now, the
// file made here (not what a look after the rename would find).
void tellPlansCommitted(const fs::path& target, const NameAtCommit& holds) noexcept {
  const auto plans = plansUnderWay();
  if (plans.empty()) return;
  try {
    const fs::path name = fs::absolute(target).lexically_normal();
    for (const auto& entry : plans)
      if (entry->committed) entry->committed(name, holds);
  } catch (...) {
    // What a plan learns never undoes the commit made.
  }
}

std::atomic<bool> renameFlagsRefused{false};

// renameat2(2); -1 with errno EINVAL where the file system takes no flags.
// glibc declares it from 2.28 on; an older one leaves the system call.
int renameWith(const fs::path& from, const fs::path& to, unsigned flags) {
  if (renameFlagsRefused.load()) {
    errno = EINVAL;
    return -1;
  }
#ifdef RENAME_NOREPLACE
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
#else
  return int(::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags));
#endif
}

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#define RENAME_EXCHANGE (1 << 1)
#endif

bool flagsRefused(int code) { return code == EINVAL || code == ENOSYS || code == EOPNOTSUPP; }

// The replaced file's permission bits, and its owner and group where the
// process may set them, so that a private file stays private and a group's
// file stays the group's: the owner only for root (an administrator's save
// of a user's project leaves it the user's), the group where the process is
// of it; else they stay the process's and the folder's. Owner and group go
// first: a change of them by a process that is not root clears the setgid
// bit. Only a regular file counts: a link at a result's name is replaced,
// and what it leads to says nothing of the file.
void takePermissionsOf(const fs::path& replaced, int fd) {
  struct stat status {};
  if (::lstat(replaced.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
  struct stat made {};
  if (::fstat(fd, &made) != 0) return;
  if ((made.st_uid != status.st_uid || made.st_gid != status.st_gid) &&
      ::fchown(fd, status.st_uid, status.st_gid) != 0)
    (void)::fchown(fd, uid_t(-1), status.st_gid);  // EPERM: not the process's group either
  (void)::fchmod(fd, status.st_mode & 0777);
}

}  // namespace

NameAtCommit NameAtCommit::anything() { return NameAtCommit(); }

NameAtCommit NameAtCommit::free() {
  NameAtCommit expected;
  expected.kind = Kind::free;
  return expected;
}

NameAtCommit NameAtCommit::holding(unsigned long long device, unsigned long long inode) {
  NameAtCommit expected;
  expected.kind = Kind::file;
  expected.device = device;
  expected.inode = inode;
  return expected;
}

NameChangedError::NameChangedError(const fs::path& name, const std::string& message)
    : std::runtime_error(message), name_(name) {}

ScopedCommitPlan::ScopedCommitPlan(std::function<std::optional<NameAtCommit>(const fs::path&)> plan,
                                   std::function<void(const fs::path&, const NameAtCommit&)> committed)
    : key_(addCommitPlan(std::move(plan), std::move(committed))) {}

ScopedCommitPlan::~ScopedCommitPlan() { removeCommitPlan(key_); }

void refuseRenameFlagsForTests(bool refuse) { renameFlagsRefused = refuse; }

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

void AtomicFile::expectAtCommit(const NameAtCommit& expected) { expected_ = expected; }

NameAtCommit AtomicFile::expectedAtCommit() const {
  if (expected_) return *expected_;
  return plannedAt(target_).value_or(NameAtCommit::anything());
}

void AtomicFile::commit(const std::string& operation) {
  descriptor(operation);
  // First: a plan that refuses the name leaves nothing done.
  const NameAtCommit expected = expectedAtCommit();
  if (!stillMadeHere(temporary_))
    failReplaced(operation, " while it was being written; nothing was written through that name, and the file is "
                            "left as it was");
  if (expected.kind != NameAtCommit::Kind::free) takePermissionsOf(target_, fd_);
  tellCommitting(temporary_);
  // A write the file system defers (a network disk) may fail only now.
  if (::close(fd_) != 0) {
    const int code = errno;
    fd_ = -1;
    discard();
    failWrite(operation, target_, std::strerror(code), code);
  }
  fd_ = -1;
  renameChecked(operation, expected);
  // Renamed in the instant after the check: what took the name is not what was written.
  if (!stillMadeHere(target_))
    failReplaced(operation, " as it was renamed; what now stands at the file's name is not what was written");
  finished_ = true;
  listed_.reset();
  tellPlansCommitted(target_, NameAtCommit::holding(device_, inode_));
}

// The file made here, which no name leads to once discarded, goes; what
// stands at the target's name is another's and stays.
void AtomicFile::failChanged(const std::string& operation, const std::string& what) {
  discard();
  const std::string message = operation + ": cannot write " + excerpt(target_.string()) + ": " + what;
  // As KVR_THROW does, for an error that names its name too.
  boost::stacktrace::stacktrace trace;
  logErrorWithTrace(message, trace);
  throw boost::enable_error_info(NameChangedError(target_, messageForUser(message)))
      << TracedInfo(std::move(trace)) << boost::throw_file(__FILE__) << boost::throw_line(__LINE__)
      << boost::throw_function(BOOST_CURRENT_FUNCTION) << LoggedInfo(true);
}

void AtomicFile::renameChecked(const std::string& operation, const NameAtCommit& expected) {
  const std::string changedToAFile =
      "another program put a file at its name during " + expected.before + ", and it was left as it is";
  const std::string changedToAnother =
      "it holds another file than the one checked before " + expected.before + "; that file was left as it is";
  const std::string removed = "the file checked at its name before " + expected.before +
                              " was removed during it, and nothing is put in its place";
  // What another process renamed onto the temporary name in the instant
  // after its check went in instead of the file written: it goes back.
  const char* putBack = " as it was renamed; it was put back at that name, and the file is left as it was";
  if (expected.kind == NameAtCommit::Kind::free) {
    if (renameWith(temporary_, target_, RENAME_NOREPLACE) == 0) {
      if (stillMadeHere(target_)) return;
      renameWith(target_, temporary_, RENAME_NOREPLACE);
      failReplaced(operation, putBack);
    }
    const int code = errno;
    if (code == EEXIST) failChanged(operation, changedToAFile);
    if (!flagsRefused(code)) {
      discard();
      failWrite(operation, target_, std::strerror(code), code);
    }
    struct stat status {};
    if (::lstat(target_.c_str(), &status) == 0) failChanged(operation, changedToAFile);
  } else if (expected.kind == NameAtCommit::Kind::file) {
    if (renameWith(temporary_, target_, RENAME_EXCHANGE) == 0) {
      // The temporary name now holds what stood at the target.
      const bool replacedTheVouched = nameIsFile(temporary_.c_str(), expected.device, expected.inode);
      const bool wroteOurs = stillMadeHere(target_);
      if (replacedTheVouched && wroteOurs) {
        ::unlink(temporary_.c_str());
        return;
      }
      renameWith(temporary_, target_, RENAME_EXCHANGE);
      if (!wroteOurs) failReplaced(operation, putBack);
      failChanged(operation, changedToAnother);
    }
    const int code = errno;
    struct stat status {};
    if (::lstat(target_.c_str(), &status) != 0) failChanged(operation, removed);
    if (!flagsRefused(code)) {
      discard();
      failWrite(operation, target_, std::strerror(code), code);
    }
    if (!nameIsFile(target_.c_str(), expected.device, expected.inode)) failChanged(operation, changedToAnother);
  }
  boost::system::error_code error;
  fs::rename(temporary_, target_, error);
  if (error) {
    discard();
    failWrite(operation, target_, error.message(), error.value());
  }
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

void onTemporaryFileMade(std::function<void(const fs::path&)> made) { setHook(madeHook(), std::move(made)); }

void onCommitting(std::function<void(const fs::path&)> committing) {
  setHook(committingHook(), std::move(committing));
}

NameAtCommit whatStandsAt(const fs::path& target, LinkAtTarget link) {
  const fs::path name = followLink(target, link);
  struct stat status {};
  if (::lstat(name.c_str(), &status) != 0) return errno == ENOENT ? NameAtCommit::free() : NameAtCommit::anything();
  if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) return NameAtCommit::anything();
  return NameAtCommit::holding(status.st_dev, status.st_ino);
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
const std::regex kTemporary(R"((.+)\.([^./-]+)-\d+\.part)");
const std::regex kEarlierTemporary(R"((.+)\.\d+-\d+\.part)");

// The final name and the mark of a temporary name; empty for any other name.
std::pair<std::string, std::string> temporaryNameParts(const std::string& fileName) {
  std::smatch match;
  if (std::regex_match(fileName, match, kTemporary) && isWriterMark(match.str(2))) return {match.str(1), match.str(2)};
  if (std::regex_match(fileName, match, kEarlierTemporary)) return {match.str(1), std::string()};
  return {};
}

}  // namespace

std::string temporaryFileTarget(const std::string& fileName) { return temporaryNameParts(fileName).first; }

std::string temporaryNameMarkOf(const std::string& fileName) { return temporaryNameParts(fileName).second; }

bool isTemporaryFileName(const std::string& fileName) { return !temporaryFileTarget(fileName).empty(); }

}  // namespace kvr
