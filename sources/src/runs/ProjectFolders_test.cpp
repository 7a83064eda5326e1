// The project's folders as every rule about its files sees them: a link the
// user put at one is followed to its folder, one that leads nowhere is
// refused, naming it.

#include "runs/ProjectFolders.h"

#include "common/image/MadeFrom.h"
#include "common/testsupport/TempDir.h"
#include "world/ResultFiles.h"
#include "world/World.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

namespace fs = boost::filesystem;

// One state of the "projections" entry on disk and what resolveFolder must make of it. The test
// picks its branch by `refusal` alone, so the empty string a refused row's `plant` returns is
// never compared.
struct FolderCase {
  const char* name;
  // Makes what stands at "<dir>/projections"; returns the folder it leads to ("" when refused).
  std::function<std::string(const kvr::test::TempDir&)> plant;
  // Words of the refusal, after the folder's name; empty when it is taken.
  const char* refusal;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failures instead
// of its raw bytes.
void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

class ProjectFolderCases : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ProjectFolderCases, LeadToTheFolderOrAreRefusedByName) {
  const FolderCase& c = GetParam();
  kvr::test::TempDir dir;
  const std::string named = dir.file("projections");
  const std::string leadsTo = c.plant(dir);
  if (*c.refusal == '\0') {
    // The "/./" and the trailing slash must vanish: the result is compared with the plain name, as
    // records hold it.
    const runs::ProjectFolder folder = runs::resolveFolder(dir.path().string() + "/./projections/");
    EXPECT_EQ(folder.path, named);
    EXPECT_EQ(folder.leadsTo, leadsTo);
    EXPECT_TRUE(folder.holds(named + "/proj_0000.tif"));
    EXPECT_TRUE(folder.holds(leadsTo + "/proj_0000.tif")) << "a record may name its files by the other name";
    // Only direct children belong to the folder, so a subfolder's file is refused even under the
    // right name.
    EXPECT_FALSE(folder.holds(named + "/sub/proj_0000.tif"));
    return;
  }
  try {
    runs::resolveFolder(named);
    // Reached only when nothing was thrown. ADD_FAILURE records the failure without throwing, so
    // the handler below does not run as well.
    ADD_FAILURE() << "taken";
  } catch (const std::runtime_error& e) {
    const std::string text = e.what();
    // The message has to carry both the folder's name and the reason, or the user could not tell
    // which link to mend.
    EXPECT_NE(text.find(named), std::string::npos) << text;
    EXPECT_NE(text.find(c.refusal), std::string::npos) << text;
  }
}

const FolderCase kFolderCases[] = {
    {"ARealFolder",
     [](const kvr::test::TempDir& d) {
       fs::create_directory(d.file("projections"));
       return d.file("projections");
     },
     ""},
    // Nothing there yet: the run makes it.
    {"NoFolderYet", [](const kvr::test::TempDir& d) { return d.file("projections"); }, ""},
    {"ALinkToAFolderOnAnotherDisk",
     [](const kvr::test::TempDir& d) {
       fs::create_directories(d.file("disk/images"));
       // An absolute link: `path` stays the link's name while `leadsTo` becomes disk/images.
       fs::create_directory_symlink(d.file("disk/images"), d.file("projections"));
       return d.file("disk/images");
     },
     ""},
    {"ARelativeLinkThroughAnotherLink",
     [](const kvr::test::TempDir& d) {
       fs::create_directories(d.file("disk/images"));
       fs::create_directory_symlink(d.file("disk"), d.file("mount"));
       // The link's text is read from the folder it stands in, and "mount" is itself a link to
       // "disk". Both hops must be resolved to arrive at disk/images.
       fs::create_symlink("mount/images", d.file("projections"));
       return d.file("disk/images");
     },
     ""},
    {"ADanglingLink",
     [](const kvr::test::TempDir& d) {
       // The target is never created, so a link stands there but following it finds nothing.
       fs::create_symlink(d.file("unplugged/images"), d.file("projections"));
       return std::string();
     },
     "which does not exist"},
    {"ALinkToItself",
     [](const kvr::test::TempDir& d) {
       // The text names the link itself, so following it never ends and the system reports ELOOP.
       fs::create_symlink("projections", d.file("projections"));
       return std::string();
     },
     "leads back to itself"},
    {"ALoopOfTwoLinks",
     [](const kvr::test::TempDir& d) {
       // A link may be made before its target exists, so the two can be planted one after the
       // other to close the loop.
       fs::create_symlink("other", d.file("projections"));
       fs::create_symlink("projections", d.file("other"));
       return std::string();
     },
     "leads back to itself"},
    {"ALinkToAFile",
     [](const kvr::test::TempDir& d) {
       // The target exists but is a regular file, which gets past the loop and existence checks to
       // the last message of brokenLink.
       kvr::test::writeFile(d.file("notes.txt"), "the user's");
       fs::create_symlink(d.file("notes.txt"), d.file("projections"));
       return std::string();
     },
     "which is not a folder"},
};

// The row names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Folders, ProjectFolderCases, ::testing::ValuesIn(kFolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty name returns before any path is normalised, leaving both names empty; exists and holds
// then answer false without looking at the disk.
TEST(ProjectFolders, NoFolderNamedIsNoFolder) {
  const runs::ProjectFolder none = runs::resolveFolder("");
  EXPECT_TRUE(none.path.empty());
  EXPECT_FALSE(none.exists());
  EXPECT_FALSE(none.holds("/proj_0000.tif"));
}

// One mapping of a kind of result to its folder: the resolved folders are
// where resultFolder names them, previews included.
TEST(ProjectFolders, AreWhereResultFolderMapsEachKind) {
  kvr::test::TempDir dir;
  World world;
  world.setPaths("/nowhere/resources", dir.file("project"));
  world.projectionsDirectory = dir.file("project/projections");
  // Lies outside the project folder, so a mapping that put everything below the project would fail
  // here.
  world.reconstructionDirectory = dir.file("elsewhere/volumes");
  // Only the project folder is made by the test; the result folders may be missing, which
  // resolveFolder accepts.
  fs::create_directories(world.projectDirectory);
  const runs::ProjectFolders folders = runs::ProjectFolders::of(world);
  for (const ResultKind kind : {ResultKind::Projections, ResultKind::Scatter, ResultKind::Reconstructions,
                                ResultKind::Temporary, ResultKind::Preview}) {
    const std::string mapped = resultFolder(world, kind);
    // Stops the test at an empty mapping, since an empty name stands for no folder and the
    // comparison below would prove nothing.
    ASSERT_FALSE(mapped.empty()) << int(kind);
    EXPECT_EQ(folders.of(kind).path, kvr::normalPath(mapped)) << int(kind);
  }
  EXPECT_EQ(folders.previews.path, world.projectDirectory);
}

}  // namespace
