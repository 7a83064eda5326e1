#pragma once
// Result files written under a temporary name in their own folder and renamed
// onto the final name once complete. A reader never finds a half-written file
// under the final name; a write that fails (full disk, interrupted process)
// leaves the previous file untouched and removes its temporary one.
//
// Every object takes a temporary name of its own (the process's mark and a
// counter), so threads and processes writing into one folder at once never
// share a temporary file and no lock is taken here. The mark tells a temporary
// file left by a process killed outright as that process's: a record written
// ahead of the writes (a series' record) names it, and the next run removes
// the files of the mark its record names, and no other. Two writers of the same final
// name still race: the last rename wins, whole, and the one whose name was
// taken in the instant after its own rename is told it was replaced. Writers
// that may meet at one name take turns of their own (records do), and a
// writer that says what the name must hold at its commit (NameAtCommit)
// takes it only then.
//
// The name is never opened again once made: the writer writes through the
// descriptor that made the file, and the commit renames the name only while
// it is still that file. What another process put there since is refused,
// named, and left where it stands; where the writer said what the final name
// holds, what was renamed in its stead in the instant after that look is put
// back at the temporary name.

#include "common/core/AbruptEnd.h"
#include "common/core/WriterMark.h"

#include <boost/filesystem/path.hpp>

#include <functional>
#include <ios>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace kvr {

// What a symbolic link at the target's name means. A document the user names
// (a project, a spectrum file saved from the desktop program) may be a link
// kept on purpose: the file it names is replaced and the link stays. A result
// file of a run (an image, a volume, the console program's spectrum files)
// goes into a folder others may write into too: a link planted at its name is
// replaced by the file, and nothing is written where it points.
enum class LinkAtTarget { follow, replace };

// What the final name must hold at the commit for the rename to go ahead.
// A writer that looked at its names before writing (a run's plan of names, a
// save that read the file it replaces) says what it found there, and the
// commit takes the name only while it still holds that: a name found free is
// taken with renameat2(RENAME_NOREPLACE), a file found there is replaced by
// renameat2(RENAME_EXCHANGE) and a look at what came out at the temporary
// name, put back when it is not that file. Where the file system refuses
// these flags (some network and FUSE file systems: EINVAL, ENOSYS,
// EOPNOTSUPP), a look at the name (lstat) just before a plain rename stands
// in: a change in the instant between the two is not seen there.
struct NameAtCommit {
  enum class Kind { anything, free, file };
  Kind kind = Kind::anything;       // anything: rename over whatever stands, as without a check
  unsigned long long device = 0;    // Kind::file: the file vouched for
  unsigned long long inode = 0;
  // What the look at the name came before, for messages: "the run", "the save".
  std::string before = "the run";

  static NameAtCommit anything();
  static NameAtCommit free();
  static NameAtCommit holding(unsigned long long device, unsigned long long inode);
};

// The expectation that the name holds at the commit what stands there now,
// for a writer that looked at its name before writing (a save that read the
// file it replaces): a free name stays free, a file (or a link that is
// replaced, not followed) stays that one; anything else is left to the
// writer's own refusal. A link the writer follows counts for the file it
// names, as the writer will.
NameAtCommit whatStandsAt(const boost::filesystem::path& target, LinkAtTarget link = LinkAtTarget::follow);

// Thrown by AtomicFile::commit when the name no longer holds what was found
// there before: the file written goes, and what stands at the name stays.
class NameChangedError : public std::runtime_error {
public:
  NameChangedError(const boost::filesystem::path& name, const std::string& message);
  // The final name that changed.
  const boost::filesystem::path& name() const { return name_; }

private:
  boost::filesystem::path name_;
};

class AtomicFile {
public:
  // Only a regular file is written: a pipe, a socket or a device at the
  // target (after the link, when it is followed) is refused here, before
  // anything is opened, with std::runtime_error "cannot write <target>: it
  // is a named pipe (FIFO), not a regular file" (or "a device", "a socket").
  // Opening a pipe would wait for a reader for ever, and a device would take
  // the content and keep none of it.
  explicit AtomicFile(const boost::filesystem::path& target, LinkAtTarget link = LinkAtTarget::follow);
  // Removes the temporary file unless it was committed.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  const boost::filesystem::path& target() const { return target_; }
  // The name of the temporary file, for messages: nothing opens it by this
  // name. Another process that can write the folder may rename a link or a
  // file of its own onto it at any moment; what goes in goes through
  // descriptor(), into the file made here whatever stands at the name.
  const boost::filesystem::path& temporary() const { return temporary_; }

  // The descriptor, open for reading and writing, on the empty file made at
  // temporary(): the one way into it. Where the folder took no new file,
  // throws std::runtime_error (a NoRoomError for want of room) "<operation>:
  // cannot write <target>: <reason>": "its folder <folder> does not exist;
  // create it, or choose another path", "the file cannot be created
  // (Permission denied)". The descriptor stays this object's: a writer that
  // closes what it writes through (a stream, libtiff) takes a copy of it.
  int descriptor(const std::string& operation) const;

  // What the target's name must hold at the commit. Without it, the commit
  // plan's answer for the target stands (ScopedCommitPlan), and without one,
  // anything.
  void expectAtCommit(const NameAtCommit& expected);

