#pragma once
// A file or folder made read-only for this user while the object lives: its
// mode for an ordinary user; for root, whom modes do not stop, the file
// system's immutable flag. held() is false where neither takes (a file system
// without the flag): the test then has nothing to check.

#include <sys/types.h>

#include <string>

namespace kvr::test {

class ReadOnlyPath {
public:
  explicit ReadOnlyPath(std::string path);
  ~ReadOnlyPath();
  ReadOnlyPath(const ReadOnlyPath&) = delete;
  ReadOnlyPath& operator=(const ReadOnlyPath&) = delete;

  // Readable, and refusing writes (for a folder: new files).
  bool held() const;

private:
  void setImmutable(bool on) const;

  std::string path_;
  mode_t mode_ = 0;
  bool modeKnown_ = false;
};

}  // namespace kvr::test
