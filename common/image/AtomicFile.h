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
// that may meet at one name take turns of their own (records do).
//
// The name is never opened again once made: the writer writes through the
// descriptor that made the file, and the commit renames the name only while
// it is still that file. What another process put there since is refused,
// named, and left where it stands.

#include "common/core/AbruptEnd.h"
#include "common/core/WriterMark.h"

#include <boost/filesystem/path.hpp>

#include <functional>
#include <ios>
#include <memory>
#include <ostream>
#include <string>

namespace kvr {

// What a symbolic link at the target's name means. A document the user names
// (a project, a spectrum file saved from the desktop program) may be a link
// kept on purpose: the file it names is replaced and the link stays. A result
// file of a run (an image, a volume, the console program's spectrum files)
// goes into a folder others may write into too: a link planted at its name is
// replaced by the file, and nothing is written where it points.
enum class LinkAtTarget { follow, replace };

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

  // Renames the temporary file onto the target, only while the name is still
  // the file made here (its device and inode numbers). Something else at the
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
};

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
