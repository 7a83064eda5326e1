// A scratch folder goes with everything a test left in it, and its clean-up
// changes nothing a link in it leads to: run as root, a mode added through a
// link to /dev/null changes the device for every user of the machine.

#include "TempDir.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

namespace fs = boost::filesystem;
using kvr::test::TempDir;

// The mode bits of a name, the name itself when it is a link.
unsigned modeOf(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return ~0u;
  return status.st_mode & 07777;
}

// What a test may leave in its scratch folder, made next to a place outside
// it whose mode and content must stay.
struct LeftBehind {
  const char* name;
  // Makes the outside thing (returns it) and what the test leaves in `scratch`.
  std::function<fs::path(const fs::path& scratch, const fs::path& outside)> make;
};

void PrintTo(const LeftBehind& c, std::ostream* os) { *os << c.name; }

fs::path fileOfMode(const fs::path& path, unsigned mode) {
  kvr::test::writeFile(path.string(), "kept");
  fs::permissions(path, fs::perms(mode));
  return path;
}

fs::path folderOfMode(const fs::path& path, unsigned mode) {
  fs::create_directories(path);
  kvr::test::writeFile((path / "inside").string(), "kept");
  fs::permissions(path, fs::perms(mode));
  return path;
}

const LeftBehind kLeftBehind[] = {
    {"LinkToAReadOnlyFileOutside",
     [](const fs::path& scratch, const fs::path& outside) {
       const fs::path target = fileOfMode(outside / "file", 0444);
       fs::create_symlink(target, scratch / "link");
       return target;
     }},
    {"LinkToAReadOnlyFolderOutside",
     [](const fs::path& scratch, const fs::path& outside) {
       const fs::path target = folderOfMode(outside / "folder", 0555);
       fs::create_symlink(target, scratch / "link");
       return target;
     }},
    {"LinkInAFolderMadeReadOnly",
     [](const fs::path& scratch, const fs::path& outside) {
       const fs::path target = fileOfMode(outside / "file", 0400);
       fs::create_directories(scratch / "sealed");
       fs::create_symlink(target, scratch / "sealed" / "link");
       fs::permissions(scratch / "sealed", fs::perms(0500));
       return target;
     }},
    {"LinkInAFolderNobodyMayEnter",
     [](const fs::path& scratch, const fs::path& outside) {
       const fs::path target = folderOfMode(outside / "folder", 0500);
       fs::create_directories(scratch / "a" / "b");
       fs::create_symlink(target, scratch / "a" / "b" / "link");
       fs::permissions(scratch / "a" / "b", fs::perms(0));
       fs::permissions(scratch / "a", fs::perms(0));
       return target;
     }},
};

class TempDirCleanUp : public ::testing::TestWithParam<LeftBehind> {};

TEST_P(TempDirCleanUp, RemovesWhatTheTestLeftAndNothingALinkLeadsTo) {
  TempDir outside;
  fs::path scratchPath;
  fs::path target;
  unsigned targetMode = 0;
  {
    TempDir scratch;
    scratchPath = scratch.path();
    target = GetParam().make(scratch.path(), outside.path());
    targetMode = modeOf(target);
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(scratchPath)));
  EXPECT_EQ(modeOf(target), targetMode) << "the clean-up changed what a link leads to";
  const fs::path kept = fs::is_directory(target) ? target / "inside" : target;
  EXPECT_EQ(kvr::test::readFile(kept.string()), "kept");
}

INSTANTIATE_TEST_SUITE_P(TempDir, TempDirCleanUp, ::testing::ValuesIn(kLeftBehind),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
