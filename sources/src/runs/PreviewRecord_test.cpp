// A stored preview is shown as the set-up's while it was made from the same
// physics and the same mesh files, read where the program reads them.

#include "runs/PreviewRecord.h"

#include "common/image/AtomicFile.h"
#include "common/mesh/Mesh.h"
#include "common/testsupport/MessageOf.h"
#include "runs/NewSeries.h"
#include "runs/RenderRun.h"
#include "runs/RunPlan.h"
#include "runs/RunsTestSupport_test.h"
#include "runs/ScatterRun.h"
#include "common/mesh/StlTestFiles_test.h"
#include "common/testsupport/ReadOnlyPath.h"
#include "renderer/RenderNames.h"
#include "world/PreviewFolder.h"
#include "common/testsupport/TempDir.h"
#include "world/SetUpLooks.h"
#include "world/World.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

struct PreviewCase {
  const char* name;
  std::function<void(World&, const fs::path& project)> change;
  bool current;
  bool aFileChanged = false;  // a mesh file, not the set-up
};

class PreviewRecordTest : public ::testing::TestWithParam<PreviewCase> {
protected:
  void SetUp() override {
    fs::create_directories(project.path() / "data");
    kvr::test::writeFile(mesh().string(), kvr::test::binaryStl(kvr::test::twoFacets()));
    world.setPaths(project.file("resources"), project.path().string());
    SampleComponent part;
    part.name = "part";
    part.objectSample.addMesh("part.stl", std::make_shared<Mesh>());
    world.sampleComponents.push_back(part);
    // The working folder is not where the mesh is: its name alone finds nothing.
    before_ = fs::current_path();
    fs::current_path(elsewhere_.path());
    const std::string image = runs::previewImagePath(world);
    kvr::test::writeFile(image, "preview");
    runs::recordPreview(image, runs::previewSources(world));
  }
  // The next tests of the program work where they started.
  void TearDown() override { fs::current_path(before_); }
  fs::path mesh() const { return project.path() / "data" / "part.stl"; }

  kvr::test::TempDir project;
  World world;

private:
  kvr::test::TempDir elsewhere_;
  fs::path before_;
};

