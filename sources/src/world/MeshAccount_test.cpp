// The account of the meshes a project put into its data folder: what it
// lists, and where it is never written.

#include "world/MeshAccount.h"

#include "common/testsupport/TempDir.h"
#include "common/testsupport/Watchdog.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>

namespace {

namespace fs = boost::filesystem;

class MeshAccount : public ::testing::Test {
protected:
  MeshAccount() : data(project.path() / "data") { fs::create_directories(data); }

  fs::path mesh(const std::string& name, const std::string& content = "solid x\nendsolid x\n") const {
    kvr::test::writeFile((data / name).string(), content);
    return data / name;
  }
  // The names the account lists, with the identities it holds of them.
  std::map<std::string, kvr::FileIdentity> listed() const {
    std::map<std::string, kvr::FileIdentity> names;
    const std::optional<kvr::MadeFrom> account = kvr::readRecord(meshaccount::of(data));
    if (!account) return names;
    EXPECT_TRUE(meshaccount::isAccount(*account));
    for (const kvr::FileIdentity& file : account->outputs()) names[fs::path(file.path).filename().string()] = file;
    return names;
  }

  kvr::test::TempDir project;
  fs::path data;
};

// Meshes put in at several hand-overs add up; a mesh whose file went leaves
// the account; one replaced by hand keeps the identity it had when it was
// put in (the sweep then sees the change), unless it is put in again.
TEST_F(MeshAccount, ListsWhatWasPutInAsItWasPutIn) {
  meshaccount::recordPutIn(data, {mesh("a.stl"), mesh("b.stl"), mesh("c.stl")});
  const kvr::FileIdentity aThen = listed().at("a.stl");
  fs::remove(data / "b.stl");
  fs::remove(data / "c.stl");
  mesh("c.stl", "another mesh the user wrote");
  meshaccount::recordPutIn(data, {mesh("d.stl")});
  const auto names = listed();
  EXPECT_EQ(names.count("b.stl"), 0u) << "its file is gone";
  ASSERT_EQ(names.count("c.stl"), 1u);
  EXPECT_FALSE(kvr::sameFile(names.at("c.stl"), kvr::FileIdentity::of(data / "c.stl"))) << "as put in, not as now";
  EXPECT_EQ(names.at("a.stl"), aThen);
  EXPECT_FALSE(names.at("a.stl").digest.empty()) << "a copied project is told by content";
  EXPECT_EQ(names.count("d.stl"), 1u);

  meshaccount::recordPutIn(data, {data / "c.stl"});
  EXPECT_TRUE(kvr::sameFile(listed().at("c.stl"), kvr::FileIdentity::of(data / "c.stl"))) << "put in again";
}

// Only regular files directly in the data folder are listed: nothing else
// is ever swept.
TEST_F(MeshAccount, ListsOnlyRegularFilesDirectlyInTheFolder) {
  fs::create_directories(data / "parts");
  kvr::test::writeFile((data / "parts/deep.stl").string(), "solid d\nendsolid d\n");
  fs::create_symlink(mesh("real.stl"), data / "link.stl");
  meshaccount::recordPutIn(data, {data / "parts/deep.stl", data / "link.stl", data / "gone.stl"});
  EXPECT_FALSE(fs::exists(meshaccount::of(data))) << "nothing to list";
  meshaccount::recordPutIn(data, {data / "parts/deep.stl", data / "real.stl"});
  const auto names = listed();
  EXPECT_EQ(names.size(), 1u);
  EXPECT_EQ(names.count("real.stl"), 1u);
}

// Where the account is not written: the data folder is a link (a folder
// other projects may share), or the account's name holds something that is
// no regular file, which is never opened nor replaced.
struct Refused {
  const char* name;
  std::function<void(const fs::path& data, const fs::path& project)> make;
};

void PrintTo(const Refused& r, std::ostream* out) { *out << r.name; }

const Refused kRefused[] = {
    {"DataFolderIsALink",
     [](const fs::path& data, const fs::path& project) {
       fs::rename(data, project / "library");
       fs::create_directory_symlink(project / "library", data);
     }},
    {"NamedPipeAtTheAccount", [](const fs::path& data, const fs::path&) {
       ASSERT_EQ(::mkfifo(meshaccount::of(data).c_str(), 0600), 0);
     }},
    {"FolderAtTheAccount", [](const fs::path& data, const fs::path&) { fs::create_directory(meshaccount::of(data)); }},
    {"LinkAtTheAccount",
     [](const fs::path& data, const fs::path& project) {
       kvr::test::writeFile((project / "elsewhere.key").string(), "the user's");
       fs::create_symlink(project / "elsewhere.key", meshaccount::of(data));
     }},
};

class NoAccount : public MeshAccount, public ::testing::WithParamInterface<Refused> {};

TEST_P(NoAccount, IsWrittenWhereItCouldSpeakForAnotherProjectsFiles) {
  const fs::path put = mesh("a.stl");
  GetParam().make(data, project.path());
  {
    const kvr::test::Watchdog watchdog(std::string("the account beside ") + GetParam().name);
    meshaccount::recordPutIn(data, {data / "a.stl"});
  }
  EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(meshaccount::of(data))));
  if (fs::exists(project.path() / "elsewhere.key")) {
    EXPECT_EQ(kvr::test::readFile((project.path() / "elsewhere.key").string()), "the user's");
  }
  EXPECT_TRUE(fs::exists(put));
}

INSTANTIATE_TEST_SUITE_P(MeshAccount, NoAccount, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
