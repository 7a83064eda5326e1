#include "runs/ScatterRun.h"
#include "runs/NewSeries.h"
#include "runs/PreviewRecord.h"
#include "runs/RunPlan.h"

#include "runs/RunsTestSupport_test.h"

#include "common/image/LinkAtTemporary_test.h"
#include "common/testsupport/MessageOf.h"
#include "common/testsupport/AtAName.h"
#include "common/testsupport/ReadOnlyPath.h"
#include "common/testsupport/Watchdog.h"
#include "world/PreviewFolder.h"
#include "world/SetUpLooks.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <memory>
#include <optional>

namespace {

namespace fs = boost::filesystem;
using runs::ScatterRequest;
using runs::ScatterRun;

TEST(ScatterBatches, BatchesOfAtMostFiveMillionPhotonsOfOneSize) {
  struct Case {
    std::int64_t photons, batchSize, batches;
  };
  for (const Case c : {Case{1, 1, 1}, Case{5120000, 5120000, 1}, Case{12000000, 5120000, 3},
                       Case{1000000000000LL, 5120000, 195313}}) {
    const runs::BatchPlan plan = runs::batchPlan(c.photons);
    EXPECT_EQ(plan.batchSize, c.batchSize) << c.photons;
    EXPECT_EQ(plan.batches, c.batches) << c.photons;
  }
  EXPECT_THROW(runs::batchPlan(0), std::invalid_argument);
}

TEST(ScatterBatches, SampledAnglesEndWithTheLastProjection) {
  using V = std::vector<int>;
  EXPECT_EQ(runs::sampledAngles(1, 10), V{0});
  EXPECT_EQ(runs::sampledAngles(5, 10), (V{0, 4}));
  EXPECT_EQ(runs::sampledAngles(21, 10), (V{0, 10, 20}));
  EXPECT_EQ(runs::sampledAngles(9, 4), (V{0, 4, 8}));
  EXPECT_EQ(runs::sampledAngles(3, 0), (V{0, 1, 2}));
  const V many = runs::sampledAngles(300, 10);
  ASSERT_EQ(many.size(), 31u);
  EXPECT_EQ(many[29], 290);
  EXPECT_EQ(many[30], 299);
}

// A water sphere of 6 mm across in the middle of a 16 x 16 panel of 1 mm
// pixels at magnification 2 (its shadow 12 pixels across); the CPU path.
class ScatterRunTest : public ::testing::Test {
protected:
  void SetUp() override {
    world = runs::test::projectWorld(16, true, project);
    world.detector.screen.pixelSize_X = world.detector.screen.pixelSize_Y = 1e-3;
    world.sampleComponents.push_back(runs::test::sphereOf("H2O", 1000.0, 3.0f, 16, 32));
    world.Nparticles = 20000;
    fs::create_directories(world.projectionsDirectory);
    // A writer of the run asked for a name its plan does not list fails.
    runs::namesOffThePlanFail(true);
  }
  void TearDown() override { runs::namesOffThePlanFail(false); }
  std::vector<float> image(const std::string& path) const {
    EXPECT_TRUE(fs::exists(path)) << path;
    return fs::exists(path) ? render::test::readImage(path) : std::vector<float>();
  }
  // A tomography held to `plan`, as the scatter stage of a full run is, a
  // name off the plan failing; what it threw, or "<no exception>". The seam
  // at the commits is reset after it.
  std::string runHeldTo(const std::shared_ptr<runs::RunPlan>& plan) {
    runs::namesOffThePlanFail(true);
    ScatterRun run(world, ScatterRequest::tomography, control);
    run.setPlan(plan);
    const std::string said = kvr::test::messageOf([&] { run.run(); });
    kvr::onCommitting({});
    runs::namesOffThePlanFail(false);
    return said;
  }
  // A preview with a file of the user's at `name` in the project folder, put
  // there before the run or, with `atCommitOf`, by another program as the
  // run commits its `commit`-th file onto that name; what the run threw, or
  // "<no exception>". False in `planted` when the file was never put there.
  std::string previewOverUsersFile(const std::string& name, const char* atCommitOf, int commit, bool& planted) {
    const std::string file = project.file(name);
    const auto plant = [&] {
      kvr::test::writeFile(file + ".mine", kUsersContent);
      fs::rename(file + ".mine", file);
    };
    planted = !atCommitOf;
    if (planted) plant();
    int commits = 0;
    kvr::onCommitting([&](const fs::path& temporary) {
      if (!planted && kvr::temporaryFileTarget(temporary.filename().string()) == atCommitOf &&
          ++commits == commit) {
        planted = true;
        plant();
      }
    });
    const std::string said =
        kvr::test::messageOf([&] { ScatterRun(world, ScatterRequest::preview, control).run(); });
    kvr::onCommitting({});
    return said;
  }
  static constexpr char kUsersContent[] = "the user's own file";

