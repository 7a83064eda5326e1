// The sweep of unused meshes in a project's "data" folder.

#include "interface/shell/UnusedMeshes.h"

#include "interface/shell/MeshSweep.h"
#include "interface/testing/EventWait.h"

#include "common/core/Log.h"
#include "common/mesh/MeshManager.h"
#include "common/image/MadeFrom.h"
#include "common/testsupport/ReadOnlyPath.h"
#include "common/testsupport/TempDir.h"
#include "common/testsupport/Watchdog.h"
#include "world/MeshAccount.h"
#include "world/elements/PeriodicTable.h"
#include "world/World.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

// A project whose data folder holds meshes it put there (its account lists
// those directly in the folder) and meshes in a sub-folder.
class UnusedMeshes : public ::testing::Test {
protected:
  UnusedMeshes() : data(project.path() / "data") {
    fs::create_directories(data / "parts");
    std::vector<fs::path> putIn;
    for (const char* name : {"unused.stl", "parts/unused.stl", "manager.stl", "world.stl", "parts/sub.stl",
                             "history.stl", "capital.STL", "other.obj", "notes.txt"}) {
      kvr::test::writeFile((data / name).string(), "solid x\nendsolid x\n");
      putIn.push_back(data / name);
    }
    meshaccount::recordPutIn(data, putIn);
  }

  // A World whose first component holds the key, and whose sub-component holds subKey when given.
  static World worldUsing(const std::string& key, const std::string& subKey = {}) {
    World world;
    SampleComponent component;
    component.objectSample.meshes.emplace(key, std::make_shared<Mesh>());
    if (!subKey.empty()) {
      SampleSubComponent sub;
      sub.objectSample.meshes.emplace(subKey, std::make_shared<Mesh>());
      component.sampleSubComponents.push_back(sub);
    }
    world.sampleComponents.push_back(component);
    return world;
  }

  bool has(const std::string& name) const { return fs::exists(fs::symlink_status(data / name)); }
  std::vector<runs::Vouched> listed(const std::vector<fs::path>& used, const fs::path& folder) const {
    return unusedmeshes::listUnused(runs::resolveFolder(folder.string()), used).unused;
  }
  // Both steps at once, with nothing changed in between.
  void sweep(const std::vector<fs::path>& used, const fs::path& folder) const {
    unusedmeshes::remove(listed(used, folder), used);
  }
  void sweep(const std::vector<fs::path>& used) const { sweep(used, data); }

  kvr::test::TempDir project;
  fs::path data;
};

// Of the meshes the project put there, directly in its data folder, those
// named ".stl" that nothing uses go; a sub-folder is never entered.
TEST_F(UnusedMeshes, OnlyStlFilesThatNothingUsesGo) {
  std::vector<fs::path> used = {data / "manager.stl"};
  unusedmeshes::addFilesUsedBy(worldUsing("world.stl", "parts/sub.stl"), data, used);
  unusedmeshes::addFilesUsedBy(worldUsing("history.stl"), data, used);

  kvr::log::CaptureSink log;
  sweep(used);

  const struct {
    const char* name;
    bool kept;
  } expected[] = {
      {"unused.stl", false},  {"parts/unused.stl", true},  {"manager.stl", true},
      {"world.stl", true},    {"parts/sub.stl", true},     {"history.stl", true},
      {"capital.STL", true},  {"other.obj", true},         {"notes.txt", true},
  };
  for (const auto& e : expected) EXPECT_EQ(has(e.name), e.kept) << e.name;
  EXPECT_TRUE(fs::is_directory(data / "parts"));
  // The path in double quotes, as the file system library writes it.
  EXPECT_TRUE(log.contains("Found unused mesh in project data directory: \"" + (data / "unused.stl").string() + "\""));
}

