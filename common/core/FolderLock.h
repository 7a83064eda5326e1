#pragma once
// An advisory lock on an output folder, held by a run while it writes there,
// so that two runs (two console runs, or one beside the desktop program's)
// never mix their images in one folder. The lock is flock(2) on the folder
// itself, which every user who may read the folder can take: no file that a
// run of another user left behind can stand in the way. Beside it the holder
// keeps the file ".pelorix.lock", naming itself (program, process id, host),
// for the message of whoever is refused. A file system that cannot lock a
// folder (a network one locks only files open for writing) has that file
// locked instead; another user's file there that cannot be written is
// refused naming its owner and what to do. flock rather than fcntl: an fcntl
// lock is the whole process's and vanishes when any of its threads closes any
// descriptor of that file, and two runs of one desktop program must exclude
// each other as well. The lock goes with its descriptor, so a run killed by
// any signal never leaves it held.
//
// Advisory: a program that does not ask for it is not kept out.

#include "AbruptEnd.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kvr {

class FolderLock {
public:
  // What the holder writes while it holds the folder, kept in its name file:
  // a run killed outright cannot clean up after itself, and whoever takes the
  // lock next learns from it what kind of run left unfinished writes, and in
  // which folders (those of another project's lay-out, or since changed in
  // the project file, included).
  struct Writes {
    // "acquisition", "reconstruction"; empty for a holder that writes no
    // file of its own (a removal).
    std::string kind;
    // Each folder under a word saying what it keeps ("projections", "tmp",
    // "reconstructions"), absolute.
    std::vector<std::pair<std::string, std::string>> folders;
  };

  // Locks `folder`, which must exist, for `program`. Throws FolderInUse when
  // another run holds it, std::runtime_error when it cannot be locked (a
  // folder the user may not write, and the like), both naming the folder.
  FolderLock(const std::string& folder, const std::string& program, Writes writes = {});
  // Removes the name file, then releases the lock. A holder that writes
  // nothing (Writes::kind empty) puts back the name file of a run killed
  // outright that it found (left) instead: it removes none of that run's
  // unfinished writes, and the next run must still learn them.
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  const std::string& folder() const { return folder_; }

  // The name of the holder's name file inside a folder.
  static const char* fileName();

  // Who holds a folder's lock, as its name file or the system's table of
  // locks tells it.
  struct Holder {
    enum class Known {
      Process,    // program, pid and host are the holder's
      LeftName,   // an unknown run, beside a name file left by the ended run that program, pid and host name
      Nothing,    // a run that has not said who it is
    };
    Known known = Known::Nothing;
    std::string program;
    long pid = 0;
    std::string host;
    // The mark of the holder's writes (WriterMark.h); empty in a name file
    // of an earlier version.
    std::string mark;
    // What it writes; nothing said in a name file of an earlier version.
    Writes writes;

    // "Pelorix_cmd, process 41 on host lab", and the like for the others.
    std::string text() const;
    bool isThisProcess() const;
    // A reconstruction holds a folder to read its series, not to write one.
    bool isReconstruction() const;
  };

  // Who holds `folder`'s lock now; none when no run holds it. Asks without
  // taking the lock for writing, so a holder is never disturbed; a name file
  // left by a killed run is no holder.
  static std::optional<Holder> holder(const std::string& folder);

  // The run that held the folder before and ended without letting it go
  // (killed outright), as the name file it left says: its mark tells its
  // unfinished writes, and its writes where to look for them. None when no
  // such file was there, or when another user wrote it (its words would
  // choose what this user's run deletes).
  const std::optional<Holder>& left() const { return left_; }

private:
  bool lockFolder();
  void writeName(const std::string& program);
  void lockNameFile(const std::string& program);
  void writeHolder(int fd, const std::string& program);
  bool handOnLeftName() const;

  std::string folder_;
  std::string path_;
  Writes writes_;
  std::optional<Holder> left_;
  int fd_ = -1;         // holding the lock: the folder's, or the name file's where a folder cannot be locked
  int nameFd_ = -1;     // the name file written beside a locked folder
  bool named_ = false;  // the name file is this run's: the file of these numbers
  unsigned long long nameDevice_ = 0;
  unsigned long long nameInode_ = 0;
  std::unique_ptr<RemovedOnAbruptEnd> listed_;
};

// A folder locked by another run, or by a reconstruction reading it. The
// message names the folder and the holder, and why it refuses by its kind.
class FolderInUse : public std::runtime_error {
public:
  FolderInUse(const std::string& folder, FolderLock::Holder holder);
  const FolderLock::Holder& holder() const { return holder_; }

private:
  FolderLock::Holder holder_;
};

}  // namespace kvr
