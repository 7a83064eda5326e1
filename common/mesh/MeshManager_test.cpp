#include "common/core/Log.h"
#include "MeshManager.h"
#include "StlTestFiles_test.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <thread>

namespace fs = boost::filesystem;

namespace {

// Points the process-wide registry at fresh data and built-in folders.
class Registry : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(data());
    fs::create_directories(builtIn());
    manager().reset(data(), builtIn());
  }
  void TearDown() override { manager().reset({}, {}); }

  static MeshManager& manager() { return MeshManager::getInstance(); }
  fs::path data() const { return dir_.path() / "project" / "data"; }
  fs::path builtIn() const { return dir_.path() / "resources" / "meshes"; }
  void touch(const fs::path& path) const { kvr::test::writeFile(path.string(), kvr::test::binaryStl({})); }

  kvr::test::TempDir dir_;
};

TEST_F(Registry, AddedMeshIsNewEmptySharedAndFoundByItsKey) {
  const auto mesh = manager().addMesh("part.stl");
  ASSERT_NE(mesh, nullptr);
  EXPECT_FALSE(mesh->loaded);
  EXPECT_TRUE(mesh->triangles.empty());
  EXPECT_TRUE(manager().hasMesh("part.stl"));
  EXPECT_EQ(manager().getMesh("part.stl"), mesh);
  EXPECT_FALSE(manager().hasMesh("other.stl"));
  EXPECT_EQ(manager().getMesh("other.stl"), nullptr);
}

TEST_F(Registry, SecondRegistrationFailsLoggedAndKeepsTheFirstMesh) {
  const auto first = manager().addMesh("sub/part.stl");
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);  // where the stacks go
  kvr::log::CaptureSink capture;
  try {
    manager().addMesh("sub/part.stl");
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Mesh already exists into mesh manager database sub/part.stl");
  }
  EXPECT_TRUE(capture.contains("Mesh already exists into mesh manager database sub/part.stl"));
  EXPECT_TRUE(capture.contains("Associated stack : "));
  EXPECT_EQ(manager().getMesh("sub/part.stl"), first);
}

TEST_F(Registry, GetOrAddRegistersOnceAndSaysWhich) {
  bool added = false;
  const auto mesh = manager().getOrAddMesh("part.stl", added);
  EXPECT_TRUE(added);
  EXPECT_EQ(manager().getOrAddMesh("part.stl", added), mesh);
  EXPECT_FALSE(added);
}

TEST_F(Registry, KeysAreExactPathsAndListedInKeyOrderUnderTheDataFolder) {
  for (const char* key : {"b.stl", "B.stl", "a/b.stl", "/abs/c.stl"}) manager().addMesh(key);
  // The absolute key is appended as it is: the list names files of the data folder.
  const std::vector<fs::path> expected = {data() / "/abs/c.stl", data() / "B.stl", data() / "a/b.stl",
                                          data() / "b.stl"};
  EXPECT_EQ(manager().getMeshPaths(), expected);
  EXPECT_EQ(manager().getMeshPaths()[0].string(), data().string() + "/abs/c.stl");
}

TEST_F(Registry, ResetDropsEntriesButHeldMeshesLiveOn) {
  const fs::path file = data() / "part.stl";
  kvr::test::writeFile(file.string(), kvr::test::binaryStl(kvr::test::twoFacets()));
  const auto held = manager().addMesh("part.stl");
  ASSERT_EQ(held->read(file), "");
  manager().reset("other/data", "other/meshes");
  EXPECT_FALSE(manager().hasMesh("part.stl"));
  EXPECT_TRUE(manager().getMeshPaths().empty());
  EXPECT_EQ(manager().getDataDirectory(), fs::path("other/data"));
  EXPECT_EQ(manager().getBuiltInMeshDirectory(), fs::path("other/meshes"));
  EXPECT_TRUE(held->loaded);
  EXPECT_EQ(held->triangles.size(), 2u);
}

// Without the lock, concurrent registrations corrupt the map or lose entries.
TEST_F(Registry, ConcurrentRegistrationsAllLand) {
  constexpr int threads = 8, perThread = 300;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([t] {
      for (int i = 0; i < perThread; ++i) {
        bool added;
        MeshManager::getInstance().getOrAddMesh("t" + std::to_string(t) + "_" + std::to_string(i) + ".stl", added);
        MeshManager::getInstance().getOrAddMesh("shared_" + std::to_string(i) + ".stl", added);
      }
    });
  }
  for (std::thread& w : workers) w.join();
  EXPECT_EQ(manager().getMeshPaths().size(), std::size_t(threads * perThread + perThread));
}

// ---- Resolving a key to the file to read

struct ResolveCase {
  const char* name;
  bool inData, inBuiltIn;
  const char* expectedFolder;  // "data", "builtIn" or "" for the key as written
};

class Resolve : public Registry, public ::testing::WithParamInterface<ResolveCase> {};

TEST_P(Resolve, ProjectDataWinsOverBuiltInThenTheKeyAsWritten) {
  const ResolveCase& c = GetParam();
  const fs::path key = "shapes/sphere_d1mm.stl";
  fs::create_directories(data() / "shapes");
  fs::create_directories(builtIn() / "shapes");
  if (c.inData) touch(data() / key);
  if (c.inBuiltIn) touch(builtIn() / key);
  const std::string folder = c.expectedFolder;
  const fs::path expected = folder == "data" ? data() / key : folder == "builtIn" ? builtIn() / key : key;
  EXPECT_EQ(resolveMeshPath(key, data(), builtIn()), expected);
  EXPECT_EQ(manager().resolveMeshPath(key), expected);
}

INSTANTIATE_TEST_SUITE_P(Mesh, Resolve,
                         ::testing::Values(ResolveCase{"OnlyInData", true, false, "data"},
                                           ResolveCase{"OnlyBuiltIn", false, true, "builtIn"},
                                           ResolveCase{"InBoth", true, true, "data"},
                                           ResolveCase{"Nowhere", false, false, ""}),
                         [](const ::testing::TestParamInfo<ResolveCase>& info) { return std::string(info.param.name); });

TEST_F(Registry, AbsoluteKeyResolvesToItselfAndEmptyFoldersAreSkipped) {
  const fs::path outside = dir_.path() / "elsewhere.stl";
  touch(outside);
  EXPECT_EQ(resolveMeshPath(outside, data(), builtIn()), outside);
  touch(builtIn() / "cube.stl");
  EXPECT_EQ(resolveMeshPath("cube.stl", fs::path(), builtIn()), builtIn() / "cube.stl");
  EXPECT_EQ(resolveMeshPath("cube.stl", fs::path(), fs::path()), fs::path("cube.stl"));
}

}  // namespace