  // The releases of the run leave no objects, tables or parameters.
  static void expectReleased(const ScatterRun& run) {
    EXPECT_EQ(run.engine().hostObjects, nullptr);
    EXPECT_EQ(run.engine().materialBuilder.cpuTable.Z, nullptr);
    EXPECT_EQ(run.engine().parameters.processFlags, nullptr);
  }

  kvr::test::TempDir project;
  World world;
  RunControl control;
};

// The engine's running sums beside the previews (MCS_direct.tif,
// MCS_scatter.tif, MCS_total.tif) and the record beside the total: the
// run's own, which the record lists, are replaced by the next run; a file of
// the user's at one of those names, there before the run or put there
// during it, stays byte for byte and the run ends naming it.
struct RunningSumsCase {
  const char* name;
  const char* file;
  bool duringTheRun;
  // What the refusal names; the file itself when empty.
  const char* said;
};

void PrintTo(const RunningSumsCase& c, std::ostream* os) { *os << c.name; }

class RunningSums : public ScatterRunTest, public ::testing::WithParamInterface<RunningSumsCase> {};

TEST_P(RunningSums, AreReplacedOnlyWhereTheirRecordVouches) {
  const RunningSumsCase& c = GetParam();
  ScatterRun(world, ScatterRequest::preview, control).run();
  for (const char* name : {"MCS_direct.tif", "MCS_scatter.tif", "MCS_total.tif", "MCS_total.tif.key"})
    ASSERT_TRUE(fs::exists(project.file(name))) << name;
  // Its own sums, listed by their record: replaced.
  ScatterRun(world, ScatterRequest::preview, control).run();

  bool planted = false;
  const std::string said = previewOverUsersFile(c.file, c.duringTheRun ? c.file : nullptr, 1, planted);
  EXPECT_TRUE(planted);
  EXPECT_NE(said.find(*c.said ? c.said : c.file), std::string::npos) << said;
  EXPECT_EQ(kvr::test::readFile(project.file(c.file)), kUsersContent);
}

INSTANTIATE_TEST_SUITE_P(Table, RunningSums,
                         ::testing::Values(RunningSumsCase{"TotalBeforeTheRun", "MCS_total.tif", false, ""},
                                           RunningSumsCase{"DirectBeforeTheRun", "MCS_direct.tif", false, ""},
                                           // Without their record nothing vouches for the sums either.
                                           RunningSumsCase{"RecordBeforeTheRun", "MCS_total.tif.key", false,
                                                           "would write over 4 file(s)"},
                                           RunningSumsCase{"ScatterDuringTheRun", "MCS_scatter.tif", true, ""},
                                           RunningSumsCase{"RecordDuringTheRun", "MCS_total.tif.key", true, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScatterRunTest, PreviewWritesItsFourImagesAndReleasesTheEngine) {
  world.Nparticles = 60000;
  ScatterRun run(world, ScatterRequest::preview, control);
  run.run();
  const std::string prefix = project.file("preview_MCS_");
  EXPECT_EQ(run.outputPrefix(), prefix);
  const std::vector<float> direct = image(prefix + "direct_0000.tif"), scatter = image(prefix + "scatter_0000.tif"),
                           filtered = image(prefix + "scatter_filtered_0000.tif"),
                           total = image(prefix + "total_0000.tif");
  ASSERT_EQ(direct.size(), 256u);
  ASSERT_EQ(total.size(), 256u);
  double scatterSum = 0, filteredSum = 0, behind = 0, beside = 0;
  int nBehind = 0, nBeside = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const int k = y * 16 + x;
      EXPECT_TRUE(std::abs(total[k] - (filtered[k] + direct[k])) <= 1e-5f * std::abs(total[k])) << k;
      scatterSum += scatter[k];
      filteredSum += filtered[k];
      const int dx = std::abs(2 * x - 15), dy = std::abs(2 * y - 15);
      if (dx <= 3 && dy <= 3) behind += direct[k], ++nBehind;
      if (dx >= 13 || dy >= 13) beside += direct[k], ++nBeside;
    }
  behind /= nBehind;
  beside /= nBeside;
  // The line sits on the last sample of its spectrum: its photons must count.
  EXPECT_TRUE(beside > 0.0) << beside;
  EXPECT_TRUE(scatterSum > 0.0) << scatterSum;
  // The blur moves the scatter about but keeps its sum.
  EXPECT_TRUE(std::abs(filteredSum / scatterSum - 1.0) < 1e-3) << filteredSum << " vs " << scatterSum;
  // The central pixels look through 5.3 to 6 mm of water (mu about 0.08 /mm
  // at 20 keV): at most 0.65 of the direct beam beside the sphere.
  EXPECT_TRUE(behind < 0.8 * beside) << behind << " vs " << beside;
  EXPECT_TRUE(fs::exists(project.file("MCS_direct.tif")));
  expectReleased(run);
}

// A read-only project (an installed example) is previewed all the same: the
// four images and the running sums go to the folder of the user's cache
// that stands in for its folder, which stays as it was.
TEST_F(ScatterRunTest, APreviewOfAReadOnlyProjectGoesToItsCacheFolder) {
  const kvr::test::ReadOnlyPath readOnly(project.path().string());
  if (!readOnly.held()) GTEST_SKIP() << "this file system makes no folder read-only for this user";
  const std::optional<std::string> cache = previewFolder(world.projectDirectory);
  ASSERT_TRUE(cache);
  ASSERT_NE(*cache, world.projectDirectory);
  ScatterRun run(world, ScatterRequest::preview, control);
  run.run();
  EXPECT_EQ(run.outputPrefix(), *cache + "/preview_MCS_");
  for (const char* name : {"preview_MCS_direct_0000.tif", "preview_MCS_total_0000.tif", "MCS_total.tif"}) {
    EXPECT_TRUE(fs::exists(fs::path(*cache) / name)) << name;
    EXPECT_FALSE(fs::exists(project.path() / name)) << name;
  }
}

// Each image of a scatter preview is the set-up's only while the set-up is
// the one it was computed for; a preview cancelled before any image leaves
// the earlier one as it was.
TEST_F(ScatterRunTest, ThePreviewsImagesAreRecordedAsTheSetUps) {
  ScatterRun(world, ScatterRequest::preview, control).run();
  World shown = world;
  for (const World::RenderMode mode : {World::MCS_direct, World::MCS_scatter, World::MCS_scatter_filtered,
                                       World::MCS_total}) {
    shown.renderMode = mode;
    const kvr::RecordCheck check = runs::previewCheck(shown);
    EXPECT_TRUE(check.current) << World::getStrFromRender(mode) << ": " << check.reason;
  }
  shown.sampleComponents[0].objectSample.density = 2000.0;
  EXPECT_FALSE(runs::previewCheck(shown).current);

  // A preview stopped before its first image leaves the earlier one whole,
  // its records with it: nothing there passes for the user's next time.
  shown = world;
  shown.renderMode = World::MCS_total;
  const std::string record = kvr::recordPathOf(runs::previewImagePath(shown)).string();
  const std::string before = kvr::test::readFile(record);
  RunControl cancelled;
  cancelled.cancel();
  ScatterRun(world, ScatterRequest::preview, cancelled).run();
  EXPECT_EQ(kvr::test::readFile(record), before);
  EXPECT_TRUE(runs::previewCheck(shown).current) << runs::previewCheck(shown).reason;
}

TEST_F(ScatterRunTest, TomographyWritesOneFilteredScatterImagePerSampledAngle) {
  world.n = 5;
  world.angularSubsampling = 10;
  ScatterRun run(world, ScatterRequest::tomography, control);
  run.setPlan(runs::test::scatterChainPlan(world));
  run.run();
  const std::string prefix = world.projectionsDirectory + "/MCS_";
  EXPECT_EQ(run.outputPrefix(), prefix);
  for (const char* index : {"0000", "0004"}) EXPECT_TRUE(fs::exists(prefix + "scatter_filtered_" + index + ".tif"));
  for (const char* name : {"scatter_filtered_0001.tif", "direct_0000.tif", "total_0004.tif"})
    EXPECT_FALSE(fs::exists(prefix + name)) << name;
}

// Once its images are whole, a tomography records them beside them with the
// Monte Carlo settings, angles and size they were computed for: what a merge
// reads back, and what a stop of the chain removes with them. A set-up of
// other photons is another.
TEST_F(ScatterRunTest, TomographyRecordsItsImagesWithTheMonteCarloSettings) {
  world.n = 5;
  world.angularSubsampling = 10;
  ScatterRun run(world, ScatterRequest::tomography, control);
  run.setPlan(runs::test::scatterChainPlan(world));
  run.run();
  const std::string folder = world.projectionsDirectory, record = runs::scatterRecordPath(folder);
  const std::optional<kvr::MadeFrom> made = kvr::readRecord(record);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->settingValue(runs::kMonteCarloSetting), setup::monteCarloDigest(world));
  std::vector<std::string> listed;
  for (const kvr::FileIdentity& file : made->outputs()) listed.push_back(file.path);
  EXPECT_EQ(listed, (std::vector<std::string>{kvr::normalPath(runs::scatterImagePath(folder, 0)),
                                              kvr::normalPath(runs::scatterImagePath(folder, 4))}));
  EXPECT_EQ(runs::vouchedMonteCarlo(folder, 5, 10, 16, 16), setup::monteCarloDigest(world));
  World otherPhotons = world;
  otherPhotons.Nparticles *= 2;
  EXPECT_NE(runs::vouchedMonteCarlo(folder, 5, 10, 16, 16), setup::monteCarloDigest(otherPhotons));
  std::vector<std::string> written;
  for (const kvr::FileIdentity& file : run.written()) written.push_back(kvr::normalPath(file.path));
  EXPECT_NE(std::find(written.begin(), written.end(), kvr::normalPath(record)), written.end());
  EXPECT_EQ(written.size(), 3u);
}

// The record's name is held to the run's plan as the images' are: a file of
// the user's put there after the run's look at the folder, or at the
// record's commit, stays byte for byte and the stage ends naming it; one the
// user agreed to replace (the plan found it there) is replaced.
struct ScatterRecordNameCase {
  const char* name;
  enum When { afterTheLook, atItsCommit, agreedBeforeTheRun } when;
  bool kept;
};

void PrintTo(const ScatterRecordNameCase& c, std::ostream* os) { *os << c.name; }

class ScatterRecordName : public ScatterRunTest, public ::testing::WithParamInterface<ScatterRecordNameCase> {};

TEST_P(ScatterRecordName, IsTakenOnlyAsThePlanFoundIt) {
  const ScatterRecordNameCase& c = GetParam();
  world.n = 3;
  world.angularSubsampling = 10;
  const std::string record = runs::scatterRecordPath(world.projectionsDirectory), content = "the user's own file";
  const auto plant = [&] {
    kvr::test::writeFile(record + ".mine", content);
    fs::rename(record + ".mine", record);
  };
  if (c.when == ScatterRecordNameCase::agreedBeforeTheRun) plant();
  auto plan = std::make_shared<runs::RunPlan>(runs::RunPlan::ofAcquisition(world, world.projectionsDirectory, true));
  if (c.when == ScatterRecordNameCase::agreedBeforeTheRun) {
    struct stat status {};
    ASSERT_EQ(::lstat(record.c_str(), &status), 0);
    plan->expectHolding(record, status.st_dev, status.st_ino);
  }
  if (c.when == ScatterRecordNameCase::afterTheLook) plant();
  bool planted = c.when != ScatterRecordNameCase::atItsCommit;
  if (!planted)
    kvr::onCommitting([&](const fs::path& temporary) {
      if (!planted && kvr::temporaryFileTarget(temporary.filename().string()) == "MCS_scatter.key") {
        planted = true;
        plant();
      }
    });
  const std::string said = runHeldTo(plan);
  EXPECT_TRUE(planted);
  if (c.kept) {
    EXPECT_NE(said.find("MCS_scatter.key"), std::string::npos) << said;
    EXPECT_EQ(kvr::test::readFile(record), content);
  } else {
    EXPECT_EQ(said, "<no exception>");
    EXPECT_EQ(runs::vouchedMonteCarlo(world.projectionsDirectory, 3, 10, 16, 16), setup::monteCarloDigest(world));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScatterRecordName,
    ::testing::Values(ScatterRecordNameCase{"AfterTheRunsLook", ScatterRecordNameCase::afterTheLook, true},
                      ScatterRecordNameCase{"AtItsCommit", ScatterRecordNameCase::atItsCommit, true},
                      ScatterRecordNameCase{"AgreedToBeforeTheRun", ScatterRecordNameCase::agreedBeforeTheRun, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A Monte Carlo tomography adds to a full run's series: without that run's
// plan of names it is refused, naming it, before anything is written.
TEST_F(ScatterRunTest, ATomographyWithoutItsRunsPlanIsRefused) {
  ScatterRun run(world, ScatterRequest::tomography, control);
  try {
    run.run();
    ADD_FAILURE() << "ran without a plan";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("Monte Carlo tomography"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(fs::is_empty(world.projectionsDirectory));
}

// The scatter stage of a full run holds its commits to the run's plan: every
// image it writes is on it, and a file of the user's put at a sampled
// angle's image name during the stage stays as it is, the stage ending
// naming it.
TEST_F(ScatterRunTest, TomographyTakesOnlyTheNamesItsRunsPlanFoundFree) {
  world.n = 5;
  world.angularSubsampling = 10;
  auto plan = std::make_shared<runs::RunPlan>(runs::RunPlan::ofAcquisition(world, world.projectionsDirectory, true));
  const std::string users = world.projectionsDirectory + "/MCS_scatter_filtered_0004.tif";
  bool planted = false;
  kvr::onCommitting([&](const fs::path& temporary) {
    if (planted || temporary.filename().string().rfind("MCS_scatter_filtered_0004.tif.", 0) != 0) return;
    planted = true;
    kvr::test::writeFile(users + ".mine", "the user's own file");
    fs::rename(users + ".mine", users);
  });
  const std::string said = runHeldTo(plan);
  EXPECT_TRUE(planted);
  EXPECT_NE(said.find("MCS_scatter_filtered_0004.tif"), std::string::npos) << said;
  EXPECT_EQ(kvr::test::readFile(users), "the user's own file");
  EXPECT_TRUE(fs::exists(world.projectionsDirectory + "/MCS_scatter_filtered_0000.tif"));
}

TEST_F(ScatterRunTest, PhotonTracksAreDrawnOnTheCpuWithoutAnyImage) {
  world.setGPUids({0}, false);  // drawing never asks for a device
  world.NdrawnPhotons = 200;
  std::atomic<int> points{0}, segments{0};
  ScatterRun run(world, ScatterRequest::photonTracks, control);
  run.setDrawFunctions([&](glm::vec3, glm::vec3) { ++points; }, [&](glm::vec3, glm::vec3, glm::vec3) { ++segments; });
  run.run();
  EXPECT_GT(points.load(), 0);
  EXPECT_GT(segments.load(), 0);
  EXPECT_TRUE(fs::is_empty(world.projectionsDirectory));
  for (const char* name : {"preview_MCS_direct_0000.tif", "MCS_direct.tif"})
    EXPECT_FALSE(fs::exists(project.file(name))) << name;
  expectReleased(run);
}

// The panel saves its images into the project folder after the first batch;
// a project folder that does not exist makes that fail.
TEST_F(ScatterRunTest, AFailureInTheRunStillReleasesTheEngine) {
  world.projectDirectory = project.file("missing");
  ScatterRun run(world, ScatterRequest::preview, control);
  EXPECT_THROW(run.run(), std::exception);
  expectReleased(run);
}

// Three sampled angles of one batch each: the cancel made after the first
// batch leaves that angle's image only.
TEST_F(ScatterRunTest, CancelFromAnotherThreadEndsTheRunWithinOneBatch) {
  world.n = 9;
  world.angularSubsampling = 4;
  runs::test::CancelFromAnotherThread canceller(
      control, [](const RunProgress& p) { return p.step == "Monte Carlo Simulation (CPU)" && p.done == 1; });
  ScatterRun run(world, ScatterRequest::tomography, control);
  run.setPlan(runs::test::scatterChainPlan(world));
  run.run();
  EXPECT_TRUE(canceller.cancelled());
  const std::string prefix = world.projectionsDirectory + "/MCS_scatter_filtered_";
  EXPECT_TRUE(fs::exists(prefix + "0000.tif"));
  EXPECT_FALSE(fs::exists(prefix + "0004.tif"));
  EXPECT_FALSE(fs::exists(prefix + "0008.tif"));
  EXPECT_EQ(canceller.unitsDone("Monte Carlo Simulation (CPU)"), 1);
  expectReleased(run);
}

// A stage cut short at any moment (stopped, failed, killed: a failure at a
// commit leaves the files as a kill there would) leaves a record that
// vouches for every scatter image it left and says the series is not whole:
// the next run's guard replaces them without a question, the merge refuses
// them naming the record. A file of the user's put at a name the record
// lists an image for that never took it is the user's still.
struct CutShortCase {
  const char* name;
  enum How { stopped, atACommit } how;
  // For atACommit: the commit cut, the nth of its target's name after so
  // many commits of images.
  const char* cutAt;
  int imageCommitsBefore, nth;
  // The images the folder holds afterwards.
  std::vector<const char*> left;
  // A file of the user's put afterwards at this image name, or none.
  const char* usersAt;
};

void PrintTo(const CutShortCase& c, std::ostream* os) { *os << c.name; }

class ATomographyCutShort : public ScatterRunTest, public ::testing::WithParamInterface<CutShortCase> {};

TEST_P(ATomographyCutShort, LeavesImagesItsRecordVouchesForAsNotWhole) {
  const CutShortCase& c = GetParam();
  world.n = 9;
  world.angularSubsampling = 4;
  const std::string folder = world.projectionsDirectory, record = runs::scatterRecordPath(folder);
  std::optional<runs::test::CancelFromAnotherThread> canceller;
  if (c.how == CutShortCase::stopped)
    canceller.emplace(control,
                      [](const RunProgress& p) { return p.step == "Monte Carlo Simulation (CPU)" && p.done == 1; });
  int imageCommits = 0, seen = 0;
  kvr::onCommitting([&](const fs::path& temporary) {
    if (c.how != CutShortCase::atACommit) return;
    const std::string target = kvr::temporaryFileTarget(temporary.filename().string());
    if (target == c.cutAt && imageCommits == c.imageCommitsBefore && ++seen == c.nth)
      throw std::runtime_error("cut short here");
    if (target.rfind("MCS_scatter_filtered_", 0) == 0) ++imageCommits;
  });
  const std::string said = runHeldTo(runs::test::scatterChainPlan(world));
  if (c.how == CutShortCase::stopped)
    EXPECT_EQ(said, "<no exception>");
  else
    EXPECT_NE(said.find("cut short here"), std::string::npos) << said;

  std::vector<std::string> left;
  for (fs::directory_iterator it(folder), end; it != end; ++it)
    if (it->path().filename().string().rfind("MCS_scatter_filtered_", 0) == 0) left.push_back(kvr::normalPath(*it));
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected;
  for (const char* name : c.left) expected.push_back(kvr::normalPath(folder + "/" + name));
  EXPECT_EQ(left, expected);
  const std::optional<kvr::MadeFrom> made = kvr::readRecord(record);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->settingValue(runs::kWholeSetting), std::optional<std::string>("no"));

  const std::string users = c.usersAt ? folder + "/" + c.usersAt : std::string();
  if (c.usersAt) kvr::test::writeFile(users, "the user's own file");
  const std::string merge = kvr::test::messageOf([&] { runs::vouchedMonteCarlo(folder, 9, 4, 16, 16); });
  EXPECT_NE(merge.find("MCS_scatter.key"), std::string::npos) << merge;
  EXPECT_NE(merge.find("did not finish"), std::string::npos) << merge;

  runs::RunPlan next = runs::RunPlan::ofAcquisition(world, folder, true);
  if (c.usersAt) {
    const std::string refused = kvr::test::messageOf([&] { runs::staleUnasked(next); });
    EXPECT_NE(refused.find(c.usersAt), std::string::npos) << refused;
    EXPECT_EQ(kvr::test::readFile(users), "the user's own file");
    return;
  }
  const runs::StaleBeforeANewSeries stale = runs::staleUnasked(next);
  std::vector<std::string> replaced;
  for (const runs::Vouched& file : stale.madeFromOldSeries) replaced.push_back(kvr::normalPath(file.file));
  std::sort(replaced.begin(), replaced.end());
  expected.insert(expected.begin(), kvr::normalPath(record));
  EXPECT_EQ(replaced, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ATomographyCutShort,
    ::testing::Values(
        CutShortCase{"StoppedAfterTheFirstAngle", CutShortCase::stopped, "", 0, 0, {"MCS_scatter_filtered_0000.tif"},
                     nullptr},
        CutShortCase{"BeforeTheFirstImage", CutShortCase::atACommit, "MCS_scatter_filtered_0000.tif", 0, 1, {}, nullptr},
        // The record lists the second image; its name never took it.
        CutShortCase{"AfterTheRecordBeforeTheRename", CutShortCase::atACommit, "MCS_scatter_filtered_0004.tif", 1, 1,
                     {"MCS_scatter_filtered_0000.tif"}, nullptr},
        CutShortCase{"AfterTheRecordBeforeTheRenameAUsersFileThere", CutShortCase::atACommit,
                     "MCS_scatter_filtered_0004.tif", 1, 1, {"MCS_scatter_filtered_0000.tif"},
                     "MCS_scatter_filtered_0004.tif"},
        // The second image took its name; the record still lists it as coming.
        CutShortCase{"AfterTheRenameBeforeTheRecordSaidSo", CutShortCase::atACommit, "MCS_scatter.key", 2, 1,
                     {"MCS_scatter_filtered_0000.tif", "MCS_scatter_filtered_0004.tif"}, nullptr},
        // Every image whole; the record not yet saying so.
        CutShortCase{"BeforeTheRecordSaidWhole", CutShortCase::atACommit, "MCS_scatter.key", 3, 2,
                     {"MCS_scatter_filtered_0000.tif", "MCS_scatter_filtered_0004.tif",
                      "MCS_scatter_filtered_0008.tif"},
                     nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The source draws the spectrum's own energies, paired with their weights.
TEST_F(ScatterRunTest, SourceDrawsTheSpectrumsOwnEnergies) {
  world.source.type = 4;
  world.source.energy = 20000.0;
  world.source.sigmaEnergy = 1000.0;
  world.Nparticles = 2000;
  ScatterRun run(world, ScatterRequest::preview, control);
  run.run();
  Spectrum spectrum;
  spectrum.init(world);
  const mcs::ConeBeamSource& source = *run.engine().source;
  ASSERT_GT(spectrum.energies.size(), 1u);
  ASSERT_EQ(size_t(source.size), spectrum.energies.size());
  for (size_t k = 0; k < spectrum.energies.size(); ++k)
    EXPECT_TRUE(std::abs(source.energies[k] * 1e6f - spectrum.energies[k]) <= 1e-4f * spectrum.energies[k])
        << k << ": " << source.energies[k] << " MeV vs " << spectrum.energies[k] << " eV";
}

// The engine appends to the phase-space file, and a record beside it
// ("phasespace.csv.key") lists it as the last batch left it: a run's own
// earlier file is started afresh by the next run, not added to; a file of the
// user's at its name or its record's, there before the run, put there as the
// run starts the file, or between the start and the first batch's photons,
// stays byte for byte and the run ends naming it.
struct PhaseSpaceCase {
  const char* name;
  // Where the user's file goes; none: the run's own earlier file stays there.
  const char* file;
  // The name whose commit puts it there, the first or second commit onto it;
  // none: before the run.
  const char* atCommitOf;
  int commit;
  // What the refusal names; the file itself when empty.
  const char* said;
};

void PrintTo(const PhaseSpaceCase& c, std::ostream* os) { *os << c.name; }

class PhaseSpaceFile : public ScatterRunTest, public ::testing::WithParamInterface<PhaseSpaceCase> {};

TEST_P(PhaseSpaceFile, IsStartedAfreshOnlyWhereItsRecordVouches) {
  const PhaseSpaceCase& c = GetParam();
  world.savePhaseSpace = true;
  const std::string path = project.file("phasespace.csv");
  ScatterRun(world, ScatterRequest::preview, control).run();
  const std::string first = kvr::test::readFile(path);
  ASSERT_FALSE(first.empty());
  ASSERT_TRUE(fs::exists(path + ".key"));

  if (!c.file) {
    ScatterRun(world, ScatterRequest::preview, control).run();
    // The same seed draws the same photons: the file holds them once.
    EXPECT_EQ(kvr::test::readFile(path), first);
    // And its record vouches for it, for the run after.
    ScatterRun(world, ScatterRequest::preview, control).run();
    EXPECT_EQ(kvr::test::readFile(path), first);
    return;
  }
  bool planted = false;
  const std::string said = previewOverUsersFile(c.file, c.atCommitOf, c.commit, planted);
  EXPECT_TRUE(planted);
  EXPECT_NE(said.find(*c.said ? c.said : c.file), std::string::npos) << said;
  EXPECT_EQ(kvr::test::readFile(project.file(c.file)), kUsersContent);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PhaseSpaceFile,
    ::testing::Values(PhaseSpaceCase{"ItsOwnEarlierFile", nullptr, nullptr, 0, ""},
                      PhaseSpaceCase{"UsersFileBeforeTheRun", "phasespace.csv", nullptr, 0, ""},
                      // Without its record nothing vouches for the file either.
                      PhaseSpaceCase{"UsersRecordBeforeTheRun", "phasespace.csv.key", nullptr, 0,
                                     "would write over 2 file(s)"},
                      PhaseSpaceCase{"UsersFileAsTheRunStartsIt", "phasespace.csv", "phasespace.csv", 1, ""},
                      // The record of the empty file is written before the first batch.
                      PhaseSpaceCase{"UsersFileBeforeTheFirstPhotons", "phasespace.csv", "phasespace.csv.key", 1,
                                     ""},
                      PhaseSpaceCase{"UsersRecordAfterTheFirstPhotons", "phasespace.csv.key", "phasespace.csv.key",
                                     2, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Another process that can write the project folder renames a link onto the
// phase-space file's temporary name the moment it is made: the run stops
// naming that name, before any photon reaches the file the link leads to.
TEST_F(ScatterRunTest, ALinkPutAtThePhaseSpaceTemporaryNameStopsTheRunNamingIt) {
  kvr::test::TempDir outside;
  kvr::test::writeFile(outside.file("precious"), "keep");
  world.savePhaseSpace = true;
  world.Nparticles = 2000;
  ScatterRun run(world, ScatterRequest::preview, control);
  {
    const kvr::test::LinkAtEveryTemporary other(outside.path() / "precious", "phasespace.csv");
    const std::string said = kvr::test::messageOf([&] { run.run(); });
    EXPECT_TRUE(other.refusedOne(said)) << said;
  }
  EXPECT_EQ(kvr::test::readFile(outside.file("precious")), "keep");
  EXPECT_FALSE(fs::exists(fs::symlink_status(project.path() / "phasespace.csv")));
  expectReleased(run);
}

// What stands at the phase-space file's name when a run starts: a link (out
// of the project, to a device, to nothing) is replaced by the run's own file,
// and where it led is left as it was; a pipe, a socket or a folder stops the
// run with its name, before any photon, and is left as it was.
class PhaseSpaceAtAName : public ScatterRunTest, public ::testing::WithParamInterface<kvr::test::AtAName> {};

TEST_P(PhaseSpaceAtAName, IsReplacedWhenALinkAndRefusedWhenNoFile) {
  kvr::test::TempDir outside;
  const fs::path path = project.path() / "phasespace.csv";
  GetParam().plant(path, outside.path());
  const kvr::test::WhatStands before(path);
  world.savePhaseSpace = true;
  world.Nparticles = 2000;
  ScatterRun run(world, ScatterRequest::preview, control);
  const kvr::test::Watchdog watchdog(std::string("a run whose phase-space file is a ") + GetParam().name);
  if (GetParam().link) {
    run.run();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    EXPECT_GT(fs::file_size(path), 0u);
  } else {
    try {
      run.run();
      ADD_FAILURE() << "the run wrote a phase-space file into a " << GetParam().name;
    } catch (const std::runtime_error& refused) {
      EXPECT_NE(std::string(refused.what()).find(path.string()), std::string::npos) << refused.what();
    }
    EXPECT_TRUE(before.unchanged());
    expectReleased(run);
  }
  EXPECT_TRUE(before.whereTheLinkLedUnchanged());
}

INSTANTIATE_TEST_SUITE_P(ScatterRun, PhaseSpaceAtAName, ::testing::ValuesIn(kvr::test::thingsAtAName()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
