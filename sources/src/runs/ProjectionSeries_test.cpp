#include "runs/ProjectionSeries.h"

#include "reconstruction/ReconstructionTestFiles_test.h"
#include "runs/RenderRun.h"
#include "runs/RunsTestSupport_test.h"
#include "runs/ScatterMerge.h"
#include "runs/ScatterRun.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <ctime>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>

namespace {

namespace fs = boost::filesystem;

constexpr int W = 4, H = 3;

std::string numbered(const std::string& dir, const char* stem, int index, const char* tail) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%04d", stem, index);
  return dir + "/" + text + tail;
}

void writeFloats(const std::string& path, const std::vector<float>& values) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * sizeof(float)));
}

std::vector<float> pixelsOf(const MemoryImage& image) {
  const float* p = image.rowPtr<float>(0);
  return std::vector<float>(p, p + image.sizeX * image.sizeY);
}

// Three projections of value 10 i + pixel and their merged images of value
// 1000 + 10 i + pixel, each case then spoiling the folder its way.
class ProjectionSeriesTest : public ::testing::Test {
public:  // The cases of a table spoil the folder through it.
  void SetUp() override {
    dir = project.file("projections");
    fs::create_directories(dir);
    for (int i = 0; i < 3; ++i) {
      recon::test::writeFloatTiff(numbered(dir, "proj_", i, ".tif"), values(10.0f * i), W, H, 2e-5);
      writeFloats(merged(i), values(1000.0f + 10.0f * i));
    }
    recon::test::writeFloatTiff(dir + "/ref_0000.tif", values(500.0f), W, H);
    runs::test::recordMerge(dir, 3, W, H);
  }
  static std::vector<float> values(float base) {
    std::vector<float> v(size_t(W) * H);
    for (size_t p = 0; p < v.size(); ++p) v[p] = base + float(p);
    return v;
  }
  std::string merged(int i, int width = W, int height = H) const {
    return runs::ScatterMerge::mergedName(dir, i, width, height);
  }

  kvr::test::TempDir project;
  std::string dir;
};

