#include "runs/ScatterMerge.h"

#include "common/image/MadeFrom.h"
#include "runs/ProjectionSeries.h"
#include "runs/SeriesTestSupport_test.h"

#include "common/image/ImageFileUtils.h"
#include "reconstruction/ReconstructionTestFiles_test.h"
#include "world/SetUpLooks.h"
#include "world/World.h"
#include "common/core/RunControl.h"
#include "common/testsupport/TempDir.h"
#include "common/image/AtomicFile.h"
#include "runs/RunPlan.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace {

namespace fs = boost::filesystem;

constexpr int W = 4, H = 2;

std::string name(const char* stem, int index) {
  char text[64];
  std::snprintf(text, sizeof text, "%s%04d", stem, index);
  return text;
}

// n projections of value 100 i + pixel index and scatter images of value
// 1000 k + pixel index at the sampled angles, in one projections folder,
// with the record the Monte Carlo stage writes of them.
class ScatterMergeTest : public ::testing::Test {
protected:
  void prepare(int n, int step, const std::string& subfolder = "projections") {
    dir = folder.file(subfolder);
    fs::create_directories(dir);
    world.n = n;
    world.angularSubsampling = step;
    world.width = W;
    world.height = H;
    world.projectionsDirectory = dir;
    world.setNcpu(2, false);
    for (int i = 0; i < n; ++i) writeImage(name("proj_", i), 100.0f * i);
    for (int k = 0; k < n; k += step) writeImage(name("MCS_scatter_filtered_", k), 1000.0f * k);
    writeImage(name("MCS_scatter_filtered_", n - 1), 1000.0f * (n - 1));
    runs::test::recordScatter(world);
  }
  void writeImage(const std::string& stem, float base, int width = W) {
    std::vector<float> pixels(size_t(width) * H);
    for (size_t p = 0; p < pixels.size(); ++p) pixels[p] = base + float(p);
    recon::test::writeFloatTiff(dir + "/" + stem + ".tif", pixels, width, H);
  }
  std::string merged(int i) const { return runs::ScatterMerge::mergedName(dir, i, W, H); }
  std::string scatterFile(int k) const { return dir + "/" + name("MCS_scatter_filtered_", k) + ".tif"; }
  // Merged projection i less the projection itself: the scatter it received.
  std::vector<double> addedScatter(int i) const {
    const std::vector<float> values = recon::test::readFloats(merged(i));
    std::vector<double> added;
    for (size_t p = 0; p < values.size(); ++p) added.push_back(values[p] - (100.0 * i + double(p)));
    return added;
  }
  std::string errorOfRun() {
    try {
      runs::ScatterMerge(world, control).run();
    } catch (const std::exception& e) {
      return e.what();
    }
    return std::string();
  }

  kvr::test::TempDir folder;
  std::string dir;
  World world;
  RunControl control;
};

TEST_F(ScatterMergeTest, NameCarriesTheSizesAfterTheIndex) {
  EXPECT_EQ(runs::ScatterMerge::mergedName("D", 3, 512, 256), "D/proj_0003512x256x1.raw");
  EXPECT_EQ(runs::ScatterMerge::mergedName("D", 12, 1024, 1024), "D/proj_00121024x1024x1.raw");
}

// Each projection gets the scatter of its angle, linear between the sampled
// neighbours: (projection, lower sample, its weight, upper sample).
TEST_F(ScatterMergeTest, ScatterIsInterpolatedBetweenTheSampledAngles) {
  struct Case {
    int n, step, i, lower;
    double weight;
    int upper;
  };
  for (const Case c : {Case{10, 4, 0, 0, 1.0, 0}, Case{10, 4, 4, 4, 1.0, 4}, Case{10, 4, 2, 0, 0.5, 4},
                       Case{10, 4, 5, 4, 0.75, 8}, Case{10, 4, 9, 9, 1.0, 9}, Case{9, 4, 8, 8, 1.0, 8},
                       Case{3, 1, 1, 1, 1.0, 1}}) {
    const std::string label = std::to_string(c.n) + "_" + std::to_string(c.step) + "_" + std::to_string(c.i);
    SCOPED_TRACE(label);
    prepare(c.n, c.step, label);
    runs::ScatterMerge(world, control).run();
    const std::vector<double> added = addedScatter(c.i);
    ASSERT_EQ(added.size(), size_t(W * H));
    for (size_t p = 0; p < added.size(); ++p) {
      const double expected = c.weight * (1000.0 * c.lower + p) + (1.0 - c.weight) * (1000.0 * c.upper + p);
      EXPECT_TRUE(std::abs(added[p] - expected) < 1e-3) << added[p] << " vs " << expected;
    }
  }
}

