#pragma once
// Result files written under a temporary name in their own folder and renamed
// onto the final name once complete. A reader never finds a half-written file
// under the final name; a write that fails (full disk, interrupted process)
// leaves the previous file untouched and removes its temporary one.
//
// Every object takes a temporary name of its own (the process's mark and a
// counter), so threads and processes writing into one folder at once never
// share a temporary file and no lock is taken. The mark tells a temporary
// file left by a process killed outright as that process's: a record written
// ahead of the writes (a series' record) names it, and the next run removes
// the files of the mark its record names, and no other. Two writers of the same final
// name still race: the last rename wins, whole.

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
  // Where the content goes: an empty file made by this object, new, never
  // through a link, which the writer opens and fills (emptying it again does
  // no harm). Where the folder takes no new file, nothing is there, and the
  // writer's own open fails and says why.
  const boost::filesystem::path& temporary() const { return temporary_; }

  // Renames the temporary file onto the target. On failure removes it and
  // throws std::runtime_error "<operation>: cannot write <target>: <reason>".
  void commit(const std::string& operation);
  // Removes the temporary file now; safe to repeat; never throws.
  void discard() noexcept;

private:
  boost::filesystem::path target_;
  boost::filesystem::path temporary_;
  // The temporary file goes with a process that must end at once, too.
  std::unique_ptr<RemovedOnAbruptEnd> listed_;
  bool finished_ = false;
};

// Hands the temporary path to `write`, which creates and fills the file, then
// commits. Anything `write` throws removes the temporary file and passes on.
template <class Write>
void writeAtomically(const boost::filesystem::path& target, const std::string& operation, Write&& write,
                     LinkAtTarget link = LinkAtTarget::follow) {
  AtomicFile file(target, link);
  write(file.temporary());
  file.commit(operation);
}

// The same through a stream opened on the temporary file with `mode` (trunc
// is added). A stream that fails to open or to take every byte, up to its
// close, makes it throw std::runtime_error "<operation>: cannot write
// <target>: <reason>" and leaves the target untouched.
void writeStreamAtomically(const boost::filesystem::path& target, const std::string& operation,
                           const std::function<void(std::ostream&)>& body,
                           std::ios::openmode mode = std::ios::binary, LinkAtTarget link = LinkAtTarget::follow);

// Writes `bytes` bytes as the whole content of the target, the same way.
void writeBytesAtomically(const boost::filesystem::path& target, const std::string& operation, const void* data,
                          std::size_t bytes, LinkAtTarget link = LinkAtTarget::follow);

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
