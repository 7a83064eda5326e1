#pragma once
// What a file made from other files was made from (a mean flat or dark image,
// a preprocessed stack, a merged series, a preview, a volume), kept in a small
// record beside it: the identity of every input file as it was when read, the
// settings that change the result, and the identity of the made files
// themselves once written. Such a file is trusted only while its record
// matches the disk now. Its name says nothing of its content: the folders are
// shared with the other program, other runs and the file manager.
//
// A file's identity is its path, size, modification and status-change times
// to the nanosecond and its inode: a series rewritten within the same second,
// or replaced by renamed files of the same size and time, reads as another.
// A record also keeps a digest of each file's content. A project copied
// (`cp -a`, `cp -r`, an archive of whole seconds, zip) or restored gives
// every file another inode and status-change time, and often another
// modification time, while its content stays: at equal size the digest
// decides. A record found current so is written again with the files'
// present identities, so that the next look needs no digest. Paths are kept
// relative to the record's folder, so that a record moves with the folders
// it speaks of; a relative name means what it means from where the record
// really is, so that a record read through a link into a folder another
// project shares names that project's files, never the reader's.

#include "common/core/UserFiles.h"

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kvr {

struct FileIdentity {
  std::string path;
  bool present = false;
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;
  std::uint64_t inode = 0;
  // Of the content, as contentDigest gives it; empty when not taken.
  std::string digest;
  // Left without a digest when recorded: a file that grows between records
  // would be read whole again at each of them.
  bool digestLeft = false;

  // The file as it is now (links followed); not present when it cannot be looked at.
  static FileIdentity of(const boost::filesystem::path& file);
  // The same, with the digest of its content (a file that changes while it
  // is read gets none).
  static FileIdentity withDigestOf(const boost::filesystem::path& file);
  // The file open at `descriptor`, written whole and about to be renamed
  // onto `target`: its identity there, with the digest of its content read
  // through the descriptor (its temporary name is another's to take at any
  // moment). The rename gives it another status-change time: once it holds
  // the name, sameFile knows it by size and digest. Not present when the
  // descriptor is no regular file or cannot be read.
  static FileIdentity comingTo(const boost::filesystem::path& target, int descriptor);
  // `coming` (comingTo) once renamed onto its name: the file there now, with
  // the digest taken before, when it is that very file with that content
  // (the same inode, its content read again); else `coming` itself, whose
  // digest decides.
  static FileIdentity renamed(const FileIdentity& coming);
  // Equal in every field but the digest.
  bool operator==(const FileIdentity& other) const;
  bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

// A file's path as identities name it: absolute and lexically normal, so
// that one file named two ways ("a//b", "./a/b", relative) is one; a folder
// named with a trailing separator is the folder. Reads nothing but the
// working folder.
std::string normalPath(const boost::filesystem::path& file);

// Whether the file a record names as `recorded` is the file `now` (the same
// path, as FileIdentity::of gives it now): the same identity, or, at the same
// size whatever the times and inode (a copy, a restore), the same content by
// the recorded digest.
bool sameFile(const FileIdentity& recorded, const FileIdentity& now);

// A digest of the file's content: 128-bit XXH3 in 32 hexadecimal digits;
// empty when the file cannot be read or is no regular file (a named pipe, a
// device, a link to one: those are never opened for reading). Digests of files unchanged since are
// remembered for the process's life.
std::string contentDigest(const FileIdentity& file);
// The same digest of bytes in memory.
std::string bytesDigest(const void* bytes, std::size_t count);

class MadeFrom {
public:
  // A setting that changes the result, compared as text; numbers are written
  // with every digit that tells two values apart.
  MadeFrom& setting(const std::string& name, const std::string& value);
  MadeFrom& setting(const std::string& name, const char* value) { return setting(name, std::string(value)); }
  template <class Number>
  MadeFrom& setting(const std::string& name, Number value) {
    std::ostringstream text;
    text.precision(17);
    text << value;
    return setting(name, text.str());
  }
  // Input files of one kind, named as the user says it ("radiographs",
  // "reference images"), in the order they were used; read now.
  MadeFrom& inputs(const std::string& kind, const std::vector<boost::filesystem::path>& files);
  MadeFrom& input(const std::string& kind, const boost::filesystem::path& file);
  // A file this record stands for, read now: written last, before the record.
  MadeFrom& output(const boost::filesystem::path& file);
  // An input or output whose identity the caller took (with its digest, as it
  // read or wrote it).
  MadeFrom& input(const std::string& kind, FileIdentity file);
  MadeFrom& output(FileIdentity file);

  struct Input {
    std::string kind;
    FileIdentity file;
  };
  const std::vector<std::pair<std::string, std::string>>& settings() const { return settings_; }
  const std::vector<Input>& inputList() const { return inputs_; }
  const std::vector<FileIdentity>& outputs() const { return outputs_; }
  // The settings' value of that name, when recorded.
  std::optional<std::string> settingValue(const std::string& name) const;

  // Paths are written relative to `folder` (the record's) when they lie
  // within two levels of it and lead back to them from the folder `folder`
  // really is (links followed), else absolute; with no folder, all absolute.
  std::string text(const boost::filesystem::path& folder = {}) const;
  // None for a text that is not such a record (garbled, cut, of another
  // kind); relative paths are taken from the folder `folder` really is, by
  // the name `folder` gives it where both lead to the same file.
  static std::optional<MadeFrom> parse(const std::string& text, const boost::filesystem::path& folder = {});

  // The digests of the files it lists, where missing, as writeRecord takes them.
  void takeDigests();

private:
  std::vector<std::pair<std::string, std::string>> settings_;
  std::vector<Input> inputs_;
  std::vector<FileIdentity> outputs_;
};

// The record of a made file: its name followed by ".key".
boost::filesystem::path recordPathOf(const boost::filesystem::path& made);

// Whether a made file may be used, and why not, in words for the log and the
// user ("made from other radiographs: proj_0003.tif has changed").
struct RecordCheck {
  bool current = false;
  std::string reason;
  // What differs: for a program's own wording.
  enum class Why { Current, NoRecord, Unreadable, Settings, Inputs, MadeFiles };
  Why why = Why::Current;
  // Inputs: the kind of input that differs ("radiographs").
  std::string inputKind;
  explicit operator bool() const { return current; }
};

// The one check of every made file: the record at `record` against what the
// caller would make it from now. Current when the record is readable, the
// settings `now` names have the values of `now`, its inputs of each kind that `now` names are
// those of `now` (same files, same identity, same order), its inputs of other
// kinds are unchanged on disk, it lists every output `now` names, and its
// outputs are unchanged on disk. A record found current through digests alone
// (a copied project) is written again with the files' present identities,
// where the folder lets it, so that later checks need no digest.
RecordCheck checkRecord(const boost::filesystem::path& record, const MadeFrom& now);

// A record found current through digests (its files copied or restored),
// `then` as read from `record` when the record itself was `asRead`, written
// again with `found`: the identities its files had when they were found the
// same (sameFile), so that later checks need no digest. A file not among
// them keeps its recorded identity; one replaced since it was found differs
// from what is written, and the next check sees it. Only the user's own
// record is written, only while it is still the one read, and only in its
// own turn: a record another writer has the turn of (RecordTurn.h) is newer
// than this refresh and is left to it, without waiting. Never throws:
// a record that cannot be written stays, and stays true (the digests decide).
void refreshCopiedRecord(const boost::filesystem::path& record, const FileIdentity& asRead, const MadeFrom& then,
                         const std::vector<FileIdentity>& found);

// The most a record may hold. A record lists at most the images of one run
// and what they were made from: one line of about 120 bytes per image, names
// relative to the record, so 100,000 images take 12 MB, and 25 MB where every
// name is an absolute path of 150 characters. A file larger than this bound,
// more than twice that, is no record (a sparse file, a log written over it)
// and is not read: it would take gigabytes of memory to parse.
constexpr std::uint64_t kMostRecordBytes = bounds::record.maxBytes;

// The record read back; none when missing or unreadable, with `why` set to
// what follows its name in a message: "cannot be read" (garbled, cut short,
// of another kind), "is too large to be a record (...)", "is a named pipe
// (FIFO), not a regular file" and the like (a record is read only from a
// regular file, without ever waiting), "cannot be opened: " and the system's
// reason. `forMemory` is set when it was refused for the memory its lines
// would take, more than the process has left: nothing is wrong with it.
std::optional<MadeFrom> readRecord(const boost::filesystem::path& record, std::string* why = nullptr,
                                   bool* forMemory = nullptr);

// Written whole (temporary name, then rename) after the made files, with the
// digest of every file it lists that is unchanged since it was looked at;
// throws std::runtime_error naming the record when it cannot be. This and
// the other writers below wait for their turn on the record (RecordTurn.h).
void writeRecord(const boost::filesystem::path& record, const MadeFrom& made);

// A made file has just taken its name whole (renamed onto it): `made`, which
// lists it among its outputs, takes the place of the record of the file it
// replaced. Until then that record stood, true, beside the file it describes
// (a run stopped before its file took the name leaves both as they were).
// When the new record cannot be written, the outputs that are still the
// files `made` lists go, and the old record with them: no record stands
// beside a file it does not describe, no made file without its record. Then
// throws what writeRecord threw.
void replaceRecord(const boost::filesystem::path& record, const MadeFrom& made);

// Where writeRecord finds no room for a new file (a full disk): `made`
// written over the user's own record at `record`, a regular file, within the
// room that record takes on the disk, so that no new block is needed. False
// when it does not fit or cannot be written; a write cut midway leaves a
// record that reads as unreadable, never as another.
bool overwriteRecord(const boost::filesystem::path& record, const MadeFrom& made);

// Before a made file is written again: a record never stands beside files it
// does not describe. Never throws; false when a record stays.
bool removeRecord(const boost::filesystem::path& record);

}  // namespace kvr