// The window decides by the difference of two states whether the preview
// changes, as the record does by what the preview was made from: the two
// agree on every change of the set-up.
TEST_P(PreviewRecordTest, IsCurrentWhileItsPhysicsAndMeshesAre) {
  const setup::PartPhysics before = setup::physicsByPart(world);
  GetParam().change(world, project.path());
  const kvr::RecordCheck check = runs::previewCheck(world);
  EXPECT_EQ(check.current, GetParam().current) << check.reason;
  if (!GetParam().aFileChanged)
    EXPECT_EQ(setup::previewDiffers(before, setup::physicsByPart(world)), !GetParam().current);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PreviewRecordTest,
    ::testing::Values(
        PreviewCase{"Nothing", [](World&, const fs::path&) {}, true},
        PreviewCase{"ComponentRenamed", [](World& w, const fs::path&) { w.sampleComponents[0].name = "ball"; }, true},
        PreviewCase{"Recoloured",
                    [](World& w, const fs::path&) { w.sampleComponents[0].objectSample.color = glm::vec4(1.0f); }, true},
        PreviewCase{"ReconstructionSetting", [](World& w, const fs::path&) { w.doPaganin = !w.doPaganin; }, true},
        PreviewCase{"Density", [](World& w, const fs::path&) { w.sampleComponents[0].objectSample.density = 2000; },
                    false},
        PreviewCase{"Voltage", [](World& w, const fs::path&) { w.source.voltage += 1000; }, false},
        PreviewCase{"PreviewAngle", [](World& w, const fs::path&) { w.previewAngle += 10; }, false},
        // One image at the preview angle: how many a full run takes, and
        // where it starts, change nothing of it.
        PreviewCase{"ProjectionCount", [](World& w, const fs::path&) { w.n += 100; }, true},
        PreviewCase{"ReferenceCount", [](World& w, const fs::path&) { w.Nrefs += 1; }, true},
        PreviewCase{"DarkCount", [](World& w, const fs::path&) { w.Ndarks += 1; }, true},
        PreviewCase{"StartingAngle", [](World& w, const fs::path&) { w.startingAngle += 10; }, true},
        // Another shape saved under the mesh's own name.
        PreviewCase{"MeshReplacedUnderItsName",
                    [](World&, const fs::path& project) {
                      kvr::test::writeFile((project / "data" / "part.stl").string(),
                                           kvr::test::binaryStl({kvr::test::Facet{glm::vec3(0), glm::vec3(5, 0, 0),
                                                                                  glm::vec3(0, 5, 0)}}));
                    },
                    false, true}),
    [](const ::testing::TestParamInfo<PreviewCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A small project whose previews are computed as the desktop program
// computes them, on the plan of their names: the analytical one (with two
// band images when asked) and the Monte Carlo one (four images), each with
// its records.
class PreviewRun : public ::testing::Test {
protected:
  void SetUp() override {
    world = runs::test::projectWorld(8, true, project);
    world.sampleComponents.push_back(runs::test::sphereOf("H2O", 1000.0, 3.0f, 16, 32));
    world.Nparticles = 2000;
    // A writer of a preview asked for a name its plan does not list fails.
    runs::namesOffThePlanFail(true);
  }
  void TearDown() override {
    kvr::onCommitting({});
    runs::namesOffThePlanFail(false);
  }

  void preview(bool monteCarlo) {
    RunControl control;
    if (monteCarlo) {
      runs::ScatterRun(world, runs::ScatterRequest::preview, control).run();
      return;
    }
    World job = runs::previewJob(world);
    const auto record = [&job](const std::vector<std::string>& bands) {
      runs::recordPreview(runs::previewImagePath(job), runs::previewSources(job), bands);
    };
    runs::RenderRun(job, control).preview(previewPrefix(world.projectDirectory), record);
  }
  // The names of the previews' kind in the project folder.
  std::set<std::string> previewFiles() const {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(project.path()))
      if (entry.path().filename().string().rfind("preview_", 0) == 0) names.insert(entry.path().filename().string());
    return names;
  }
  bool current(World::RenderMode mode) const {
    World shown = world;
    shown.renderMode = mode;
    return runs::previewCheck(shown).current;
  }

  kvr::test::TempDir project;
  World world;
};

// An earlier preview's image, band images and records are the program's
// own: the next preview replaces them, and what it leaves is its set-up's.
TEST_F(PreviewRun, ReplacesTheFilesOfTheEarlierPreviewItsRecordsVouchFor) {
  world.saveImageComponentsSeparately = true;
  world.components = 2;
  for (const bool monteCarlo : {false, true}) {
    SCOPED_TRACE(monteCarlo ? "Monte Carlo" : "analytical");
    preview(monteCarlo);
    world.sampleComponents[0].objectSample.density = 1100.0;
    preview(monteCarlo);
    for (const World::RenderMode mode :
         monteCarlo ? runs::monteCarloPreviewModes() : std::vector<World::RenderMode>{World::proj})
      EXPECT_TRUE(current(mode)) << World::getStrFromRender(mode);
    world.sampleComponents[0].objectSample.density = 1000.0;
  }
  // The band image (of the one band with photons) is among the files the record vouches for.
  ASSERT_TRUE(previewFiles().count("preview_proj_0000_component_000.tif"));
  EXPECT_NE(kvr::test::readFile(project.file("preview_proj_0000.tif.key")).find("preview_proj_0000_component_000.tif"),
            std::string::npos);
}

// A link at a preview's name (to a file of the user's elsewhere) is
// replaced by the preview's own file: nothing is written where it leads.
TEST_F(PreviewRun, ALinkAtAPreviewsNameIsReplacedAndWhereItLeadsKeepsItsBytes) {
  kvr::test::TempDir outside;
  kvr::test::writeFile(outside.file("precious"), "keep");
  for (const auto& [monteCarlo, name] : {std::pair{false, "preview_proj_0000.tif"},
                                         std::pair{true, "preview_MCS_scatter_0000.tif.key"}}) {
    SCOPED_TRACE(name);
    fs::create_symlink(outside.file("precious"), project.file(name));
    EXPECT_EQ(kvr::test::messageOf([&] { preview(monteCarlo); }), "<no exception>");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(project.file(name))));
    EXPECT_EQ(kvr::test::readFile(outside.file("precious")), "keep");
  }
}

// A read-only project's previews go to the cache folder that stands in for
// it, on the same plan: a file of the user's there is refused and kept.
TEST_F(PreviewRun, AUsersFileInTheCacheFolderOfAReadOnlyProjectIsKept) {
  const kvr::test::ReadOnlyPath readOnly(project.path().string());
  if (!readOnly.held()) GTEST_SKIP() << "this file system makes no folder read-only for this user";
  const std::optional<std::string> cache = previewFolder(world.projectDirectory);
  ASSERT_TRUE(cache);
  ASSERT_NE(*cache, world.projectDirectory);
  for (const auto& [monteCarlo, name] :
       {std::pair{false, "preview_proj_0000.tif"}, std::pair{true, "preview_MCS_scatter_filtered_0000.tif"}}) {
    SCOPED_TRACE(name);
    const std::string users = *cache + "/" + name;
    kvr::test::writeFile(users, "the user's own file");
    const std::string said = kvr::test::messageOf([&] { preview(monteCarlo); });
    EXPECT_NE(said.find(std::string("(") + name + ")"), std::string::npos) << said;
    EXPECT_EQ(kvr::test::readFile(users), "the user's own file");
    fs::remove(users);
  }
  fs::remove_all(*cache);
}

