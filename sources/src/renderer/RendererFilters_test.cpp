// Renders that exercise the Fourier filters and the image writes of a series:
// a filter equal to 1 at every frequency is skipped and leaves the image
// exactly as without it, while a filter that changes values is applied; and
// images saved by several threads at once are the ones one thread writes.

#include "BeamMap.h"
#include "common/core/Log.h"
#include "Renderer.h"
#include "RendererTestSupport_test.h"
#include "common/testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace render::test;

const char* const blurStep = "\t9. Convolve by source blur\t";
const char* const blurSkipped = "\t9. Convolve by source blur (skipped: 1 at every frequency)\t";
const char* const psfStep = "\t11. Convolve by optical PSF\t";
const char* const psfSkipped = "\t11. Convolve by optical PSF (skipped: 1 at every frequency)\t";

TEST(UnitFilter, IsExactlyOneEverywhere) {
  EXPECT_FALSE(isUnitFilter({}));
  EXPECT_TRUE(isUnitFilter({1.0f}));
  EXPECT_TRUE(isUnitFilter(std::vector<float>(64, 1.0f)));
  EXPECT_FALSE(isUnitFilter({1.0f, 1.0f, 0.99999994f, 1.0f}));  // the float just below 1
  EXPECT_FALSE(isUnitFilter({1.0f, 1.00000012f}));               // and just above
  EXPECT_FALSE(isUnitFilter({1.0f, std::numeric_limits<float>::quiet_NaN()}));
}

class FilteredRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { loadElements(); }
  void SetUp() override {
    world = lineSourceWorld(16, true, project.path().string());
    world.sampleComponents.push_back(waterObject(raster::test::makeCube(0.2f)));
    world.n = 1;
    world.renderMode = World::proj;
  }
  // The preview image of `w`, written under the name's prefix.
  std::vector<float> render(World& w, const std::string& name) {
    Renderer renderer(w);
    renderer.render(out.path().string() + "/" + name + "_");
    return readImage(out.file(name + "_proj_0000.tif"));
  }

  kvr::test::TempDir project, out;
  World world;
};

struct FilterCase {
  const char* name;
  std::function<void(World&)> set;
  bool skipped;
  const char* appliedLine;
  const char* skippedLine;
};

// The source blur magnifies the spot by d1/d0 = 1 here: a FWHM of 2e-4 m is
// 0.85 pixel of sigma, a spot of 1e-15 m is below the filter's 1e-10 cut-off
// and gives exactly 1. A flat MTF curve to beyond the grid's corner gives a
// PSF of exactly 1; the default Lorentzian does not.
const FilterCase filterCases[] = {
    {"point-like spot", [](World& w) { w.source.dim_x = w.source.dim_y = 1e-15; }, true, blurStep, blurSkipped},
    {"resolvable spot", [](World& w) { w.source.dim_x = w.source.dim_y = 2e-4; }, false, blurStep, blurSkipped},
    {"flat MTF",
     [](World& w) {
       w.detector.mtf.model = MTF::Curve;
       w.detector.mtf.data = {1.0f, 1.0f};
       w.detector.mtf.Fs = 1.0;
     },
     true, psfStep, psfSkipped},
    {"Lorentzian MTF", [](World& w) { w.detector.mtf = MTF(); }, false, psfStep, psfSkipped},
};

TEST_F(FilteredRender, UnitFiltersAreSkippedAndOthersApplied) {
  const std::vector<float> plain = render(world, "plain");
  for (const FilterCase& c : filterCases) {
    SCOPED_TRACE(c.name);
    World w = world;
    c.set(w);
    const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);  // the steps' timings
    kvr::log::CaptureSink sink;
    const std::vector<float> image = render(w, "filtered");
    ASSERT_EQ(image.size(), plain.size());
    size_t differing = 0;
    for (size_t p = 0; p < image.size(); ++p) differing += !(image[p] == plain[p]);
    if (c.skipped) {
      EXPECT_EQ(differing, 0u);  // not even the round-off of a transform pair
      EXPECT_TRUE(sink.contains(c.skippedLine));
      EXPECT_FALSE(sink.contains(c.appliedLine));
    } else {
      EXPECT_GT(differing, 0u);
      EXPECT_TRUE(sink.contains(c.appliedLine));
      EXPECT_FALSE(sink.contains(c.skippedLine));
    }
  }
}

// Band images take the PSF too: a unit one is skipped there as well.
TEST_F(FilteredRender, BandImagesSkipAUnitPsf) {
  world.saveImageComponentsSeparately = true;
  render(world, "plain");
  filterCases[2].set(world);
  render(world, "flatmtf");
  EXPECT_EQ(readImage(out.file("flatmtf_proj_0000_component_000.tif")),
            readImage(out.file("plain_proj_0000_component_000.tif")));
}

// Eight threads write their images at the same time, no longer one after
// the other: each file must hold its own image, as a one-thread run writes it.
TEST_F(FilteredRender, ImagesSavedByManyThreadsMatchOneThread) {
  world.n = 16;
  world.Nrefs = world.Ndarks = 0;
  world.source.dim_x = world.source.dim_y = 2e-4;
  world.detector.mtf = MTF();
  for (int threads : {1, 8}) {
    world.setNcpu(threads, false);
    Renderer renderer(world);
    renderer.render(out.path().string() + "/t" + std::to_string(threads) + "_");
  }
  for (int i = 0; i < 16; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "proj_%04d.tif", i);
    EXPECT_EQ(readImage(out.file(std::string("t8_") + name)), readImage(out.file(std::string("t1_") + name))) << i;
  }
}

}  // namespace
