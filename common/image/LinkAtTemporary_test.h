#pragma once
// Another process that can write the folder, for the writers' tests: while a
// LinkAtEveryTemporary lives, a link to a file outside the folder is renamed
// onto the name of every temporary file the moment its AtomicFile has made
// it, before anything is written, as a watcher of the folder does. A sound
// writer writes through the file it made, refuses the name at its commit,
// names it, and leaves the file the link leads to as it was.

#include "AtomicFile.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <string>
#include <utility>
#include <vector>

namespace kvr::test {

class LinkAtEveryTemporary {
public:
  // Only at the temporary names of files whose names start with `only`,
  // when given ("proj_", "series.key").
  explicit LinkAtEveryTemporary(boost::filesystem::path outside, std::string only = {})
      : outside_(std::move(outside)), only_(std::move(only)) {
    kvr::onTemporaryFileMade([this](const boost::filesystem::path& name) {
      if (name.filename().string().rfind(only_, 0) != 0) return;
      // Made beside, then renamed over the name: the swap is one step.
      const boost::filesystem::path beside = name.string() + ".swap";
      boost::filesystem::create_symlink(outside_, beside);
      boost::filesystem::rename(beside, name);
      names_.push_back(name);
    });
  }
  ~LinkAtEveryTemporary() { kvr::onTemporaryFileMade({}); }
  LinkAtEveryTemporary(const LinkAtEveryTemporary&) = delete;
  LinkAtEveryTemporary& operator=(const LinkAtEveryTemporary&) = delete;

  // The temporary names a link was put at, in the order they were made.
  const std::vector<boost::filesystem::path>& names() const { return names_; }

  // True when `message` is the refusal of one of those names, naming it (a
  // long path is quoted by its ends: its file name is always there).
  bool refusedOne(const std::string& message) const {
    if (message.find("another program put something else at its temporary name ") == std::string::npos) return false;
    for (const boost::filesystem::path& name : names_)
      if (message.find(name.filename().string()) != std::string::npos) return true;
    return false;
  }

private:
  boost::filesystem::path outside_;
  std::string only_;
  std::vector<boost::filesystem::path> names_;
};

}  // namespace kvr::test
