// Mesh files handed to the project: the key each file gets, what lands in the
// data folder and the log lines that say so; and the content comparison.

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "common/core/Log.h"
#include "common/testsupport/TempDir.h"
#include "common/testsupport/Watchdog.h"
#include "interface/worldWidget/ProjectMeshFiles.h"
#include "world/MeshAccount.h"

namespace fs = boost::filesystem;

namespace {

using kvr::test::readFile;
using kvr::test::writeFile;

// Files of the data folder before the hand-over (name -> bytes); the chosen
// file a.stl holds "mine".
struct KeyCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> dataFiles;
  std::string key;
  // The file of the data folder that must now hold "mine"; none when nothing is copied.
  std::optional<std::string> copiedTo;
  int sameNameLines;
};

class MeshFolder : public ::testing::Test {
protected:
  MeshFolder() { fs::create_directories(data()); }
  fs::path data() const { return dir.path() / "project" / "data"; }
  fs::path chosen() const { return dir.path() / "chosen" / "a.stl"; }

  kvr::test::TempDir dir;
};

class MeshKeys : public MeshFolder, public ::testing::WithParamInterface<KeyCase> {};

int countLines(const kvr::log::CaptureSink& log, const std::string& start, kvr::log::Severity severity) {
  int n = 0;
  for (const auto& record : log.records())
    if (record.severity == severity && record.message.rfind(start, 0) == 0) ++n;
  return n;
}

// boost's quoted form, as the log lines write paths.
std::string quoted(const fs::path& p) { return "\"" + p.string() + "\""; }

TEST_P(MeshKeys, KeyCopyAndLogLines) {
  const KeyCase& c = GetParam();
  fs::create_directories(chosen().parent_path());
  writeFile(chosen().string(), "mine");
  for (const auto& [name, bytes] : c.dataFiles) writeFile((data() / name).string(), bytes);
  kvr::log::CaptureSink log;
  EXPECT_EQ(projectMeshKey(chosen(), data(), true), fs::path(c.key));
  using S = kvr::log::Severity;
  EXPECT_EQ(countLines(log, "Mesh data from " + quoted(chosen()) + " has the same name but a different content as ", S::info),
            c.sameNameLines);
  if (c.copiedTo) {
    EXPECT_EQ(readFile((data() / *c.copiedTo).string()), "mine");
    EXPECT_TRUE(log.contains("Copying mesh data from " + quoted(chosen()) + " to " + quoted(data() / *c.copiedTo)));
  }
  EXPECT_EQ(countLines(log, "Copying mesh data from ", S::info), c.copiedTo ? 1 : 0);
  // Nothing that was there changed.
  for (const auto& [name, bytes] : c.dataFiles) EXPECT_EQ(readFile((data() / name).string()), bytes) << name;
  // The project's account of its meshes lists the copy it made, never a file it found there.
  std::vector<std::string> accounted;
  if (const std::optional<kvr::MadeFrom> account = kvr::readRecord(meshaccount::of(data())))
    for (const kvr::FileIdentity& file : account->outputs())
      accounted.push_back(fs::path(file.path).filename().string());
  EXPECT_EQ(accounted, c.copiedTo ? std::vector<std::string>{*c.copiedTo} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    DataFolder, MeshKeys,
    ::testing::Values(KeyCase{"empty", {}, "a.stl", "a.stl", 0},
                      KeyCase{"same_bytes", {{"a.stl", "mine"}}, "a.stl", std::nullopt, 0},
                      KeyCase{"other_a", {{"a.stl", "other"}}, "a_1.stl", "a_1.stl", 1},
                      KeyCase{"other_a_and_a1", {{"a.stl", "other"}, {"a_1.stl", "else"}}, "a_2.stl", "a_2.stl", 2},
                      KeyCase{"other_a_same_a1", {{"a.stl", "other"}, {"a_1.stl", "mine"}}, "a_1.stl", std::nullopt, 1},
                      // A prefix of the chosen bytes is another content.
                      KeyCase{"shorter_a", {{"a.stl", "min"}}, "a_1.stl", "a_1.stl", 1}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(MeshFolder, AFileOfTheDataFolderIsItsOwnCopy) {
  writeFile((data() / "b.stl").string(), "inside");
  kvr::log::CaptureSink log;
  EXPECT_EQ(projectMeshKey(data() / "b.stl", data(), true), fs::path("b.stl"));
  EXPECT_TRUE(log.records().empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(data()), fs::directory_iterator()), 1);
}

TEST_F(MeshFolder, CopyingOffKeepsThePathAndLeavesTheDataFolderAlone) {
  fs::create_directories(chosen().parent_path());
  writeFile(chosen().string(), "mine");
  EXPECT_EQ(projectMeshKey(chosen(), data(), false), chosen());
  EXPECT_TRUE(fs::is_empty(data()));
}

TEST_F(MeshFolder, AFailedCopyKeepsThePathWithOneErrorLine) {
  fs::create_directories(chosen().parent_path());
  writeFile(chosen().string(), "mine");
  const fs::path missing = dir.path() / "no project" / "data";
  kvr::log::CaptureSink log;
  EXPECT_EQ(projectMeshKey(chosen(), missing, true), chosen());
  EXPECT_EQ(countLines(log, "Failed to copy mesh data from " + quoted(chosen()) + " to " + quoted(missing / "a.stl"),
                       kvr::log::Severity::error),
            1);
  EXPECT_FALSE(fs::exists(missing));
}

// A pipe picked as a mesh would hold the copy's thread in its open, for ever:
// it is neither compared nor copied, and the mesh reader refuses it by name.
TEST_F(MeshFolder, APipeIsNeitherComparedNorCopied) {
  const kvr::test::Watchdog watchdog("a pipe handed to the project as a mesh");
  fs::create_directories(chosen().parent_path());
  ASSERT_EQ(::mkfifo(chosen().c_str(), 0600), 0);
  writeFile((data() / "a.stl").string(), "other");
  EXPECT_EQ(projectMeshKey(chosen(), data(), true), chosen());
  EXPECT_FALSE(filesHaveSameContent(chosen().string(), (data() / "a.stl").string()));
  EXPECT_EQ(std::distance(fs::directory_iterator(data()), fs::directory_iterator()), 1);
}

TEST(FilesHaveSameContent, SizesFirstThenEveryByte) {
  kvr::test::TempDir dir;
  const std::string big(200000, 'x');
  std::string bigChangedAtEnd = big;
  bigChangedAtEnd.back() = 'y';
  struct Case {
    const char* name;
    std::string a;
    std::string b;
    bool same;
  } cases[] = {{"both empty", "", "", true},
               {"same bytes past one buffer", big, big, true},
               {"last byte differs", big, bigChangedAtEnd, false},
               {"a prefix of the other", "abc", "abcd", false},
               {"longer than the other", "abcd", "abc", false},
               {"same size other bytes", "abc", "abd", false}};
  for (const Case& c : cases) {
    writeFile(dir.file("a"), c.a);
    writeFile(dir.file("b"), c.b);
    EXPECT_EQ(filesHaveSameContent(dir.file("a"), dir.file("b")), c.same) << c.name;
  }
  EXPECT_FALSE(filesHaveSameContent(dir.file("a"), dir.file("missing"))) << "a missing file";
}

}  // namespace