  // Renames the temporary file onto the target, only while the name is still
  // the file made here (its device and inode numbers), and only while the
  // target's name holds what was expected there (expectAtCommit): otherwise
  // throws NameChangedError "<operation>: cannot write <target>: another
  // program put a file at its name during the run, and it was left as it
  // is", "... it holds another file than the one checked before the run;
  // that file was left as it is", "... the file checked at its name before
  // the run was removed during it, and nothing is put in its place", and the
  // temporary file goes. Before the rename, the file made here takes the
  // permission bits (and the owner and group, where the process may set
  // them) of the regular file it replaces; a new file keeps the folder's
  // default. Something else at the
  // name (a link, another file) is neither renamed nor removed: it throws
  // std::runtime_error "<operation>: cannot write <target>: another program
  // put something else at its temporary name <temporary> while it was being
  // written; ...", and the target stays as it was. On any other failure
  // removes the temporary file and throws "<operation>: cannot write
  // <target>: <reason>".
  void commit(const std::string& operation);
  // Removes the temporary file now, when the name is still the file made
  // here; safe to repeat; never throws.
  void discard() noexcept;

private:
  bool stillMadeHere(const boost::filesystem::path& name) const noexcept;
  [[noreturn]] void failReplaced(const std::string& operation, const char* when);
  [[noreturn]] void failChanged(const std::string& operation, const std::string& what);
  NameAtCommit expectedAtCommit() const;
  void renameChecked(const std::string& operation, const NameAtCommit& expected);

  boost::filesystem::path target_;
  boost::filesystem::path temporary_;
  int fd_ = -1;            // open from the creation up to the commit
  int creationError_ = 0;  // errno of the failed creation
  bool made_ = false;      // and device_ and inode_ are the file's
  unsigned long long device_ = 0;
  unsigned long long inode_ = 0;
  // The temporary file goes with a process that must end at once, too.
  std::unique_ptr<RemovedOnAbruptEnd> listed_;
  bool finished_ = false;
  std::optional<NameAtCommit> expected_;
};

// The plan of a run's names, which answers for each target committed in
// this process while it lives, whose AtomicFile was given no expectation of
// its own: std::nullopt where the plan does not cover the target (anything
// may stand there), else what must stand there. The target is handed over
// absolute and lexically normal (no "." or ".." parts, links not resolved),
// the path the rename goes onto: the plan keeps its names in that form. An
// exception the plan throws (std::logic_error for a name it never listed)
// leaves the commit undone and passes on. Called on whatever thread commits,
// outside any lock of this file, so the plan keeps its own. Plans of runs
// that overlap live side by side, whatever order they end in; where two
// cover one target, the newer answers. `committed`, when given, is called
// with each target (in the same form) once the commit took its name, and
// the file the name holds now (the one made here), for the plan to learn
// it; what it throws is dropped.
class ScopedCommitPlan {
public:
  explicit ScopedCommitPlan(std::function<std::optional<NameAtCommit>(const boost::filesystem::path&)> plan,
                            std::function<void(const boost::filesystem::path&, const NameAtCommit&)> committed = {});
  ~ScopedCommitPlan();
  ScopedCommitPlan(const ScopedCommitPlan&) = delete;
  ScopedCommitPlan& operator=(const ScopedCommitPlan&) = delete;

private:
  unsigned long long key_;
};

// For tests: the file system refuses renameat2's flags from now on (EINVAL),
// as some network ones do, or, with false, takes them again.
void refuseRenameFlagsForTests(bool refuse);

// Hands the descriptor of the temporary file (AtomicFile::descriptor) to
// `write`, which fills the file through it, then commits. Anything `write`
// throws removes the temporary file and passes on.
template <class Write>
void writeAtomically(const boost::filesystem::path& target, const std::string& operation, Write&& write,
                     LinkAtTarget link = LinkAtTarget::follow) {
  AtomicFile file(target, link);
  write(file.descriptor(operation));
  file.commit(operation);
}

// The same through a stream on the temporary file's descriptor, with `mode`.
// A stream that fails to take every byte, up to its close, makes it throw
// std::runtime_error "<operation>: cannot write <target>: <reason>" and
// leaves the target untouched. When `keep` is given and says false once the
// body is done (a cancelled run), the temporary file goes, the target stays
// as it was, and the result is false; true once the target took the content.
bool writeStreamAtomically(const boost::filesystem::path& target, const std::string& operation,
                           const std::function<void(std::ostream&)>& body,
                           std::ios::openmode mode = std::ios::binary, LinkAtTarget link = LinkAtTarget::follow,
                           const std::function<bool()>& keep = {});

// Writes `bytes` bytes as the whole content of the target, the same way.
void writeBytesAtomically(const boost::filesystem::path& target, const std::string& operation, const void* data,
                          std::size_t bytes, LinkAtTarget link = LinkAtTarget::follow);
// The same through a file already made, which the caller may hold on to
// meanwhile (a lock taken through a copy of its descriptor).
void writeBytesAtomically(AtomicFile& file, const std::string& operation, const void* data, std::size_t bytes);

// For tests: `made` is called with the name of every temporary file made
// from now on, right after it is made and before anything is written into
// it, where a test puts what another process would rename onto the name.
// An empty function ends it.
void onTemporaryFileMade(std::function<void(const boost::filesystem::path&)> made);
// For tests: `committing` is called with the temporary name at each commit,
// after the look at that name and just before the rename, where a test puts
// what another process would rename onto it in that instant. An empty
// function ends it.
void onCommitting(std::function<void(const boost::filesystem::path&)> committing);

// True for the name of a temporary file of this writer (a file name, not a
// path): "<final name>.<mark>-<counter>.part", or "<final name>.<process>-
// <counter>.part" as earlier versions named theirs.
bool isTemporaryFileName(const std::string& fileName);
// The final name of such a temporary file; empty for any other name.
std::string temporaryFileTarget(const std::string& fileName);
// The mark such a name carries; empty for a name without one (an earlier
// version's, any other name).
std::string temporaryNameMarkOf(const std::string& fileName);

// The reason of the last failed write of this thread, for messages: the
// system's error text, or "the data could not be written" without one.
std::string lastWriteFailure();

}  // namespace kvr