TEST_F(UnusedMeshes, UsedPathsAreComparedOnceNormalised) {
  // Another spelling of the same files: a "..", a "." and a link to the project folder.
  const fs::path link = project.path() / "link";
  fs::create_directory_symlink(project.path(), link);
  const std::vector<fs::path> used = {data / "parts" / ".." / "unused.stl", link / "data" / "." / "parts/unused.stl",
                                      data / "world.stl"};
  sweep(used);
  EXPECT_TRUE(has("unused.stl"));
  EXPECT_TRUE(has("parts/unused.stl"));
  EXPECT_FALSE(has("manager.stl"));
}

TEST_F(UnusedMeshes, NothingUsedClearsTheStlFilesPutThereOnly) {
  sweep({});
  for (const char* name : {"unused.stl", "manager.stl"}) EXPECT_FALSE(has(name)) << name;
  for (const char* name : {"parts/sub.stl", "capital.STL", "other.obj", "notes.txt"}) EXPECT_TRUE(has(name)) << name;
}

// The keys a whole history names: each file once, however many parts and
// states name it (an undo history of a large scene names a few keys half a
// million times), every key of every state among them.
TEST_F(UnusedMeshes, TheKeysOfManyStatesGiveEachFileOnce) {
  unusedmeshes::MeshKeys keys;
  for (int state = 0; state < 50; ++state) {
    World world = worldUsing("world.stl", "parts/sub.stl");
    for (int part = 0; part < 20; ++part) world.sampleComponents.push_back(world.sampleComponents.front());
    keys.add(world);
  }
  keys.add(worldUsing("history.stl"));
  keys.add(worldUsing((data / "world.stl").string()));
  std::vector<fs::path> used;
  keys.addFiles(data, used);
  std::sort(used.begin(), used.end());
  const std::vector<fs::path> expected{data / data / "world.stl", data / "history.stl", data / "parts/sub.stl",
                                       data / "world.stl", data / "world.stl"};
  std::vector<fs::path> sorted = expected;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(used, sorted);
  sweep(used);
  EXPECT_FALSE(has("unused.stl"));
  for (const char* name : {"world.stl", "history.stl", "parts/sub.stl"}) EXPECT_TRUE(has(name)) << name;
}

TEST_F(UnusedMeshes, AMissingDataFolderIsNoError) {
  kvr::log::CaptureSink log;
  sweep({}, project.path() / "nowhere");
  EXPECT_TRUE(log.records().empty());
}

TEST_F(UnusedMeshes, AnAbsoluteKeyInsideTheFolderCountsAsItself) {
  std::vector<fs::path> used;
  unusedmeshes::addFilesUsedBy(worldUsing((data / "world.stl").string()), data, used);
  sweep(used);
  EXPECT_TRUE(has("world.stl"));
  EXPECT_FALSE(has("unused.stl"));
}

// The project files beside the project, its autosave copies among them,
// keep the meshes they name: a recovery copy after a crash names a mesh the
// open project no longer has. The file being replaced names nothing that
// counts.
TEST_F(UnusedMeshes, MeshesNamedByTheProjectFilesBesideItStay) {
  const auto writeProject = [this](const char* name, const World& world) {
    world.saveProjectFile((project.path() / name).string());
  };
  writeProject("scan.vexa", worldUsing("world.stl"));
  writeProject(".autosave_2024_3_6_8_0_0.vexa", worldUsing("history.stl", "parts/sub.stl"));
  writeProject(".autosave_2024_3_7_9_5_0.vexa", worldUsing("manager.stl"));
  kvr::test::writeFile((project.path() / "notes.vexa.txt").string(), "not a project");
  kvr::test::writeFile((project.path() / "new.vexa").string(), "");
  const unusedmeshes::Found found =
      unusedmeshes::findUnused(project.path(), project.path() / ".autosave_2024_3_7_9_5_0.vexa", {});
  unusedmeshes::remove(found.unused, {});
  for (const char* kept : {"world.stl", "history.stl", "parts/sub.stl"}) EXPECT_TRUE(has(kept)) << kept;
  EXPECT_FALSE(has("manager.stl")) << "named only by the file the save replaces";
  EXPECT_FALSE(has("unused.stl"));
}