// The merged series only when scatter is on and every merged file is there
// with the projections' size; else the projections, saying why.
TEST_F(ProjectionSeriesTest, MergedImagesOnlyWhenTheMergeIsWhole) {
  using Merge = runs::ProjectionSeries::Merge;
  struct Case {
    const char* name;
    bool scatterEnabled;
    std::function<void(ProjectionSeriesTest&)> spoil;
    bool withScatter;
    Merge merge;
    const char* description;
  };
  const Case cases[] = {
      {"whole merge", true, [](ProjectionSeriesTest&) {}, true, Merge::Taken,
       "Projections with scatter (3 merged images)"},
      {"scatter simulation off", false, [](ProjectionSeriesTest&) {}, false, Merge::Off, "Projections without scatter"},
      {"one merged file missing", true, [](ProjectionSeriesTest& t) { fs::remove(t.merged(1)); }, false,
       Merge::Incomplete, "Projections without scatter: the scatter merge is incomplete (2 of 3 merged images)"},
      {"one merged file cut short", true, [](ProjectionSeriesTest& t) { fs::resize_file(t.merged(2), 20); }, false,
       Merge::Incomplete, "Projections without scatter: the scatter merge is incomplete (2 of 3 merged images)"},
      {"merged files of another detector size", true,
       [](ProjectionSeriesTest& t) {
         for (int i = 0; i < 3; ++i) fs::rename(t.merged(i), t.merged(i, H, W));
       },
       false, Merge::Incomplete, "Projections without scatter: the scatter merge is incomplete (0 of 3 merged images)"},
      // Another run replaced a projection after the merge, a second later:
      // the same values at another pixel height.
      {"merge made from other radiographs", true,
       [](ProjectionSeriesTest& t) {
         const std::string path = numbered(t.dir, "proj_", 1, ".tif");
         const std::time_t before = fs::last_write_time(path);
         std::vector<float> pixels = values(10.0f);
         const MemoryImagePtr image = wrapMemoryImage<float>(pixels.data(), W, H, 1);
         image->pixelSizeX = 2e-5;
         image->pixelSizeY = 3e-5;
         writeToTiffFile(path, *image);
         fs::last_write_time(path, before + 1);
       },
       false, Merge::OtherRadiographs,
       "Projections without scatter: scatter merge made from other radiographs: proj_0001.tif has changed"},
      // The merge's own file rewritten since: the radiographs are those it
      // was made from, the merge is not.
      {"a merged file changed since", true,
       [](ProjectionSeriesTest& t) {
         const std::time_t before = fs::last_write_time(t.merged(1));
         writeFloats(t.merged(1), values(7.0f));
         fs::last_write_time(t.merged(1), before + 1);
       },
       false, Merge::NotTaken,
       "Projections without scatter: scatter merge not taken, proj_00014x3x1.raw has changed since it was made"},
      {"merge without its record", true,
       [](ProjectionSeriesTest& t) { fs::remove(runs::ScatterMerge::recordPath(t.dir, W, H)); }, false,
       Merge::NotTaken, "Projections without scatter: scatter merge not taken, no record of what it was made from"},
      {"a projection without its merged file", true,
       [](ProjectionSeriesTest& t) {
         recon::test::writeFloatTiff(numbered(t.dir, "proj_", 3, ".tif"), values(30.0f), W, H);
       },
       false, Merge::Incomplete, "Projections without scatter: the scatter merge is incomplete (3 of 4 merged images)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    SetUp();
    c.spoil(*this);
    const runs::ProjectionSeries series = runs::projectionSeries(dir, c.scatterEnabled);
    EXPECT_EQ(series.withScatter, c.withScatter);
    EXPECT_EQ(int(series.merge), int(c.merge));
    EXPECT_EQ(series.description(), c.description);
    const ImageFileList& list = series.projections;
    // Never a mix: every entry is of the one series.
    for (size_t i = 0; i < list.size(); ++i)
      EXPECT_EQ(list.getPath(i).extension().string(), c.withScatter ? ".raw" : ".tif") << i;
    ASSERT_GE(list.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      const MemoryImagePtr image = list.readImage(size_t(i));
      ASSERT_NE(image, nullptr);
      EXPECT_EQ(pixelsOf(*image), values((c.withScatter ? 1000.0f : 0.0f) + 10.0f * i)) << i;
      // The merged images keep the calibration of the projections.
      EXPECT_DOUBLE_EQ(image->pixelSizeX, 2e-5) << i;
    }
  }
}

TEST_F(ProjectionSeriesTest, AFolderWithoutProjectionsOffersNone) {
  for (int i = 0; i < 3; ++i) fs::remove(numbered(dir, "proj_", i, ".tif"));
  const runs::ProjectionSeries series = runs::projectionSeries(dir, true);
  EXPECT_FALSE(series.withScatter);
  EXPECT_EQ(series.projections.size(), 0u);
  EXPECT_EQ(series.description(), "Projections without scatter");
}

// A merged file read on its own: the height from its name, the width from
// its size, which the name must end with.
TEST_F(ProjectionSeriesTest, MergedFileReadFromItsNameAndSize) {
  const MemoryImagePtr image = runs::readMergedProjection(merged(1));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->sizeX, uint64_t(W));
  EXPECT_EQ(image->sizeY, uint64_t(H));
  EXPECT_EQ(pixelsOf(*image), values(1010.0f));
  // With the calibration of its projection; none without one.
  EXPECT_DOUBLE_EQ(image->pixelSizeX, 2e-5);
  EXPECT_DOUBLE_EQ(image->pixelSizeY, 2e-5);
  // An index of more than four digits reads the same way.
  writeFloats(merged(12345), values(7.0f));
  const MemoryImagePtr alone = runs::readMergedProjection(merged(12345));
  EXPECT_EQ(pixelsOf(*alone), values(7.0f));
  EXPECT_LT(alone->pixelSizeX, 0.0);

  fs::resize_file(merged(2), 4 * W * H - 4);
  writeFloats(dir + "/proj_00005x3x1.raw", values(0.0f));
  for (const std::string& bad : {merged(2), dir + "/proj_00005x3x1.raw", dir + "/ref_0000.tif", merged(7)}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(runs::readMergedProjection(bad), std::invalid_argument);
  }
  // A height no integer holds is refused naming the file, as any other.
  const std::string huge = dir + "/proj_0001x99999999999999999999x1.raw";
  writeFloats(huge, values(0.0f));
  try {
    runs::readMergedProjection(huge);
    ADD_FAILURE() << "read";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(e.what(), "The merged projection " + huge +
                            ": the height 99999999999999999999 its name gives is beyond 2147483647 rows");
  }
}

