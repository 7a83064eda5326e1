// What every change is decided on: the difference between two states, by
// what it makes stale.

#include "interface/document/StateDifference.h"

#include "world/OneBodyWorld_test.h"
#include "world/World.h"
#include "world/elements/CompositeMaterial.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using document::StateDifference;

struct DifferenceCase {
  const char* name;
  std::function<void(World&)> edit;
  StateDifference expected;
};

StateDifference only(bool StateDifference::*flag) {
  StateDifference d;
  d.*flag = true;
  return d;
}

// What the images are computed from, the preview's among them.
StateDifference imaged() {
  StateDifference d = only(&StateDifference::radiographs);
  d.previewImage = true;
  return d;
}

// The preview's angle or mode: its image, and no run's.
StateDifference previewed(bool StateDifference::*flag = &StateDifference::preview) {
  StateDifference d = only(flag);
  d.previewImage = true;
  return d;
}

World withSample() { return world::test::oneBodyWithAHole(); }

class Difference : public ::testing::TestWithParam<DifferenceCase> {};

TEST_P(Difference, SortsWhatDiffersByWhatItMakesStale) {
  const DifferenceCase& c = GetParam();
  const World a = withSample();
  World b = a;
  c.edit(b);
  for (const auto& [x, y] : {std::pair<const World*, const World*>(&a, &b), std::pair<const World*, const World*>(&b, &a)}) {
    const StateDifference d = document::differenceBetween(*x, *y);
    EXPECT_EQ(d.radiographs, c.expected.radiographs);
    EXPECT_EQ(d.scatter, c.expected.scatter);
    EXPECT_EQ(d.reconstruction, c.expected.reconstruction);
    EXPECT_EQ(d.reconstructionGeometry, c.expected.reconstructionGeometry);
    EXPECT_EQ(d.preview, c.expected.preview);
    EXPECT_EQ(d.previewImage, c.expected.previewImage);
    EXPECT_EQ(d.look, c.expected.look);
    EXPECT_EQ(d.viewLook, c.expected.viewLook);
    EXPECT_EQ(d.steering, c.expected.steering);
    EXPECT_EQ(d.renderMode, c.expected.renderMode);
    EXPECT_EQ(d.folders, c.expected.folders);
    const bool inFile = c.expected.staleResults() || c.expected.preview || c.expected.look || c.expected.steering ||
                        c.expected.folders;
    EXPECT_EQ(d.inProjectFile(), inFile);
    EXPECT_EQ(d.none(), !inFile && !c.expected.viewLook && !c.expected.renderMode);
  }
}

// Undo keeps the folders where they are: a change of them alone is saved and
// is no state of the history; with anything else, the state is recorded.
TEST(Difference, AChangeOfTheFoldersAloneIsNoStateOfTheHistory) {
  const World a = withSample();
  World b = a;
  b.projectionsDirectory = "/elsewhere/projections";
  EXPECT_TRUE(document::differenceBetween(a, b).inProjectFile());
  EXPECT_FALSE(document::differenceBetween(a, b).inHistory());
  b.autoPreview = !b.autoPreview;
  EXPECT_TRUE(document::differenceBetween(a, b).inHistory());
  b = a;
  b.renderMode = World::flat;
  EXPECT_TRUE(document::differenceBetween(a, b).inHistory());
}

// The same formula and density under another catalogue entry's name.
void renameMaterial(World& w) {
  ObjectSample& body = w.sampleComponents[0].objectSample;
  auto named = std::make_shared<CompositeMaterial>(*body.material);
  named->friendlyName = "Heavy water look-alike";
  body.material = named;
}

World withWater() {
  World w = world::test::oneBodyWithAHole();
  ObjectSample& body = w.sampleComponents[0].objectSample;
  body.material = std::make_shared<CompositeMaterial>(false);
  body.material->setFormula("H2O");
  body.material->friendlyName = "Water";
  body.density = 1000;
  return w;
}

TEST(Difference, AMaterialEntryOfTheSameFormulaAndDensityIsANaming) {
  const World a = withWater();
  World b = a;
  renameMaterial(b);
  const StateDifference d = document::differenceBetween(a, b);
  EXPECT_FALSE(d.staleResults());
  EXPECT_TRUE(d.look);
  b.sampleComponents[0].objectSample.density = 1100;
  EXPECT_TRUE(document::differenceBetween(a, b).radiographs);
}