// Between the listing (a pool thread) and the removal (the window's thread)
// the window may take a mesh into use, or the user put another file or a
// link at its name: none of them goes. A link in the folder is never listed.
TEST_F(UnusedMeshes, TheRemovalTakesOnlyTheListedFilesStillUnused) {
  kvr::test::writeFile((project.path() / "outside.stl").string(), "solid o\nendsolid o\n");
  fs::create_symlink(project.path() / "outside.stl", data / "link.stl");
  const std::vector<runs::Vouched> found = listed({}, data);
  // Written beside and renamed over: another file, whatever inode numbers the system reuses.
  kvr::test::writeFile((data / "manager.new").string(), "new");
  fs::rename(data / "manager.new", data / "manager.stl");
  fs::remove(data / "history.stl");
  fs::create_symlink(data / "notes.txt", data / "history.stl");

  unusedmeshes::remove(found, {data / "world.stl"});
  EXPECT_TRUE(has("world.stl")) << "in use now";
  EXPECT_EQ(kvr::test::readFile((data / "manager.stl").string()), "new");
  EXPECT_TRUE(fs::is_symlink(data / "history.stl"));
  EXPECT_TRUE(fs::is_symlink(data / "link.stl"));
  EXPECT_TRUE(fs::exists(project.path() / "outside.stl"));
  EXPECT_FALSE(has("unused.stl"));
}

// The removal follows what the window answers when the reads come back: a
// folder that is no longer the open project's (it closed, or Save as moved
// on meanwhile) keeps every mesh; the open project's loses those unused.
TEST_F(UnusedMeshes, ASweepRemovesOnlyWhileItsFolderIsTheOpenProjects) {
  bool open = true;
  MeshSweep sweep(
      [&](const fs::path&) { return open ? std::make_optional(std::vector<fs::path>()) : std::nullopt; }, nullptr);
  int ended = 0;
  QObject::connect(&sweep, &MeshSweep::ended, [&] { ++ended; });
  sweep.start(project.path());
  open = false;
  ASSERT_TRUE(kvr::test::waitFor([&] { return ended == 1; }));
  EXPECT_TRUE(has("unused.stl"));

  open = true;
  sweep.start(project.path());
  ASSERT_TRUE(kvr::test::waitFor([&] { return ended == 2; }));
  EXPECT_FALSE(has("unused.stl"));
}

// The bundled examples are projects this program wrote: their account lists
// the meshes they hold, so a save of one says nothing of an earlier version
// and keeps every mesh its objects use.
TEST(BundledExamples, KeepAnAccountOfTheirMeshes) {
  PeriodicTable& elements = PeriodicTable::getInstance(false);
  if (!elements.isLoaded()) elements.load(PELORIX_RESOURCES_DIR);
  for (const char* name : {"water_sphere_cone", "phase_contrast_mono"}) {
    SCOPED_TRACE(name);
    const fs::path folder = fs::path(PELORIX_RESOURCES_DIR) / "examples" / name;
    MeshManager::getInstance().reset(folder / "data", fs::path(PELORIX_RESOURCES_DIR) / "meshes");
    World world;
    world.setPaths(PELORIX_RESOURCES_DIR, folder.string());
    ASSERT_EQ(world.readProjectFile((folder / (std::string(name) + ".vexa")).string()), ReadStatus::HashValid);
    std::vector<fs::path> used;
    unusedmeshes::addFilesUsedBy(world, folder / "data", used);
    ASSERT_FALSE(used.empty());
    const unusedmeshes::Found found = unusedmeshes::findUnused(folder, {}, used);
    EXPECT_TRUE(found.kept.empty()) << found.kept.front();
    EXPECT_TRUE(found.unused.empty());
    std::vector<std::string> kept;
    const std::vector<runs::Vouched> vouched = runs::meshesPutIn(runs::resolveFolder((folder / "data").string()), kept);
    EXPECT_EQ(vouched.size(), used.size()) << "every mesh the example uses is one it put there";
  }
}