// No merged image of NaN or infinity is written: the merge stops at the
// first, naming it and the input that holds such values, or the sum itself.
TEST_F(ScatterMergeTest, AMergedImageThatWouldHoldNonFiniteValuesIsNeverWritten) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* name;
    const char* file;  // rewritten with `value` at pixel 3
    float value;
    bool hugeScatter;  // the scatter image of projection 2 at 3e38 everywhere
    const char* named;  // the cause the message names
  } cases[] = {
      {"a projection of NaN", "proj_0001", nan, false, "proj_0001.tif holds them: 1 of its 8 pixels"},
      {"a scatter image of infinity", "MCS_scatter_filtered_0002", inf, false,
       "MCS_scatter_filtered_0002.tif holds them"},
      {"a sum beyond single precision", "proj_0001", 3.0e38f, true, "the sum of the projection and its scatter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prepare(3, 2, c.name);
    if (c.hugeScatter) writeImage("MCS_scatter_filtered_0002", 3.0e38f);
    std::vector<float> pixels(size_t(W) * H, 1.0f);
    pixels[3] = c.value;
    recon::test::writeFloatTiff(dir + "/" + c.file + ".tif", pixels, W, H);
    runs::test::recordScatter(world);
    const std::string said = errorOfRun();
    EXPECT_NE(said.find(fs::path(merged(1)).filename().string() + " was not written"), std::string::npos) << said;
    EXPECT_NE(said.find(c.named), std::string::npos) << said;
    EXPECT_NE(said.find("(3, 0)"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(merged(1)));
  }
}

TEST_F(ScatterMergeTest, ProgressReachesTheWholeRun) {
  prepare(5, 2);
  std::vector<double> fractions;
  control.setProgressCallback([&](const RunProgress& p) { fractions.push_back(p.fraction); });
  runs::ScatterMerge(world, control).run();
  ASSERT_EQ(fractions.size(), 6u);
  EXPECT_EQ(fractions.front(), 0.0);
  EXPECT_EQ(fractions.back(), 1.0);
}

// A scatter image its record vouches for that is no image stops the merge at
// the first projection that needs it; the projections merged before it keep
// their files.
TEST_F(ScatterMergeTest, UnreadableScatterImageStopsTheMergeNamingIt) {
  prepare(10, 4);
  kvr::test::writeFile(scatterFile(8), "no image");
  runs::test::recordScatter(world);
  const std::string error = errorOfRun();
  EXPECT_NE(error.find("Cannot read the scatter image " + scatterFile(8)), std::string::npos) << error;
  EXPECT_TRUE(fs::exists(merged(4)));
  EXPECT_FALSE(fs::exists(merged(5)));
  EXPECT_FALSE(recon::test::holdsTemporaryFile(dir));
}

// An image of another size than the series' is refused from its header,
// before its pixels are read, naming it and the size expected.
TEST_F(ScatterMergeTest, AnImageOfAnotherSizeIsRefused) {
  const struct {
    const char* stem;
    const char* said;
    const char* folder;
  } cases[] = {
      {"MCS_scatter_filtered_", "Cannot read the scatter image ", "scatter"},
      {"proj_", "Cannot read the projection ", "projection"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stem);
    prepare(3, 1, c.folder);
    writeImage(name(c.stem, 1), 0.0f, W + 1);
    runs::test::recordScatter(world);
    const std::string error = errorOfRun();
    EXPECT_NE(error.find(c.said + dir + "/" + name(c.stem, 1) + ".tif"), std::string::npos) << error;
    EXPECT_NE(error.find("5 x 2 pixels, not the 4 x 2 expected (the size of "), std::string::npos) << error;
    EXPECT_TRUE(fs::exists(merged(0)));
    EXPECT_FALSE(fs::exists(merged(1)));
  }
}

// The output name is taken by a folder: the write fails, and neither a merged
// file nor its partial twin is left.
TEST_F(ScatterMergeTest, UnwritableOutputIsAnErrorThatLeavesNoPartialFile) {
  prepare(3, 1);
  fs::create_directory(merged(1));
  const std::string error = errorOfRun();
  EXPECT_NE(error.find("ScatterMerge: cannot write " + merged(1)), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(merged(1)));
  EXPECT_FALSE(recon::test::holdsTemporaryFile(dir));
  EXPECT_FALSE(fs::exists(merged(2)));
}

TEST_F(ScatterMergeTest, CancelBeforeTheFirstProjectionWritesNothing) {
  prepare(3, 1);
  control.cancel();
  runs::ScatterMerge(world, control).run();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(fs::exists(merged(i)));
}

}  // namespace

