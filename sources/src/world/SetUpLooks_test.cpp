// The digests that records keep of a set-up: a look, a folder or a machine
// setting changes none; physics changes the digest of the results it feeds.

#include "world/SetUpLooks.h"

#include "world/OneBodyWorld_test.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>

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
// set-up of its own (`seed`): a digest taken is kept, and would answer the
// next ask at once.
World withTable(std::size_t samples, int seed) {
  World w;
  w.detector.mtf.model = MTF::Curve;
  w.detector.mtf.Fs = 1e-6;
  w.detector.mtf.data.resize(samples);
  for (std::size_t k = 0; k < samples; ++k) w.detector.mtf.data[k] = std::exp(-3e-6f * float(k + seed));
  return w;
}

// The least of three timings of the series digest, each of a set-up never
// digested before.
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

// The window's thread asks for digests taken before and takes none: the
// known digest of a set-up is none until one was taken, on any thread.
TEST(KnownDigests, AreThoseTakenBefore) {
  const World w = withTable(1000, 12345);
  World far = w;
  far.sampleComponents = withSample().sampleComponents;
  EXPECT_FALSE(setup::knownSeriesDigest(w));
  EXPECT_FALSE(setup::knownBeamDigest(w));
  const std::string series = setup::seriesDigest(w);
  EXPECT_EQ(setup::knownSeriesDigest(w), series);
  EXPECT_FALSE(setup::knownBeamDigest(w)) << "the beam's is another digest";
  EXPECT_EQ(setup::knownSeriesDigestOfPosesAsWritten(w), setup::seriesDigestOfPosesAsWritten(w));
  std::string beam;
  std::thread([&] { beam = setup::beamDigest(far); }).join();
  EXPECT_EQ(setup::knownBeamDigest(far), beam);
  EXPECT_EQ(setup::knownBeamDigest(w), beam) << "the beam leaves the sample out";
  EXPECT_FALSE(setup::knownSeriesDigest(far));
}

// A digest kept is given for that set-up alone: each edit below, of a set-up
// whose digest was taken, leaves one not taken, whatever part of its form it
// touches (a number before the table or after it, the table itself, a list).
TEST(KnownDigests, AreNeverThoseOfAnotherSetUp) {
  const World taken = withTable(2000, 777);
  setup::seriesDigest(taken);
  const std::pair<const char*, std::function<void(World&)>> edits[] = {
      {"the source-to-object distance", [](World& w) { w.d0 *= 1.5; }},
      {"the tube's voltage", [](World& w) { w.source.voltage += 1000; }},
      {"one sample of the table", [](World& w) { w.detector.mtf.data[1500] *= 0.5f; }},
      {"the table one sample longer", [](World& w) { w.detector.mtf.data.push_back(0.0f); }},
      {"a filter added", [](World& w) { w.filters.emplace_back(); }},
  };
  for (const auto& [name, edit] : edits) {
    World other = taken;
    edit(other);
    EXPECT_FALSE(setup::knownSeriesDigest(other)) << name;
    EXPECT_NE(setup::seriesDigest(other), setup::seriesDigest(taken)) << name;
  }
  EXPECT_TRUE(setup::knownSeriesDigest(taken));
}

// The set-up shown is asked after at every change while others are
// digested (states of the history, a run's): its digest stays kept as long
// as it is asked after, however many others come.
TEST(KnownDigests, StayForTheSetUpAskedAfter) {
  const World shown = withTable(100, 4242);
  const std::string digest = setup::seriesDigest(shown);
  for (int other = 0; other < 40; ++other) {
    setup::seriesDigest(withTable(100, 5000 + other));
    ASSERT_EQ(setup::knownSeriesDigest(shown), digest) << "after " << other + 1 << " others";
  }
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
