#pragma once
// Input files are read only when they are regular files. Opening a named pipe
// blocks until someone writes into it, a device such as /dev/zero never ends,
// and a folder reads as nothing: each is refused before it is opened. Files
// written in place are regular files too, and never written through a link.

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kvr {

// Empty when `path` names a regular file (links are followed) or nothing at
// all (the caller's own open reports a missing file); else what it is, for a
// message after the path: "is a folder, not a file", "is a named pipe (FIFO),
// not a regular file", "is a device, not a regular file", "is a socket, not a
// regular file". A link that leads to no file is not taken for a missing
// file: "is a link to <target>, which does not exist", "is a link that leads
// round in a loop of links".
std::string notARegularFile(const boost::filesystem::path& path);

// True when anything stands at the name itself, a link that leads nowhere
// included: an optional input (the beam map, a project's own mesh) is absent
// only when this is false; else it is read, and refused for what it is.
bool somethingAt(const boost::filesystem::path& path);

// What stands at the name of a file about to be written that the writer must
// neither write into nor replace: "is a folder, not a file", "is a named pipe
// (FIFO), not a regular file", "is a socket, ...", "is a device, ..." as
// above (a write onto a folder would fail only once the file is computed).
// Empty for nothing or a regular file. A link counts for what it names when
// the writer follows links (a document written through its link), and for
// nothing when the writer replaces it (a result file).
std::string specialFileAt(const boost::filesystem::path& path, bool followLink);

// A descriptor open for reading on the regular file `path` names (a link to
// one counts); -1 when it is none or cannot be opened, with `why` set to what
// follows the path in a message: the words of notARegularFile, or "cannot be
// opened: " and the system's reason ("No such file or directory"). Never waits and never reads
// anything else: what is not a regular file is refused from its status, and
// the open itself does not block, so that a pipe or a device put at the name
// in between is refused unread. The caller closes the descriptor.
int openRegularFile(const boost::filesystem::path& path, std::string* why = nullptr);

// How a writer takes the regular file at its name: appending to it, writing
// into it where it chooses, or emptying it first. Each makes a missing file.
enum class WriteAt { end, inPlace, emptied };

// A descriptor open for writing on the regular file at `path`, made when
// missing. A link at the name is never followed, whatever it leads to (a file
// outside the folder, a device, nothing), and what is no regular file is
// neither opened nor emptied: -1 then, with `why` set to what follows the
// path in a message: "is a link to <target>, and nothing is written through
// a link", the words of notARegularFile ("is a named pipe (FIFO), not a
// regular file"), or "cannot be opened: " and the system's reason. Never
// waits: a pipe put at the name in between is refused unwritten. The caller
// closes the descriptor.
int openRegularFileForWriting(const boost::filesystem::path& path, WriteAt how, std::string* why = nullptr);

// Whether the name itself (a link there is not followed) is the file of
// that device and inode: the file a writer made, not something another
// process put at its name since. Only lstat(2): safe in a signal handler.
bool nameIsFile(const char* name, unsigned long long device, unsigned long long inode) noexcept;

// Closes the descriptor it holds when it goes; -1 holds nothing.
class Descriptor {
public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor();
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd() const { return fd_; }

private:
  int fd_;
};

// Reads up to `size` bytes into `buffer`, fewer only at the end of the file:
// how many, or -1 when reading failed (errno says why).
long long readUpTo(int fd, char* buffer, std::size_t size);

// Writes all `size` bytes at `offset` of the file: false when writing failed
// (errno says why: a full disk, a quota).
bool writeAllAt(int fd, const void* data, std::size_t size, std::uint64_t offset);

// How large a small input may be. A file picked by mistake (an image, a
// sparse file of a gigabyte, a table of one 50 MB line) is refused before it
// costs more than its kind ever needs; the bounds are generous for any
// true file of the kind.
struct TextLimits {
  std::uint64_t maxBytes;
  // The longest line in bytes, its end of line not counted; no bound for a
  // binary table.
  std::uint64_t maxLine = std::numeric_limits<std::uint64_t>::max();
  // What the file should be, after "is not": "an MTF table".
  const char* kind = "a table";
  // What the document read from it may take in memory once parsed (a JSON
  // document's objects and values); no bound for a table read line by line.
  std::uint64_t maxParsed = std::numeric_limits<std::uint64_t>::max();
};

// Why a file was not read; what() is the path, a space, and reason().
class FileRefused : public std::invalid_argument {
public:
  FileRefused(const boost::filesystem::path& path, const std::string& reason, bool ofAnotherKind,
              std::string systemCause = std::string());
  // What follows the path: the words of openRegularFile, or "is not an MTF
  // table: it is 1.1 GB long, and one is at most 64 MB", "is not an MTF table:
  // its line 1 is 52 MB long, and a line of one is at most 4 kB", "cannot be
  // read: Input/output error".
  const std::string& reason() const { return reason_; }
  // True when the file was there and readable but beyond the bounds of its kind.
  bool ofAnotherKind() const { return ofAnotherKind_; }
  // The system's words when opening or reading failed ("No such file or
  // directory"); empty when the file was refused for what it is.
  const std::string& systemCause() const { return systemCause_; }

private:
  std::string reason_;
  bool ofAnotherKind_;
  std::string systemCause_;
};

// Why readRegularFile would refuse `text` as a file of its kind, after "it"
// in a message: "would be 5 MB long, and a material table is at most 4 MB",
// "would hold a line of 2 MB, and a line of a material table is at most 64
// kB"; empty when it would read it. A writer holds its reader's bounds with it.
std::string beyondLimits(std::string_view text, const TextLimits& limits);

// The longest line of `text` in bytes, its end of line not counted.
std::uint64_t longestLine(std::string_view text);

// A file whose reading ran out of memory (std::bad_alloc), refused for it:
// "is too large to read: reading a project file of 41 MB takes more memory
// than the address-space limit (ulimit -v) leaves the program (120 MB)".
FileRefused noMemoryFor(const boost::filesystem::path& path, const TextLimits& limits);

// The whole content of the regular file `path` names, opened as
// openRegularFile does. Its size is judged from its status before anything
// is read, so a sparse file of a gigabyte is refused at once; a line beyond
// the bound is measured (the file is within its size) but never kept. Throws
// FileRefused.
std::string readRegularFile(const boost::filesystem::path& path, const TextLimits& limits);

}  // namespace kvr
