// The digests that records keep of a set-up: a look, a folder or a machine
// setting changes none; physics changes the digest of the results it feeds.

#include "world/SetUpLooks.h"

#include "world/OneBodyWorld_test.h"
#include "world/World.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct DigestCase {
  const char* name;
  std::function<void(World&)> edit;
  bool series;  // whether the full run's images are computed from it
  bool setUp;   // whether any result is
};

World withSample() {
  World w = world::test::oneBodyWithAHole();
  w.setPaths("/nowhere/resources", "/projects/a");
  return w;
}

class Digests : public ::testing::TestWithParam<DigestCase> {};

TEST_P(Digests, FollowPhysicsAlone) {
  const DigestCase& c = GetParam();
  const World a = withSample();
  World b = a;
  c.edit(b);
  EXPECT_EQ(setup::seriesDigest(a) != setup::seriesDigest(b), c.series);
  EXPECT_EQ(setup::setUpDigest(a) != setup::setUpDigest(b), c.setUp);
}

const DigestCase kCases[] = {
    {"Nothing", [](World&) {}, false, false},
    {"ComponentName", [](World& w) { w.sampleComponents[0].name = "ball"; }, false, false},
    {"SubComponentName", [](World& w) { w.sampleComponents[0].sampleSubComponents[0].name = "void"; }, false, false},
    {"Colour", [](World& w) { w.sampleComponents[0].objectSample.color.g = 0.3f; }, false, false},
    {"Opacity", [](World& w) { w.sampleComponents[0].sampleSubComponents[0].objectSample.color.a = 0.1f; }, false,
     false},
    {"DisplayMode", [](World& w) { w.sampleComponents[0].objectSample.displayMode = 2; }, false, false},
    {"Hidden", [](World& w) { w.sampleComponents[0].objectSample.visible = false; }, false, false},
    {"UnlinkedFromItsComponent", [](World& w) { w.sampleComponents[0].sampleSubComponents[0].bin2parent = false; },
     false, false},
    {"DetectorNames",
     [](World& w) {
       w.detector.name = "Bench";
       w.detector.screen.name = "Camera B";
       w.detector.lens.name = "x10";
       w.detector.scintillator.name = "LuAG";
     },
     false, false},
    {"ProjectMoved", [](World& w) { w.setPaths("/elsewhere/resources", "/projects/b"); }, false, false},
    {"Threads", [](World& w) { w.Ncpu = 3; }, false, false},
    {"AutoPreview", [](World& w) { w.autoPreview = !w.autoPreview; }, false, false},
    {"ApertureAsFnumber", [](World& w) { w.detector.lens.Fnumber = w.detector.lens.getFnumber(); }, false, false},
    {"TubeHeldAtItsPower", [](World& w) { w.source.holdPower(true); }, false, false},
    {"Aperture", [](World& w) { w.detector.lens.setNumericalAperture(0.2); }, true, true},
    {"TubeCurrent", [](World& w) { w.source.multiplier *= 2; }, true, true},
    {"Voltage", [](World& w) { w.source.voltage += 1000; }, true, true},
    {"Density", [](World& w) { w.sampleComponents[0].objectSample.density = 2000; }, true, true},
    {"HolePose", [](World& w) { w.sampleComponents[0].sampleSubComponents[0].objectSample.translation.x = 1e-3; },
     true, true},
    // A body is placed in single precision: a pose that differs below it places it alike.
    {"ScaleReadBackInSinglePrecision",
     [](World& w) { w.sampleComponents[0].objectSample.scale *= 1.0 + 1e-9; }, false, false},
    {"AWholeTurn", [](World& w) { w.sampleComponents[0].objectSample.rotation.y += 6.283185307179586; }, false, false},
    {"AWholeTurnBack",
     [](World& w) { w.sampleComponents[0].sampleSubComponents[0].objectSample.rotation.z -= 2 * 6.283185307179586; },
     false, false},
    {"AThousandthOfADegree", [](World& w) { w.sampleComponents[0].objectSample.rotation.y += 1.7e-5; }, true, true},
    {"AMicrometre", [](World& w) { w.sampleComponents[0].objectSample.translation.z += 1e-6; }, true, true},
    {"Projections", [](World& w) { w.n += 1; }, true, true},
    {"References", [](World& w) { w.Nrefs += 1; }, true, true},
    {"Camera", [](World& w) { w.detector.screen.pixelSize_X *= 2; }, true, true},
    {"Seed", [](World& w) { w.seed += 1; }, false, true},
    {"Subsampling", [](World& w) { w.angularSubsampling += 1; }, false, true},
    {"RampFilter", [](World& w) { w.doRampFilter = !w.doRampFilter; }, false, true},
    {"VoxelSize", [](World& w) { w.voxelSize_x *= 2; }, false, true},
    {"PreviewAngle", [](World& w) { w.previewAngle += 10; }, false, true},
    {"RenderMode", [](World& w) { w.renderMode = World::attenuation; }, false, true},
};