// What a user's machine does to a data folder: the sweep removes only what
// the project put directly into its own data folder and is still that file;
// everything else stays, said once in the log. Nothing uses any mesh here.
struct FolderCase {
  const char* name;
  // Changes the fixture's project; gives the data folder to sweep.
  std::function<fs::path(const fs::path& project)> plant;
  std::vector<std::string> gone, kept;  // below the project folder
  const char* said;                     // in a log line, or nothing
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

// A copy of a folder as "cp -r" makes it: new files, new times, links as links.
void copyTree(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (fs::directory_iterator it(from), end; it != end; ++it) {
    const fs::path target = to / it->path().filename();
    if (fs::is_symlink(it->symlink_status()))
      fs::copy_symlink(it->path(), target);
    else if (fs::is_directory(it->status()))
      copyTree(it->path(), target);
    else
      kvr::test::writeFile(target.string(), kvr::test::readFile(it->path().string()));
  }
}

const FolderCase kFolderCases[] = {
    {"DataIsALinkToALibraryOfMeshes",
     [](const fs::path& p) {
       fs::rename(p / "data", p / "library");
       kvr::test::writeFile((p / "library/anothers.stl").string(), "solid a\nendsolid a\n");
       fs::create_directory_symlink(p / "library", p / "data");
       return p / "data";
     },
     {},
     {"library/anothers.stl", "library/unused.stl", "library/manager.stl"},
     "is a link to"},
    {"AProjectOfAnEarlierVersion",
     [](const fs::path& p) {
       fs::remove(meshaccount::of(p / "data"));
       return p / "data";
     },
     {},
     {"data/unused.stl", "data/manager.stl"},
     "keeps no account"},
    {"AMeshTheUserPutThere",
     [](const fs::path& p) {
       kvr::test::writeFile((p / "data/mine.stl").string(), "solid m\nendsolid m\n");
       return p / "data";
     },
     {"data/unused.stl"},
     {"data/mine.stl"},
     "mine.stl is used by no object and stays"},
    {"AMeshReplacedByHandAtTheSameSize",
     [](const fs::path& p) {
       fs::remove(p / "data/unused.stl");
       kvr::test::writeFile((p / "data/unused.stl").string(), "solid y\nendsolid y\n");
       return p / "data";
     },
     {"data/manager.stl"},
     {"data/unused.stl"},
     "unused.stl is used by no object and stays"},
    {"AMeshThatIsALink",
     [](const fs::path& p) {
       kvr::test::writeFile((p / "outside.stl").string(), "solid o\nendsolid o\n");
       fs::remove(p / "data/unused.stl");
       fs::create_symlink(p / "outside.stl", p / "data/unused.stl");
       return p / "data";
     },
     {"data/manager.stl"},
     {"data/unused.stl", "outside.stl"},
     nullptr},
    {"ANamedPipeAtAMeshsName",
     [](const fs::path& p) {
       fs::remove(p / "data/unused.stl");
       EXPECT_EQ(::mkfifo((p / "data/unused.stl").c_str(), 0600), 0);
       return p / "data";
     },
     {"data/manager.stl"},
     {"data/unused.stl"},
     nullptr},
    {"AFolderAtAMeshsName",
     [](const fs::path& p) {
       fs::remove(p / "data/unused.stl");
       fs::create_directories(p / "data/unused.stl/inside");
       return p / "data";
     },
     {"data/manager.stl"},
     {"data/unused.stl/inside"},
     nullptr},
    {"ANamedPipeAtTheAccount",
     [](const fs::path& p) {
       fs::remove(meshaccount::of(p / "data"));
       EXPECT_EQ(::mkfifo(meshaccount::of(p / "data").c_str(), 0600), 0);
       return p / "data";
     },
     {},
     {"data/unused.stl", "data/manager.stl"},
     "keeps no account"},
    // An account names only what lies directly in its folder: a forged or
    // edited one naming a file elsewhere, or in a sub-folder, takes nothing.
    {"AnAccountNamingFilesElsewhere",
     [](const fs::path& p) {
       kvr::test::writeFile((p / "outside.stl").string(), "solid o\nendsolid o\n");
       kvr::MadeFrom account = *kvr::readRecord(meshaccount::of(p / "data"));
       account.output(p / "outside.stl").output(p / "data/parts/unused.stl");
       kvr::writeRecord(meshaccount::of(p / "data"), account);
       return p / "data";
     },
     {"data/unused.stl"},
     {"outside.stl", "data/parts/unused.stl"},
     nullptr},
    // The copy's meshes are told by their content; the original is another project.
    {"AProjectCopiedWithCpR",
     [](const fs::path& p) {
       copyTree(p / "data", p / "copy/data");
       return p / "copy/data";
     },
     {"copy/data/unused.stl", "copy/data/manager.stl"},
     {"data/unused.stl", "data/manager.stl", "copy/data/parts/unused.stl", "copy/data/notes.txt"},
     nullptr},
};

class DataFolder : public UnusedMeshes, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(DataFolder, LosesOnlyTheUnusedMeshesTheProjectPutThere) {
  const FolderCase& c = GetParam();
  const fs::path folder = c.plant(project.path());
  unusedmeshes::Found found;
  {
    const kvr::test::Watchdog watchdog(std::string("the sweep of ") + c.name);
    found = unusedmeshes::listUnused(runs::resolveFolder(folder.string()), {});
    unusedmeshes::remove(found.unused, {});
  }
  for (const std::string& gone : c.gone) EXPECT_FALSE(fs::exists(fs::symlink_status(project.path() / gone))) << gone;
  for (const std::string& kept : c.kept) EXPECT_TRUE(fs::exists(fs::symlink_status(project.path() / kept))) << kept;
  const auto said = [&found](const std::string& words) {
    return std::any_of(found.kept.begin(), found.kept.end(),
                       [&words](const std::string& note) { return note.find(words) != std::string::npos; });
  };
  if (c.said) {
    EXPECT_TRUE(said(c.said)) << "why it stays, for the log";
  }
}

INSTANTIATE_TEST_SUITE_P(UnusedMeshes, DataFolder, ::testing::ValuesIn(kFolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A new project's data folder holds no mesh and no account yet: the sweep
// has nothing to keep and says nothing of an earlier version.
TEST_F(UnusedMeshes, ADataFolderWithoutAMeshSaysNothing) {
  const std::vector<fs::path> entries{fs::directory_iterator(data), fs::directory_iterator()};
  for (const fs::path& entry : entries) fs::remove_all(entry);
  kvr::test::writeFile((data / "notes.txt").string(), "mine\n");
  const unusedmeshes::Found found = unusedmeshes::listUnused(runs::resolveFolder(data.string()), {});
  EXPECT_TRUE(found.kept.empty()) << found.kept.front();
  EXPECT_TRUE(found.unused.empty());
}

// A data folder whose link leads nowhere is refused, naming it: the sweep
// removes nothing and says why.
TEST_F(UnusedMeshes, ADataFolderLinkThatLeadsNowhereRemovesNothing) {
  fs::rename(data, project.path() / "unplugged");
  fs::create_directory_symlink(project.path() / "gone", data);
  try {
    unusedmeshes::findUnused(project.path(), {}, {});
    ADD_FAILURE() << "swept";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(data.string()), std::string::npos) << e.what();
  }
  EXPECT_TRUE(fs::exists(project.path() / "unplugged/unused.stl"));
}

// A data folder the user made read-only keeps its meshes; the save goes on,
// the failure logged.
TEST_F(UnusedMeshes, AReadOnlyDataFolderKeepsItsMeshes) {
  const kvr::test::ReadOnlyPath readOnly(data.string());
  if (!readOnly.held()) GTEST_SKIP() << "this file system makes no folder read-only for this user";
  kvr::log::CaptureSink log;
  sweep({});
  EXPECT_TRUE(has("unused.stl"));
  EXPECT_TRUE(log.contains("Error while removing " + (data / "unused.stl").string() + ": "));
}

// The log is told once what stays, however many saves and autosaves sweep.
TEST_F(UnusedMeshes, WhatStaysIsSaidOnce) {
  kvr::test::writeFile((data / "mine.stl").string(), "solid m\nendsolid m\n");
  MeshSweep sweep([](const fs::path&) { return std::make_optional(std::vector<fs::path>()); }, nullptr);
  int ended = 0;
  QObject::connect(&sweep, &MeshSweep::ended, [&] { ++ended; });
  kvr::log::CaptureSink log;
  for (int save = 1; save <= 2; ++save) {
    sweep.start(project.path());
    ASSERT_TRUE(kvr::test::waitFor([&] { return ended == save; }));
  }
  int lines = 0;
  for (const auto& record : log.records())
    lines += record.message.find("mine.stl is used by no object") != std::string::npos;
  EXPECT_EQ(lines, 1);
  EXPECT_TRUE(has("mine.stl"));
}

// A project file beside that cannot be read whole may name any mesh: the
// sweep finds nothing to remove and says which file stopped it. It never
// waits on one (a named pipe without a writer), nor reads a huge one.
struct Beside {
  const char* name;
  std::function<void(const fs::path&)> make;
  const char* said;
};

void PrintTo(const Beside& b, std::ostream* os) { *os << b.name; }

const Beside kUnreadable[] = {
    {"NamedPipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "is a named pipe (FIFO)"},
    {"LinkToDevZero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "is a device"},
    {"DanglingLink", [](const fs::path& p) { fs::create_symlink(p.parent_path() / "gone.vexa", p); },
     "which does not exist"},
    {"LinkToItself", [](const fs::path& p) { fs::create_symlink(p.filename(), p); }, "loop of links"},
    {"Folder", [](const fs::path& p) { fs::create_directory(p); }, "is a folder"},
    {"SparseGigabyte",
     [](const fs::path& p) {
       kvr::test::writeFile(p.string(), "{");
       fs::resize_file(p, std::uintmax_t(1) << 30);
     },
     "one is at most 64 MB"},
    {"NotJson", [](const fs::path& p) { kvr::test::writeFile(p.string(), "{\"sampleComponents\": ["); },
     "is not JSON"},
};

class ProjectFileBeside : public UnusedMeshes, public ::testing::WithParamInterface<Beside> {};

TEST_P(ProjectFileBeside, ThatCannotBeReadKeepsEveryMesh) {
  const fs::path other = project.path() / "other.vexa";
  GetParam().make(other);
  kvr::log::CaptureSink log;
  unusedmeshes::Found found;
  {
    const kvr::test::Watchdog watchdog(std::string("the sweep beside ") + GetParam().name);
    found = unusedmeshes::findUnused(project.path(), {}, {});
  }
  EXPECT_TRUE(found.unused.empty());
  const auto said = [&](const std::string& text) {
    for (const auto& record : log.records())
      if (record.message.find(other.string()) != std::string::npos && record.message.find(text) != std::string::npos)
        return true;
    return false;
  };
  EXPECT_TRUE(said(GetParam().said)) << "the file and why, in the log";
}

INSTANTIATE_TEST_SUITE_P(UnusedMeshes, ProjectFileBeside, ::testing::ValuesIn(kUnreadable),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