// The scatter images are scaled to the counts of the analytical images: the
// Monte Carlo direct beam beside the sample matches the flat field, so the
// scatter that shares its scaling adds counts of the same scale, and an
// acquisition of air merged with its scatter is flat-field corrected to 1.
class ScatterScaleTest : public ::testing::Test {
protected:
  void SetUp() override {
    world = runs::test::projectWorld(16, true, project);
    world.detector.screen.pixelSize_X = world.detector.screen.pixelSize_Y = 1e-3;
    world.Nparticles = 200000;
    world.autoScaling = true;
    world.n = 2;
    world.Nrefs = 1;
    world.Ndarks = 1;
    world.angularSubsampling = 1;
    world.scatterSimulationEnabled = true;
  }
  std::vector<float> image(const std::string& path) const { return render::test::readImage(path); }

  kvr::test::TempDir project;
  World world;
  RunControl control;
};

TEST_F(ScatterScaleTest, DirectBeamOfTheMonteCarloRunMatchesTheFlatField) {
  world.sampleComponents.push_back(runs::test::sphereOf("H2O", 1000.0, 3.0f, 16, 32));
  runs::RenderRun(world, control).acquire(world.projectionsDirectory);
  runs::ScatterRun(world, runs::ScatterRequest::preview, control).run();
  const std::vector<float> direct = image(project.file("preview_MCS_direct_0000.tif"));
  const std::vector<float> flat = image(world.projectionsDirectory + "/ref_0000.tif");
  const std::vector<float> dark = image(world.projectionsDirectory + "/dark_0000.tif");
  ASSERT_EQ(direct.size(), 256u);
  ASSERT_EQ(flat.size(), 256u);
  ASSERT_EQ(dark.size(), 256u);
  double ratio = 0.0;
  int count = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Pixels whose rays miss the sphere's 12-pixel shadow.
      if (std::abs(2 * x - 15) < 13 && std::abs(2 * y - 15) < 13) continue;
      const int k = y * 16 + x;
      ratio += direct[k] / (flat[k] - dark[k]);
      ++count;
    }
  ratio /= count;
  // About 60 pixels of some 700 photons each: well within 5 %.
  EXPECT_NEAR(ratio, 1.0, 0.05);
}

TEST_F(ScatterScaleTest, MergedAcquisitionOfAirIsFlatFieldCorrectedToOne) {
  runs::RenderRun(world, control).acquire(world.projectionsDirectory);
  runs::ScatterRun scatter(world, runs::ScatterRequest::tomography, control);
  scatter.setPlan(runs::test::scatterChainPlan(world));
  scatter.run();
  runs::ScatterMerge(world, control).run();
  const runs::ProjectionSeries series = runs::projectionSeries(world.projectionsDirectory, true);
  ASSERT_TRUE(series.withScatter) << series.description();
  const std::vector<float> flat = image(world.projectionsDirectory + "/ref_0000.tif");
  const std::vector<float> dark = image(world.projectionsDirectory + "/dark_0000.tif");
  ASSERT_EQ(series.projections.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const MemoryImagePtr merged = series.projections.readImage(i);
    ASSERT_NE(merged, nullptr);
    const std::vector<float> m = pixelsOf(*merged);
    ASSERT_EQ(m.size(), flat.size());
    for (size_t k = 0; k < m.size(); ++k)
      ASSERT_NEAR((m[k] - dark[k]) / (flat[k] - dark[k]), 1.0, 1e-3) << "projection " << i << " pixel " << k;
  }
}

}  // namespace
