// The output folder's lock: a second holder is refused naming the folder and
// the first; the lock file goes with the lock and is never written through.

#include "FolderLock.h"

#include "common/testsupport/TempDir.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

namespace fs = boost::filesystem;

namespace {

TEST(FolderLock, ASecondHolderIsRefusedNamingTheFolderAndTheFirst) {
  kvr::test::TempDir dir;
  const std::string folder = dir.path().string();
  auto first = std::make_unique<kvr::FolderLock>(folder, "Pelorix_cmd");
  try {
    kvr::FolderLock second(folder, "Pelorix");
    FAIL() << "two holders at once";
  } catch (const kvr::FolderInUse& e) {
    const std::string said = e.what();
    EXPECT_NE(said.find("The output folder " + folder + " is in use by another run (Pelorix_cmd, process " +
                        std::to_string(::getpid()) + " on host "),
              std::string::npos)
        << said;
  }
  first.reset();
  EXPECT_FALSE(fs::exists(dir.path() / kvr::FolderLock::fileName()));
  EXPECT_NO_THROW(kvr::FolderLock again(folder, "Pelorix"));
}

TEST(FolderLock, ALinkAtTheLockFileIsNeverFollowed) {
  kvr::test::TempDir dir;
  kvr::test::writeFile(dir.file("elsewhere.txt"), "keep");
  fs::create_symlink(dir.path() / "elsewhere.txt", dir.path() / kvr::FolderLock::fileName());
  try {
    kvr::FolderLock lock(dir.path().string(), "Pelorix_cmd");
    FAIL() << "locked through a link";
  } catch (const kvr::FolderInUse&) {
    FAIL() << "a link is no holder";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("The output folder " + dir.path().string() + " cannot be locked"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(kvr::test::readFile(dir.file("elsewhere.txt")), "keep");
}

TEST(FolderLock, AFileLeftByAKilledRunIsTakenOver) {
  kvr::test::TempDir dir;
  kvr::test::writeFile(dir.file(kvr::FolderLock::fileName()), "Pelorix_cmd, process 1 on host gone\n");
  EXPECT_NO_THROW(kvr::FolderLock lock(dir.path().string(), "Pelorix"));
}

}  // namespace