INSTANTIATE_TEST_SUITE_P(Edits, Digests, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DigestCase>& info) { return info.param.name; });

TEST(Looks, AreWhatWithoutLooksClears) {
  World a = withSample();
  a.sampleComponents[0].name = "ball";
  a.sampleComponents[0].objectSample.color = glm::vec4(0.2f, 0.4f, 0.6f, 0.8f);
  a.detector.lens.name = "x10";
  a.sampleComponents[0].sampleSubComponents[0].bin2parent = false;
  EXPECT_NE(setup::looksOf(a), setup::looksOf(withSample()));
  EXPECT_EQ(setup::looksOf(setup::withoutLooks(a)), setup::looksOf(setup::withoutLooks(withSample())));
}

// A set-up whose detector MTF is a table of `samples` samples, each table a
// set-up of its own (`seed`).
World withTable(std::size_t samples, int seed) {
  World w;
  w.detector.mtf.model = MTF::Curve;
  w.detector.mtf.Fs = 1e-6;
  w.detector.mtf.data.resize(samples);
  for (std::size_t k = 0; k < samples; ++k) w.detector.mtf.data[k] = std::exp(-3e-6f * float(k + seed));
  return w;
}

// The least of three timings of the series digest, each of another set-up.
double digestSeconds(std::size_t samples) {
  double least = std::numeric_limits<double>::infinity();
  for (int round = 0; round < 3; ++round) {
    const World w = withTable(samples, round + 1);
    const auto start = std::chrono::steady_clock::now();
    setup::seriesDigest(w);
    least = std::min(least, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return least;
}

// A set-up's digest costs in proportion to the set-up: a table ten times
// longer takes about ten times as long, where Qt's own binary form, which
// moves the whole table of offsets at each value, took a hundred times.
TEST(DigestCost, GrowsInProportionToTheTable) {
  const double ratio = digestSeconds(1000000) / digestSeconds(100000);
  EXPECT_LT(ratio, 30.0) << "1,000,000 samples took " << ratio << " times as long as 100,000";
}

// The digests kept with a state are those the records of its results are
// written with, one by one, whatever the edit (poses that placing rounds
// among them: the series digest as written is then another).
TEST(KeptDigests, AreThoseTheRecordsAreWrittenWith) {
  std::vector<std::pair<std::string, World>> worlds;
  for (const DigestCase& c : kCases) {
    World w = withSample();
    c.edit(w);
    worlds.emplace_back(c.name, w);
  }
  World matrices = withSample();
  matrices.projectionMatrices.assign(3, glm::dmat4(2.0));
  matrices.transformationMatrices.assign(3, glm::dmat4(1.0));
  worlds.emplace_back("its own matrices", matrices);
  worlds.emplace_back("a table", withTable(1000, 3));
  World placedAsWritten;
  placedAsWritten.sampleComponents.emplace_back();
  worlds.emplace_back("a body that placing leaves where it is", placedAsWritten);
  for (const auto& [name, w] : worlds) {
    SCOPED_TRACE(name);
    const setup::SetUpDigests kept = setup::digestsOf(w);
    EXPECT_EQ(kept.series, setup::seriesDigest(w));
    EXPECT_EQ(kept.seriesAsWritten, setup::seriesDigestOfPosesAsWritten(w));
    EXPECT_EQ(kept.beam, setup::beamDigest(w));
    EXPECT_EQ(kept.matrices, setup::matricesDigest(w));
    EXPECT_EQ(kept.geometry, setup::geometryDigest(w));
    EXPECT_EQ(kept.reconstruction, setup::reconstructionDigest(w));
  }
  World rounded = withSample();
  rounded.sampleComponents[0].objectSample.translation.x = 0.002;
  EXPECT_NE(setup::digestsOf(rounded).seriesAsWritten, setup::digestsOf(rounded).series)
      << "a pose placing rounds digests otherwise as written";
}

// The reconstruction's digest and settings are of a few scalar values,
// taken without building the set-up: the same as those of its whole physics,
// whatever the looks and the rest of the set-up.
TEST(ReconstructionDigest, IsThatOfTheWholePhysicsWithoutBuildingIt) {
  const std::pair<const char*, std::function<void(World&)>> edits[] = {
      {"as it is", [](World&) {}},
      {"looks and names", [](World& w) {
         w.sampleComponents[0].name = "ball";
         w.detector.name = "Bench";
         w.detector.lens.Fnumber = 2.8;
       }},
      {"reconstruction settings", [](World& w) {
         w.doPaganin = true;
         w.deltaOverBeta = 300;
         w.voxelSize_z = 3e-6f;
         w.volumePos_x = 2.0f;
       }},
      {"a table", [](World& w) { w.detector.mtf = withTable(5000, 9).detector.mtf; }},
  };
  int digests = 0;
  const setup::DigestHook before = setup::setDigestHook([&digests] { ++digests; });
  for (const auto& [name, edit] : edits) {
    SCOPED_TRACE(name);
    World w = withSample();
    edit(w);
    const int taken = digests;
    const std::string digest = setup::reconstructionDigest(w);
    const std::string settings = setup::reconstructionSettings(w);
    EXPECT_EQ(digests, taken) << "the set-up was digested for them";
    EXPECT_EQ(digest, setup::digestOf(w, {setup::Part::Reconstruction, setup::Part::ReconstructionGeometry}));
    QJsonObject whole = setup::physicsOf(w, setup::Part::Reconstruction);
    const QJsonObject geometry = setup::physicsOf(w, setup::Part::ReconstructionGeometry);
    for (auto it = geometry.begin(); it != geometry.end(); ++it) whole[it.key()] = *it;
    EXPECT_EQ(settings, QJsonDocument(whole).toJson(QJsonDocument::Compact).toStdString());
  }
  setup::setDigestHook(before);
}

// The hook is told of every digest of a set-up on the thread that takes it.
TEST(DigestHook, IsToldOnTheThreadThatTakesTheDigest) {
  std::vector<std::thread::id> threads;
  std::mutex mutex;
  const setup::DigestHook before = setup::setDigestHook([&] {
    const std::lock_guard<std::mutex> lock(mutex);
    threads.push_back(std::this_thread::get_id());
  });
  const World w = withSample();
  std::thread::id elsewhere;
  std::thread([&] {
    elsewhere = std::this_thread::get_id();
    setup::digestsOf(w);
  }).join();
  setup::seriesDigest(w);
  setup::setDigestHook(before);
  ASSERT_EQ(threads.size(), 2u);
  EXPECT_EQ(threads[0], elsewhere);
  EXPECT_EQ(threads[1], std::this_thread::get_id());
}

}  // namespace

// The physics of a World whose scalar values changed, taken again for those
// alone, is the physics taken whole.
TEST(Physics, RetakenForScalarsIsTakenWhole) {
  struct Case {
    const char* name;
    std::function<void(World&)> edit;
  };
  const Case cases[] = {
      {"the geometry its radiographs derive",
       [](World& w) {
         w.autoGeomConfig = true;
         w.d0 *= 1.5;
         w.updateAutoGeomConfig();
       }},
      {"the automatic scatter blur",
       [](World& w) {
         w.autoScatterBlur = true;
         w.d1 *= 2.0;
         w.scatterBlur = w.automaticScatterBlur();
       }},
      {"the volume placed by hand",
       [](World& w) {
         w.autoGeomConfig = false;
         w.rotationAxis = 3.5f;
         w.volumePos_z = -2.0f;
       }},
      {"the preview's image and the scatter's subsampling",
       [](World& w) {
         w.renderMode = World::RenderMode(int(w.renderMode) + 1);
         w.angularSubsampling += 3;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const World before = withSample();
    World after = before;
    c.edit(after);
    setup::PartPhysics retaken = setup::physicsByPart(before);
    setup::retakeScalars(retaken, after);
    EXPECT_EQ(retaken, setup::physicsByPart(after));
    EXPECT_NE(retaken, setup::physicsByPart(before)) << "the edit changes nothing";
  }
}