// A file of the user's at any name a preview writes, there before it or put
// there in the instant before the preview's commit of that name (free, or
// holding the earlier preview's file): the preview fails naming it, before
// anything is written when it was there before, and the file keeps every
// byte. What the failed preview wrote goes with it, so the next preview,
// the user's file moved away, is computed.
struct UsersPreviewFileCase {
  const char* name;
  const char* file;
  bool monteCarlo = false;
  bool duringRun = false;       // put there at the preview's commit of that name
  bool earlierPreview = false;  // a whole preview stands in the folder before
};

void PrintTo(const UsersPreviewFileCase& c, std::ostream* os) { *os << c.name; }

class UsersFileAtAPreviewsName : public PreviewRun, public ::testing::WithParamInterface<UsersPreviewFileCase> {};

TEST_P(UsersFileAtAPreviewsName, FailsThePreviewAndIsKept) {
  const UsersPreviewFileCase& c = GetParam();
  world.saveImageComponentsSeparately = true;
  world.components = 2;
  if (c.earlierPreview) preview(c.monteCarlo);
  const std::string users = project.file(c.file), content = "the user's own file";
  bool planted = false;
  if (c.duringRun) {
    kvr::onCommitting([&](const fs::path& temporary) {
      if (planted || kvr::temporaryFileTarget(temporary.filename().string()) != c.file) return;
      planted = true;
      kvr::test::writeFile(users + ".mine", content);
      fs::rename(users + ".mine", users);
    });
  } else {
    kvr::test::writeFile(users, content);
  }
  const std::set<std::string> before = previewFiles();
  const std::string said = kvr::test::messageOf([&] { preview(c.monteCarlo); });
  kvr::onCommitting({});
  EXPECT_EQ(planted, c.duringRun);
  EXPECT_NE(said.find(c.file), std::string::npos) << said;
  EXPECT_EQ(kvr::test::readFile(users), content);
  if (!c.duringRun) {
    EXPECT_NE(said.find("The preview is not computed"), std::string::npos) << said;
    EXPECT_EQ(previewFiles(), before) << "written before the refusal";
  }

  fs::remove(users);
  EXPECT_EQ(kvr::test::messageOf([&] { preview(c.monteCarlo); }), "<no exception>");
}

INSTANTIATE_TEST_SUITE_P(
    Table, UsersFileAtAPreviewsName,
    ::testing::Values(
        UsersPreviewFileCase{"Image", "preview_proj_0000.tif"},
        UsersPreviewFileCase{"BandImage", "preview_proj_0000_component_001.tif"},
        UsersPreviewFileCase{"Record", "preview_proj_0000.tif.key"},
        UsersPreviewFileCase{"ImageChangedSinceItsPreview", "preview_proj_0000.tif", false, false, true},
        UsersPreviewFileCase{"MonteCarloDirect", "preview_MCS_direct_0000.tif", true},
        UsersPreviewFileCase{"MonteCarloScatter", "preview_MCS_scatter_0000.tif", true},
        UsersPreviewFileCase{"MonteCarloScatterFiltered", "preview_MCS_scatter_filtered_0000.tif", true},
        UsersPreviewFileCase{"MonteCarloTotal", "preview_MCS_total_0000.tif", true},
        UsersPreviewFileCase{"MonteCarloRecord", "preview_MCS_scatter_0000.tif.key", true},
        UsersPreviewFileCase{"ImageDuringThePreview", "preview_proj_0000.tif", false, true},
        UsersPreviewFileCase{"BandImageDuringThePreview", "preview_proj_0000_component_000.tif", false, true},
        UsersPreviewFileCase{"RecordDuringThePreview", "preview_proj_0000.tif.key", false, true},
        UsersPreviewFileCase{"ReplacedImageDuringThePreview", "preview_proj_0000.tif", false, true, true},
        UsersPreviewFileCase{"ReplacedRecordDuringThePreview", "preview_proj_0000.tif.key", false, true, true},
        UsersPreviewFileCase{"MonteCarloDirectDuringThePreview", "preview_MCS_direct_0000.tif", true, true},
        UsersPreviewFileCase{"MonteCarloScatterDuringThePreview", "preview_MCS_scatter_0000.tif", true, true},
        UsersPreviewFileCase{"MonteCarloScatterFilteredDuringThePreview", "preview_MCS_scatter_filtered_0000.tif",
                             true, true},
        UsersPreviewFileCase{"MonteCarloTotalDuringThePreview", "preview_MCS_total_0000.tif", true, true},
        UsersPreviewFileCase{"MonteCarloRecordDuringThePreview", "preview_MCS_total_0000.tif.key", true, true},
        UsersPreviewFileCase{"MonteCarloReplacedImageDuringThePreview", "preview_MCS_total_0000.tif", true, true,
                             true},
        UsersPreviewFileCase{"MonteCarloReplacedRecordDuringThePreview", "preview_MCS_direct_0000.tif.key", true,
                             true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