const DifferenceCase kCases[] = {
    {"Nothing", [](World&) {}, {}},
    {"Colour", [](World& w) { w.sampleComponents[0].objectSample.color.r = 0.7f; }, only(&StateDifference::look)},
    {"Opacity", [](World& w) { w.sampleComponents[0].objectSample.color.a = 0.2f; }, only(&StateDifference::look)},
    // The 3-D view's alone: the project file holds neither.
    {"DisplayMode", [](World& w) { w.sampleComponents[0].objectSample.displayMode = 1; },
     only(&StateDifference::viewLook)},
    {"Visibility", [](World& w) { w.sampleComponents[0].sampleSubComponents[0].objectSample.visible = false; },
     only(&StateDifference::viewLook)},
    {"ComponentName", [](World& w) { w.sampleComponents[0].name = "ball"; }, only(&StateDifference::look)},
    {"SubComponentName", [](World& w) { w.sampleComponents[0].sampleSubComponents[0].name = "void"; },
     only(&StateDifference::look)},
    {"Density", [](World& w) { w.sampleComponents[0].objectSample.density = 2000; },
     imaged()},
    {"SubComponentPose", [](World& w) { w.sampleComponents[0].sampleSubComponents[0].objectSample.translation.x = 1; },
     imaged()},
    {"ComponentAdded", [](World& w) { w.sampleComponents.push_back(SampleComponent{}); },
     imaged()},
    {"Voltage", [](World& w) { w.source.voltage += 1000; }, imaged()},
    {"Filter", [](World& w) { w.filters.push_back(Filter{}); }, imaged()},
    {"Scintillator", [](World& w) { w.detector.thickness *= 2; }, imaged()},
    {"DetectorName", [](World& w) { w.detector.name = "Bench assembly"; }, only(&StateDifference::look)},
    {"CameraName", [](World& w) { w.detector.screen.name = "Bench camera"; }, only(&StateDifference::look)},
    {"LensName", [](World& w) { w.detector.lens.name = "Bench lens"; }, only(&StateDifference::look)},
    {"ScintillatorName", [](World& w) { w.detector.scintillator.name = "Bench LuAG"; },
     only(&StateDifference::look)},
    {"CameraPixel", [](World& w) { w.detector.screen.pixelSize_X *= 2; }, imaged()},
    // A full run's count of images and its first angle: no preview sees them.
    {"Projections", [](World& w) { w.n += 1; }, only(&StateDifference::radiographs)},
    {"References", [](World& w) { w.Nrefs += 1; }, only(&StateDifference::radiographs)},
    {"Darks", [](World& w) { w.Ndarks += 1; }, only(&StateDifference::radiographs)},
    {"StartingAngle", [](World& w) { w.startingAngle += 10; }, only(&StateDifference::radiographs)},
    {"NoiseSwitch", [](World& w) { w.disableNoise = !w.disableNoise; }, imaged()},
    {"ScatterSwitch", [](World& w) { w.scatterSimulationEnabled = !w.scatterSimulationEnabled; },
     only(&StateDifference::scatter)},
    {"Photons", [](World& w) { w.Nparticles *= 2; }, only(&StateDifference::scatter)},
    {"Seed", [](World& w) { w.seed += 1; }, only(&StateDifference::scatter)},
    {"Subsampling", [](World& w) { w.angularSubsampling += 1; }, only(&StateDifference::scatter)},
    {"DrawnPhotons", [](World& w) { w.NdrawnPhotons += 1; }, only(&StateDifference::steering)},
    {"AutoPreview", [](World& w) { w.autoPreview = !w.autoPreview; }, only(&StateDifference::steering)},
    // How a value is entered: the images use the aperture and the current.
    {"ApertureAsFnumber", [](World& w) { w.detector.lens.Fnumber = w.detector.lens.getFnumber(); },
     only(&StateDifference::look)},
    {"TubeHeldAtItsPower", [](World& w) { w.source.holdPower(true); }, only(&StateDifference::look)},
    {"Paganin", [](World& w) { w.doPaganin = !w.doPaganin; }, only(&StateDifference::reconstruction)},
    {"RotationAxis", [](World& w) { w.rotationAxis += 1; }, only(&StateDifference::reconstructionGeometry)},
    {"VoxelSize", [](World& w) { w.voxelSize_x *= 2; }, only(&StateDifference::reconstructionGeometry)},
    {"PreviewAngle", [](World& w) { w.previewAngle += 10; }, previewed()},
    // A full run renders its series whatever image the preview shows; the
    // project file does not hold which one.
    {"RenderMode", [](World& w) { w.renderMode = World::phaseShift; }, previewed(&StateDifference::renderMode)},
    {"AngleAndRenderMode",
     [](World& w) {
       w.previewAngle += 10;
       w.renderMode = World::flat;
     },
     [] {
       StateDifference d = previewed();
       d.renderMode = true;
       return d;
     }()},
    // Saved with the project; undo keeps them.
    {"ProjectionsFolder", [](World& w) { w.projectionsDirectory = "/elsewhere/projections"; },
     only(&StateDifference::folders)},
    {"ReconstructionsFolder", [](World& w) { w.reconstructionDirectory = "/elsewhere/volumes"; },
     only(&StateDifference::folders)},
};

INSTANTIATE_TEST_SUITE_P(Edits, Difference, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DifferenceCase>& info) { return info.param.name; });

}  // namespace
