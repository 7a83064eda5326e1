// The copy of a project's meshes into the data folder of the project Save as makes.

#include "interface/shell/MeshCopies.h"

#include "common/core/Log.h"
#include "common/core/ReadStop.h"
#include "common/image/LinkAtTemporary_test.h"
#include "common/testsupport/AtAName.h"
#include "common/testsupport/TempDir.h"
#include "common/testsupport/Watchdog.h"
#include "world/MeshAccount.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

// Only regular files are copied: a mesh the user replaced by a pipe, or by a
// link to a device, is named among those not copied and never opened (the
// pipe would hold the copy until someone writes into it, /dev/zero would
// fill the disk). Built-in meshes, missing from the data folder, are not.
struct Standing {
  const char* name;
  std::function<void(const fs::path&)> make;
  bool copied;
};

void PrintTo(const Standing& s, std::ostream* os) { *os << s.name; }

const Standing kStanding[] = {
    {"RegularFile", [](const fs::path& p) { kvr::test::writeFile(p.string(), "solid x\nendsolid x\n"); }, true},
    {"NamedPipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, false},
    {"LinkToDevZero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, false},
};

class MeshAtItsName : public ::testing::TestWithParam<Standing> {};

TEST_P(MeshAtItsName, IsCopiedOnlyWhenItIsARegularFile) {
  kvr::test::TempDir dir;
  const fs::path oldData = dir.path() / "old/data", newData = dir.path() / "new/data";
  fs::create_directories(oldData / "parts");
  fs::create_directories(newData);
  GetParam().make(oldData / "parts/mesh.stl");
  std::atomic<int> done{0};
  kvr::log::CaptureSink log;
  QStringList notCopied;
  {
    const kvr::test::Watchdog watchdog(std::string("the copy of a mesh that is a ") + GetParam().name);
    notCopied = meshcopies::copyInto({oldData / "parts/mesh.stl", oldData / "builtin.stl"}, oldData, newData, done);
  }
  EXPECT_EQ(done.load(), 2);
  EXPECT_EQ(notCopied, GetParam().copied ? QStringList() : QStringList{"parts/mesh.stl"});
  EXPECT_EQ(fs::is_regular_file(fs::symlink_status(newData / "parts/mesh.stl")), GetParam().copied);
  EXPECT_FALSE(fs::exists(newData / "builtin.stl"));
}

INSTANTIATE_TEST_SUITE_P(MeshCopies, MeshAtItsName, ::testing::ValuesIn(kStanding),
                         [](const auto& info) { return std::string(info.param.name); });

// A copy holds the mesh's bytes, however many reads they take; with another
// process renaming a link onto the copy's temporary name the moment it is
// made, the mesh is named among those not copied, and the file the link
// leads to keeps its bytes.
TEST(MeshCopies, ACopyIsWholeAndALinkAtItsTemporaryNameIsRefused) {
  kvr::test::TempDir dir, outside;
  const fs::path oldData = dir.path() / "old/data", newData = dir.path() / "new/data";
  fs::create_directories(oldData);
  fs::create_directories(newData);
  std::string bytes;
  for (int i = 0; bytes.size() < (std::size_t(5) << 19); ++i) bytes += "facet " + std::to_string(i) + "\n";
  kvr::test::writeFile((oldData / "mesh.stl").string(), bytes);
  std::atomic<int> done{0};
  EXPECT_EQ(meshcopies::copyInto({oldData / "mesh.stl"}, oldData, newData, done), QStringList());
  EXPECT_EQ(kvr::test::readFile((newData / "mesh.stl").string()), bytes);

  fs::remove(newData / "mesh.stl");
  kvr::test::writeFile(outside.file("precious"), "keep");
  kvr::log::CaptureSink log;
  {
    const kvr::test::LinkAtEveryTemporary other(outside.path() / "precious");
    EXPECT_EQ(meshcopies::copyInto({oldData / "mesh.stl"}, oldData, newData, done), QStringList{"mesh.stl"});
    ASSERT_EQ(other.names().size(), 1u);
    EXPECT_TRUE(log.contains("another program put something else at its temporary name "));
    EXPECT_TRUE(log.contains(other.names()[0].filename().string()));
  }
  EXPECT_EQ(kvr::test::readFile(outside.file("precious")), "keep");
  EXPECT_FALSE(fs::exists(fs::symlink_status(newData / "mesh.stl")));
}

// The copies made directly in the new data folder are the new project's
// own, for its sweep of unused meshes; a Save as into the project's own
// folder copies nothing and enters nothing.
TEST(MeshCopies, TheCopiesMadeEnterTheNewProjectsAccount) {
  kvr::test::TempDir dir;
  const fs::path oldData = dir.path() / "old/data", newData = dir.path() / "new/data";
  fs::create_directories(oldData / "parts");
  fs::create_directories(newData);
  for (const char* name : {"top.stl", "parts/deep.stl"}) kvr::test::writeFile((oldData / name).string(), name);
  const auto accounted = [](const fs::path& data) {
    std::vector<std::string> names;
    if (const std::optional<kvr::MadeFrom> account = kvr::readRecord(meshaccount::of(data)))
      for (const kvr::FileIdentity& file : account->outputs()) names.push_back(fs::path(file.path).filename().string());
    return names;
  };
  std::atomic<int> done{0};
  const std::vector<fs::path> meshes{oldData / "top.stl", oldData / "parts/deep.stl"};
  EXPECT_TRUE(meshcopies::copyInto(meshes, oldData, newData, done).isEmpty());
  EXPECT_EQ(accounted(newData), std::vector<std::string>{"top.stl"}) << "a sub-folder is never swept";
  EXPECT_TRUE(meshcopies::copyInto(meshes, oldData, oldData, done).isEmpty());
  EXPECT_TRUE(accounted(oldData).empty());
}

// A stop (the program ends by a signal) ends the copy within a megabyte: the
// mesh being copied leaves no file, whole or half, in the new folder.
TEST(MeshCopies, AStoppedCopyLeavesNothingHalfMade) {
  kvr::test::TempDir dir;
  const fs::path oldData = dir.path() / "old/data", newData = dir.path() / "new/data";
  fs::create_directories(oldData);
  fs::create_directories(newData);
  kvr::test::writeFile((oldData / "large.stl").string(), std::string(std::size_t(3) << 20, 'x'));
  std::atomic<bool> stop{false};
  int checkpoints = 0;
  const kvr::ScopedReadCheckpointHook stopAtTheSecond([&] {
    if (++checkpoints == 2) stop = true;
  });
  const kvr::ScopedReadStop stops(stop);
  std::atomic<int> done{0};
  EXPECT_THROW(meshcopies::copyInto({oldData / "large.stl"}, oldData, newData, done), kvr::ReadStopped);
  EXPECT_EQ(checkpoints, 2) << "the copy went on after the stop";
  EXPECT_TRUE(fs::is_empty(newData)) << "a file of the stopped copy stays";
}

// What stands at a copy's name in the new data folder, from the project of
// an earlier Save as or put there by hand: a link (to a library's mesh, to a
// device, to nothing) is replaced by the copy, and where it led is left as it
// was; a pipe, a socket or a folder is refused, named among the meshes not
// copied, and left as it was.
class CopyOntoAName : public ::testing::TestWithParam<kvr::test::AtAName> {};

TEST_P(CopyOntoAName, ReplacesALinkAndRefusesWhatIsNoFile) {
  kvr::test::TempDir dir, outside;
  const fs::path oldData = dir.path() / "old/data", newData = dir.path() / "new/data";
  fs::create_directories(oldData);
  fs::create_directories(newData);
  kvr::test::writeFile((oldData / "mesh.stl").string(), "solid x\nendsolid x\n");
  GetParam().plant(newData / "mesh.stl", outside.path());
  const kvr::test::WhatStands before(newData / "mesh.stl");
  std::atomic<int> done{0};
  kvr::log::CaptureSink log;
  QStringList notCopied;
  {
    const kvr::test::Watchdog watchdog(std::string("a mesh copied onto a ") + GetParam().name);
    notCopied = meshcopies::copyInto({oldData / "mesh.stl"}, oldData, newData, done);
  }
  EXPECT_TRUE(before.whereTheLinkLedUnchanged());
  if (GetParam().link) {
    EXPECT_TRUE(notCopied.isEmpty());
    EXPECT_EQ(kvr::test::standing(newData / "mesh.stl"), "a file holding solid x\nendsolid x\n");
  } else {
    EXPECT_EQ(notCopied, QStringList{"mesh.stl"});
    EXPECT_TRUE(before.unchanged());
  }
}

INSTANTIATE_TEST_SUITE_P(MeshCopies, CopyOntoAName, ::testing::ValuesIn(kvr::test::thingsAtAName()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
