// A stored preview is shown as the set-up's while it was made from the same
// physics and the same mesh files, read where the program reads them.

#include "runs/PreviewRecord.h"

#include "common/mesh/Mesh.h"
#include "common/mesh/StlTestFiles_test.h"
#include "common/testsupport/TempDir.h"
#include "world/SetUpLooks.h"
#include "world/World.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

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
