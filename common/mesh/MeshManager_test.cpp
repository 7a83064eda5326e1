/*
 * Checks the process-wide mesh registry and the rule that turns a mesh key into the file to read.
 * The registry outlives each test, so the fixture resets it on both sides of the test body and
 * gives it folders inside a temporary directory. The first group of tests works on entries:
 * adding, finding, listing, dropping and concurrent registration. The second puts files in the
 * data, built-in and working folders and checks which path a key resolves to, through both the
 * free function and the member that supplies the registry's own folders.
 */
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
  // Entries and folders left by an earlier test in the same process would otherwise still be
  // registered, since the registry is a singleton.
  void SetUp() override {
    fs::create_directories(data());
    fs::create_directories(builtIn());
    manager().reset(data(), builtIn());
  }
  void TearDown() override { manager().reset({}, {}); }

  static MeshManager& manager() { return MeshManager::getInstance(); }
  fs::path data() const { return dir_.path() / "project" / "data"; }
  fs::path builtIn() const { return dir_.path() / "resources" / "meshes"; }
  // Resolving only looks at whether something stands at a path, so a mesh without facets is
  // enough.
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
    // FAIL returns from the test instead of throwing, so the handler below cannot swallow it.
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
  // `added` is still true from the first call, so the check after this one proves that the second
  // call writes false.
  EXPECT_EQ(manager().getOrAddMesh("part.stl", added), mesh);
  EXPECT_FALSE(added);
}

TEST_F(Registry, KeysAreExactPathsAndListedInKeyOrderUnderTheDataFolder) {
  // Keys compare element by element and by character code: the root "/" comes before "B.stl", then
  // the folder "a", then "b.stl". The two names that differ only in case stay separate entries.
  for (const char* key : {"b.stl", "B.stl", "a/b.stl", "/abs/c.stl"}) manager().addMesh(key);
  // The absolute key is appended as it is: the list names files of the data folder.
  const std::vector<fs::path> expected = {data() / "/abs/c.stl", data() / "B.stl", data() / "a/b.stl",
                                          data() / "b.stl"};
  EXPECT_EQ(manager().getMeshPaths(), expected);
  // The expected list is built with the same join as the registry's, so it would agree whatever
  // that join did with an absolute key; the plain text pins that the key is appended.
  EXPECT_EQ(manager().getMeshPaths()[0].string(), data().string() + "/abs/c.stl");
}

TEST_F(Registry, ResetDropsEntriesButHeldMeshesLiveOn) {
  const fs::path file = data() / "part.stl";
  kvr::test::writeFile(file.string(), kvr::test::binaryStl(kvr::test::twoFacets()));
  const auto held = manager().addMesh("part.stl");
  ASSERT_EQ(held->read(file), "");
  // These folders need not exist: reset stores the paths without looking at the disk.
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
        // Every thread asks for the same 300 shared names, so threads race for one key as well as
        // for neighbouring ones.
        MeshManager::getInstance().getOrAddMesh("shared_" + std::to_string(i) + ".stl", added);
      }
    });
  }
  for (std::thread& w : workers) w.join();
  // 8 threads with 300 names of their own make 2400 entries, and the shared names add 300 once,
  // not once per thread: 2700.
  EXPECT_EQ(manager().getMeshPaths().size(), std::size_t(threads * perThread + perThread));
}

// ---- Resolving a key to the file to read

struct ResolveCase {
  const char* name;
  bool inData, inBuiltIn;
  const char* expectedFolder;  // "data" or "builtIn"
};

// The process works in another folder while it resolves, as a program
// started from elsewhere does.
class WorkingFolder {
public:
  // The old folder is saved in the initializer, before the body changes it. The working folder
  // belongs to the whole process, so the destructor must put it back for later tests.
  explicit WorkingFolder(const fs::path& folder) : before_(fs::current_path()) { fs::current_path(folder); }
  ~WorkingFolder() { fs::current_path(before_); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
  fs::path before_;
};

// Registry already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class Resolve : public Registry, public ::testing::WithParamInterface<ResolveCase> {};

// A file of the key's name in the folder the program was started from is
// never the project's mesh: a mesh missing from the project is missing.
TEST_P(Resolve, ProjectDataWinsOverBuiltInAndTheWorkingFolderIsNeverTaken) {
  const ResolveCase& c = GetParam();
  const fs::path key = "shapes/sphere_d1mm.stl";
  const fs::path started = dir_.path() / "started";
  for (const fs::path& folder : {data(), builtIn(), started}) fs::create_directories(folder / "shapes");
  if (c.inData) touch(data() / key);
  if (c.inBuiltIn) touch(builtIn() / key);
  // The decoy is there in every case: a relative key returned as written would name this file.
  touch(started / key);
  const WorkingFolder working(started);
  const fs::path expected = std::string(c.expectedFolder) == "data" ? data() / key : builtIn() / key;
  EXPECT_EQ(resolveMeshPath(key, data(), builtIn()), expected);
  EXPECT_EQ(manager().resolveMeshPath(key), expected);
  // Without a data folder, the built-in one is the only place.
  if (!c.inBuiltIn) EXPECT_EQ(resolveMeshPath(key, fs::path(), builtIn()), builtIn() / key);
}

// The four cases are all the combinations of present and absent in the two folders. Each name
// becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Mesh, Resolve,
                         ::testing::Values(ResolveCase{"OnlyInData", true, false, "data"},
                                           ResolveCase{"OnlyBuiltIn", false, true, "builtIn"},
                                           ResolveCase{"InBoth", true, true, "data"},
                                           ResolveCase{"OnlyInTheFolderTheProgramStartedFrom", false, false, "data"}),
                         [](const ::testing::TestParamInfo<ResolveCase>& info) { return std::string(info.param.name); });

TEST_F(Registry, AbsoluteKeyResolvesToItselfAndEmptyFoldersAreSkipped) {
  const fs::path outside = dir_.path() / "elsewhere.stl";
  touch(outside);
  // The key is first tried appended to each folder, where nothing stands, and only then taken as
  // the absolute path it is.
  EXPECT_EQ(resolveMeshPath(outside, data(), builtIn()), outside);
  // Gone, it is still the file the user chose: its read says so.
  EXPECT_EQ(resolveMeshPath(dir_.path() / "gone.stl", data(), builtIn()), dir_.path() / "gone.stl");
  touch(builtIn() / "cube.stl");
  EXPECT_EQ(resolveMeshPath("cube.stl", fs::path(), builtIn()), builtIn() / "cube.stl");
  // With both folders empty no probe is made and the relative key comes back unchanged.
  EXPECT_EQ(resolveMeshPath("cube.stl", fs::path(), fs::path()), fs::path("cube.stl"));
}

}  // namespace