namespace {

// A merge of a full run holds its commits to the run's plan: a file of the
// user's put at a merged image's name or the merge record's during the run
// (or after the run's look at the folder) stays as it is, and the merge ends
// naming it. Every file the merge writes is on the plan.
struct MergeNameCase {
  const char* name;
  std::function<std::string(const std::string& dir)> file;
  bool atCommit;  // put there at the merge's commit of that name, else before the merge
};

void PrintTo(const MergeNameCase& c, std::ostream* os) { *os << c.name; }

class MergeNamesTaken : public ScatterMergeTest, public ::testing::WithParamInterface<MergeNameCase> {};

TEST_P(MergeNamesTaken, StopTheMergeNamingThemAndStay) {
  const MergeNameCase& c = GetParam();
  prepare(4, 2);
  world.width = W;
  world.height = H;
  auto plan = std::make_shared<runs::RunPlan>(runs::RunPlan::ofAcquisition(world, dir, true));
  runs::namesOffThePlanFail(true);
  const std::string users = c.file(dir), content = "the user's own file";
  bool planted = false;
  const auto plant = [&] {
    planted = true;
    kvr::test::writeFile(users + ".mine", content);
    fs::rename(users + ".mine", users);
  };
  if (c.atCommit)
    kvr::onCommitting([&](const fs::path& temporary) {
      if (!planted && kvr::temporaryFileTarget(temporary.filename().string()) == fs::path(users).filename().string())
        plant();
    });
  else
    plant();
  runs::ScatterMerge merge(world, control);
  merge.setPlan(plan);
  std::string said;
  try {
    merge.run();
  } catch (const std::exception& e) {
    said = e.what();
  }
  kvr::onCommitting({});
  runs::namesOffThePlanFail(false);
  EXPECT_TRUE(planted);
  EXPECT_NE(said.find(fs::path(users).filename().string()), std::string::npos) << said;
  EXPECT_EQ(kvr::test::readFile(users), content);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MergeNamesTaken,
    ::testing::Values(
        MergeNameCase{"AMergedImageAtItsCommit", [](const std::string& d) { return runs::ScatterMerge::mergedName(d, 2, W, H); },
                      true},
        MergeNameCase{"TheRecordAtItsCommit", [](const std::string& d) { return runs::ScatterMerge::recordPath(d, W, H); },
                      true},
        MergeNameCase{"TheRecordAfterTheRunsLook",
                      [](const std::string& d) { return runs::ScatterMerge::recordPath(d, W, H); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The merge's record keeps the Monte Carlo settings its scatter was computed
// with: merged images are judged against the settings shown as a whole
// series is against its set-up. A change of what shapes the scatter (the
// photons, the scatter orders, the seed, the sampled angles) makes them of
// other settings; a change of nothing the scatter is computed with does not;
// a record of an earlier version, which keeps none, vouches for none.
TEST_F(ScatterMergeTest, MergedImagesAreJudgedByTheMonteCarloSettingsTheyWereMadeWith) {
  using Settings = runs::ScatterSettings;
  const struct {
    const char* name;
    std::function<void(World&)> edit;
    bool earlierRecord;
    Settings expected;
  } cases[] = {
      {"unchanged", [](World&) {}, false, Settings::Same},
      {"photons", [](World& w) { w.Nparticles *= 2; }, false, Settings::Other},
      {"scatter orders", [](World& w) { w.maxScatter += 1; }, false, Settings::Other},
      {"seed", [](World& w) { w.seed += 1; }, false, Settings::Other},
      {"sampled angles", [](World& w) { w.angularSubsampling += 1; }, false, Settings::Other},
      {"the reconstruction's voxels", [](World& w) { w.voxelSize_x *= 2; }, false, Settings::Same},
      {"photons drawn in the 3-D view", [](World& w) { w.NdrawnPhotons += 5; }, false, Settings::Same},
      {"an earlier version's record", [](World&) {}, true, Settings::Untold},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prepare(3, 2, c.name);
    runs::ScatterMerge(world, control).run();
    const std::string record = runs::ScatterMerge::recordPath(dir, W, H);
    ASSERT_TRUE(kvr::readRecord(record)->settingValue(runs::kMonteCarloSetting));
    if (c.earlierRecord) {
      world.width = W;
      world.height = H;
      runs::test::forgetMergeSettings(world);
    }
    World shown = world;
    c.edit(shown);
    const runs::ProjectionSeries series = runs::projectionSeries(dir, true);
    ASSERT_TRUE(series.withScatter) << series.description() << " (an earlier record is still read)";
    EXPECT_EQ(runs::scatterSettingsOf(series, shown), c.expected);
    // Without scatter on offer there is nothing to judge.
    EXPECT_EQ(runs::scatterSettingsOf(runs::projectionSeries(dir, false), shown), Settings::Same);
  }
}

namespace {

// Only scatter images their record vouches for are merged, and the merge
// stops before it writes anything, naming the record and what does not
// match, whatever the images hold; they stay as they are.
TEST_F(ScatterMergeTest, ScatterImagesNoRecordVouchesForAreRefused) {
  const struct {
    const char* name;
    std::function<void()> edit;  // after a whole Monte Carlo stage
    const char* said;
  } cases[] = {
      {"no record", [this] { fs::remove(runs::scatterRecordPath(dir)); },
       "no record vouches for them"},
      {"the user's text at the record's name",
       [this] { kvr::test::writeFile(runs::scatterRecordPath(dir), "notes"); }, "cannot be read"},
      {"an image missing", [this] { fs::remove(scatterFile(2)); },
       "MCS_scatter_filtered_0002.tif is gone"},
      {"an image changed", [this] { writeImage(name("MCS_scatter_filtered_", 2), 7.0f); },
       "MCS_scatter_filtered_0002.tif has changed"},
      {"images of another size",
       [this] {
         World wider = world;
         wider.width = W + 1;
         runs::test::recordScatter(wider);
       },
       "width 5, now 4"},
      {"other sampled angles",
       [this] {
         World every = world;
         every.angularSubsampling = 1;
         runs::test::recordScatter(every);
       },
       "angularSubsampling"},
      {"a record without the Monte Carlo settings",
       [this] {
         runs::test::rewriteRecord(runs::scatterRecordPath(dir), [](runs::test::RecordParts& parts) {
           auto& settings = parts.settings;
           settings.erase(std::remove_if(settings.begin(), settings.end(),
                                         [](const auto& s) { return s.first == runs::kMonteCarloSetting; }),
                          settings.end());
         });
       },
       "does not say which Monte Carlo settings"},
      // Every image listed and unchanged: only the record's word tells.
      {"a series its run did not finish",
       [this] {
         runs::test::rewriteRecord(runs::scatterRecordPath(dir), [](runs::test::RecordParts& parts) {
           for (auto& setting : parts.settings)
             if (setting.first == runs::kWholeSetting) setting.second = "no";
         });
       },
       "did not finish"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prepare(4, 2, c.name);
    c.edit();
    std::vector<std::string> scatter;
    for (const int k : {0, 2, 3})
      scatter.push_back(fs::exists(scatterFile(k)) ? kvr::test::readFile(scatterFile(k)) : std::string());
    const std::string said = errorOfRun();
    EXPECT_NE(said.find("MCS_scatter.key"), std::string::npos) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_NE(said.find("Run the simulation with scatter again"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(merged(0)));
    EXPECT_FALSE(fs::exists(runs::ScatterMerge::recordPath(dir, W, H)));
    for (std::size_t i = 0; i < scatter.size(); ++i) {
      const int k = std::vector<int>{0, 2, 3}[i];
      EXPECT_EQ(fs::exists(scatterFile(k)) ? kvr::test::readFile(scatterFile(k)) : std::string(), scatter[i]) << k;
    }
  }
}

// A record of an earlier version says nothing of the series being whole: it
// was written only once it was.
TEST_F(ScatterMergeTest, AScatterRecordOfAnEarlierVersionIsOfAWholeSeries) {
  prepare(4, 2);
  runs::test::rewriteRecord(runs::scatterRecordPath(dir), [](runs::test::RecordParts& parts) {
    auto& settings = parts.settings;
    settings.erase(std::remove_if(settings.begin(), settings.end(),
                                  [](const auto& s) { return s.first == runs::kWholeSetting; }),
                   settings.end());
  });
  EXPECT_EQ(errorOfRun(), "");
  EXPECT_TRUE(fs::exists(merged(3)));
}

// The merge's record keeps the Monte Carlo settings the scatter images'
// record says they were computed with, whatever the World it is given: a
// merge after the settings changed is of the scatter's settings, and the
// panel calls it of other settings than those shown.
TEST_F(ScatterMergeTest, AMergeAfterTheMonteCarloSettingsChangedKeepsTheScattersOwn) {
  prepare(3, 2);
  World changed = world;
  changed.Nparticles *= 2;
  changed.maxScatter += 1;
  ASSERT_NE(setup::monteCarloDigest(changed), setup::monteCarloDigest(world));
  runs::ScatterMerge(changed, control).run();
  const std::optional<kvr::MadeFrom> record = kvr::readRecord(runs::ScatterMerge::recordPath(dir, W, H));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->settingValue(runs::kMonteCarloSetting), setup::monteCarloDigest(world));
  const runs::ProjectionSeries series = runs::projectionSeries(dir, true);
  ASSERT_TRUE(series.withScatter) << series.description();
  EXPECT_EQ(runs::scatterSettingsOf(series, changed), runs::ScatterSettings::Other);
  EXPECT_EQ(runs::scatterSettingsOf(series, world), runs::ScatterSettings::Same);
}

}  // namespace
