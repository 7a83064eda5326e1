// The sweep of unused meshes in a project's "data" folder.

#include "interface/shell/UnusedMeshes.h"

#include "common/core/Log.h"
#include "common/testsupport/TempDir.h"
#include "world/World.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

class UnusedMeshes : public ::testing::Test {
protected:
  UnusedMeshes() : data(project.path() / "data") {
    fs::create_directories(data / "parts");
    for (const char* name : {"unused.stl", "parts/unused.stl", "manager.stl", "world.stl", "parts/sub.stl",
                             "history.stl", "capital.STL", "other.obj", "notes.txt"})
      kvr::test::writeFile((data / name).string(), "solid x\nendsolid x\n");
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

  bool has(const std::string& name) const { return fs::exists(data / name); }

  kvr::test::TempDir project;
  fs::path data;
};

TEST_F(UnusedMeshes, OnlyStlFilesThatNothingUsesGo) {
  std::vector<fs::path> used = {data / "manager.stl"};
  unusedmeshes::addFilesUsedBy(worldUsing("world.stl", "parts/sub.stl"), data, used);
  unusedmeshes::addFilesUsedBy(worldUsing("history.stl"), data, used);

  kvr::log::CaptureSink log;
  unusedmeshes::remove(data, used);

  const struct {
    const char* name;
    bool kept;
  } expected[] = {
      {"unused.stl", false},  {"parts/unused.stl", false}, {"manager.stl", true},
      {"world.stl", true},    {"parts/sub.stl", true},     {"history.stl", true},
      {"capital.STL", true},  {"other.obj", true},         {"notes.txt", true},
  };
  for (const auto& e : expected) EXPECT_EQ(has(e.name), e.kept) << e.name;
  EXPECT_TRUE(fs::is_directory(data / "parts"));
  // The path in double quotes, as the file system library writes it.
  EXPECT_TRUE(log.contains("Found unused mesh in project data directory: \"" + (data / "unused.stl").string() + "\""));
  EXPECT_TRUE(log.contains("Found unused mesh in project data directory: \"" + (data / "parts/unused.stl").string() + "\""));
}

TEST_F(UnusedMeshes, UsedPathsAreComparedOnceNormalised) {
  // Another spelling of the same files: a "..", a "." and a link to the project folder.
  const fs::path link = project.path() / "link";
  fs::create_directory_symlink(project.path(), link);
  const std::vector<fs::path> used = {data / "parts" / ".." / "unused.stl", link / "data" / "." / "parts/unused.stl",
                                      data / "world.stl"};
  unusedmeshes::remove(data, used);
  EXPECT_TRUE(has("unused.stl"));
  EXPECT_TRUE(has("parts/unused.stl"));
  EXPECT_FALSE(has("manager.stl"));
}

TEST_F(UnusedMeshes, NothingUsedClearsTheStlFilesOnly) {
  unusedmeshes::remove(data, {});
  for (const char* name : {"unused.stl", "manager.stl", "parts/sub.stl"}) EXPECT_FALSE(has(name)) << name;
  for (const char* name : {"capital.STL", "other.obj", "notes.txt"}) EXPECT_TRUE(has(name)) << name;
}

TEST_F(UnusedMeshes, AMissingDataFolderIsNoError) {
  kvr::log::CaptureSink log;
  unusedmeshes::remove(project.path() / "nowhere", {});
  EXPECT_TRUE(log.records().empty());
}

TEST_F(UnusedMeshes, AnAbsoluteKeyInsideTheFolderCountsAsItself) {
  std::vector<fs::path> used;
  unusedmeshes::addFilesUsedBy(worldUsing((data / "world.stl").string()), data, used);
  unusedmeshes::remove(data, used);
  EXPECT_TRUE(has("world.stl"));
  EXPECT_FALSE(has("unused.stl"));
}

// The project files beside the project, its autosave copies among them,
// keep the meshes they name: a recovery copy after a crash names a mesh the
// open project no longer has. The file being replaced names nothing that
// counts; one that cannot be read stops the sweep.
TEST_F(UnusedMeshes, MeshesNamedByTheProjectFilesBesideItStay) {
  const auto writeProject = [this](const char* name, const World& world) {
    world.saveProjectFile((project.path() / name).string());
  };
  writeProject("scan.vexa", worldUsing("world.stl"));
  writeProject(".autosave_2024_3_6_8_0_0.vexa", worldUsing("history.stl", "parts/sub.stl"));
  writeProject(".autosave_2024_3_7_9_5_0.vexa", worldUsing("manager.stl"));
  kvr::test::writeFile((project.path() / "notes.vexa.txt").string(), "not a project");
  kvr::test::writeFile((project.path() / "new.vexa").string(), "");
  std::vector<fs::path> used;
  ASSERT_TRUE(unusedmeshes::addFilesNamedByProjectFiles(project.path(), project.path() / ".autosave_2024_3_7_9_5_0.vexa",
                                                        data, used));
  unusedmeshes::remove(data, used);
  for (const char* kept : {"world.stl", "history.stl", "parts/sub.stl"}) EXPECT_TRUE(has(kept)) << kept;
  EXPECT_FALSE(has("manager.stl")) << "named only by the file the save replaces";
  EXPECT_FALSE(has("unused.stl"));

  kvr::test::writeFile((project.path() / "broken.vexa").string(), "{\"sampleComponents\": [");
  used.clear();
  kvr::log::CaptureSink log;
  EXPECT_FALSE(unusedmeshes::addFilesNamedByProjectFiles(project.path(), {}, data, used));
  EXPECT_TRUE(log.contains("broken.vexa")) << "named in the log";
}

}  // namespace
