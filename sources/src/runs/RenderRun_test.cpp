#include "runs/RenderRun.h"

#include "common/image/LinkAtTemporary_test.h"
#include "common/testsupport/MessageOf.h"
#include "runs/NewSeries.h"
#include "runs/Removal.h"
#include "runs/RunsTestSupport_test.h"
#include "runs/SeriesRecord.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <stdexcept>

namespace {

namespace fs = boost::filesystem;

class RenderRunTest : public ::testing::Test {
protected:
  void SetUp() override {
    world = runs::test::projectWorld(8, false, project);
    world.n = 3;
    world.Nrefs = 2;
    world.Ndarks = 1;
    // A writer of the run asked for a name its plan does not list fails.
    runs::namesOffThePlanFail(true);
  }
  void TearDown() override { runs::namesOffThePlanFail(false); }
  bool written(const std::string& folder, const std::string& name) const {
    return fs::exists(fs::path(folder) / (name + ".tif"));
  }

  kvr::test::TempDir project;
  World world;
  RunControl control;
};

TEST_F(RenderRunTest, AcquisitionFillsACreatedFolderAndReportsEveryImage) {
  std::mutex mutex;
  std::vector<RunProgress> reports;
  control.setProgressCallback([&](const RunProgress& p) {
    std::lock_guard<std::mutex> lock(mutex);
    reports.push_back(p);
  });
  const std::string folder = project.file("out/deeper");
  runs::RenderRun(world, control).acquire(folder);

  for (const char* name : {"proj_0000", "proj_0001", "proj_0002", "ref_0000", "ref_0001", "dark_0000"})
    EXPECT_TRUE(written(folder, name)) << name;
  ASSERT_EQ(reports.size(), 6u);
  int perSeries[3] = {0, 0, 0};
  for (const RunProgress& p : reports) {
    ASSERT_TRUE(p.stepIndex >= 0 && p.stepIndex < 3) << p.stepIndex;
    ++perSeries[p.stepIndex];
    EXPECT_EQ(p.step, runs::renderStepText(p.stepIndex));
    EXPECT_TRUE(p.fraction == double(p.done) / double(p.total)) << p.fraction;
  }
  EXPECT_EQ(perSeries[0], 3);
  EXPECT_EQ(perSeries[1], 2);
  EXPECT_EQ(perSeries[2], 1);
  // The dark image is the last of the run: nothing is left after it.
  EXPECT_EQ(reports.back().stepIndex, 2);
  EXPECT_EQ(reports.back().remainingSeconds, 0.0);
  EXPECT_FALSE(control.isCancelled());
}

// Another process that can write the folder renames a link onto a temporary
// name the moment it is made (an image's, the series record's): the run stops
// naming that name, the file the link leads to keeps its bytes, and no name of
// the series becomes a link.
TEST_F(RenderRunTest, ALinkPutAtATemporaryNameStopsTheRunNamingIt) {
  for (const char* only : {"proj_", "ref_", "series.key"}) {
    SCOPED_TRACE(only);
    kvr::test::TempDir outside;
    kvr::test::writeFile(outside.file("precious"), "keep");
    const std::string folder = project.file(std::string("out-") + only);
    {
      const kvr::test::LinkAtEveryTemporary other(outside.path() / "precious", only);
      const std::string said = kvr::test::messageOf([&] { runs::RenderRun(world, control).acquire(folder); });
      EXPECT_TRUE(other.refusedOne(said)) << said;
    }
    EXPECT_EQ(kvr::test::readFile(outside.file("precious")), "keep");
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
      if (!kvr::isTemporaryFileName(entry.path().filename().string()))
        EXPECT_FALSE(fs::is_symlink(entry.symlink_status())) << entry.path();
  }
}

TEST_F(RenderRunTest, OutputFolderThatIsAFileIsAClearError) {
  const std::string taken = project.file("taken");
  kvr::test::writeFile(taken, "not a folder");
  try {
    runs::RenderRun(world, control).acquire(taken);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot create the output folder " + taken), std::string::npos) << e.what();
  }
  EXPECT_EQ(kvr::test::readFile(taken), "not a folder");
}

// A World of one projection writes its mode's image alone, as a preview, on
// a plan of its names and recorded: the next run replaces it, while a file
// of the user's at that name, or an image changed since its record, refuses
// the run and keeps every byte.
TEST_F(RenderRunTest, AOneProjectionRunReplacesOnlyTheImageItsRecordVouchesFor) {
  world.n = 1;
  const std::string folder = project.file("out"), image = folder + "/proj_0000.tif";
  runs::RenderRun(world, control).acquire(folder);
  ASSERT_TRUE(written(folder, "proj_0000"));
  runs::RenderRun(world, control).acquire(folder);
  ASSERT_TRUE(written(folder, "proj_0000"));

  for (const bool withRecord : {false, true}) {
    SCOPED_TRACE(withRecord ? "an image changed since its record" : "a user's file");
    if (!withRecord) fs::remove(kvr::recordPathOf(image));
    kvr::test::writeFile(image, "the user's own file");
    try {
      runs::RenderRun(world, control).acquire(folder);
      ADD_FAILURE() << "wrote over the user's file";
    } catch (const runs::RunRefused& e) {
      EXPECT_NE(std::string(e.what()).find("proj_0000.tif"), std::string::npos) << e.what();
    }
    EXPECT_EQ(kvr::test::readFile(image), "the user's own file");
    if (!withRecord) {
      // A run that starts afresh makes the image and its record again.
      fs::remove(image);
      runs::RenderRun(world, control).acquire(folder);
      ASSERT_TRUE(written(folder, "proj_0000"));
    }
  }
}

// One rendering thread: the cancel made after the first projection stops the
// run before the second, and no reference or dark image is made.
TEST_F(RenderRunTest, CancelFromAnotherThreadEndsTheRunWithinOneProjection) {
  world.n = 6;
  world.setNcpu(1, false);
  runs::test::CancelFromAnotherThread canceller(control, [](const RunProgress& p) { return p.done == 1; });
  const std::string folder = project.file("out");
  runs::RenderRun(world, control).acquire(folder);
  EXPECT_TRUE(canceller.cancelled());
  EXPECT_TRUE(written(folder, "proj_0000"));
  for (const char* name : {"proj_0001", "ref_0000", "dark_0000"}) EXPECT_FALSE(written(folder, name)) << name;
  EXPECT_EQ(canceller.unitsDone("Computing"), 1);
}

// Band images saved: a run stopped after its first projection accounts for
// the band image it wrote beside it, and Stop's removal of what the run
// wrote takes it with the image and the record, leaving no file of the run.
TEST_F(RenderRunTest, StopRemovesTheBandImagesTheRunWrote) {
  world.n = 6;
  world.setNcpu(1, false);
  world.saveImageComponentsSeparately = true;
  runs::test::CancelFromAnotherThread canceller(control, [](const RunProgress& p) { return p.done == 1; });
  const std::string folder = world.projectionsDirectory;
  runs::RenderRun run(world, control);
  run.acquire(folder);
  ASSERT_TRUE(canceller.cancelled());
  ASSERT_TRUE(written(folder, "proj_0000_component_000"));
  std::set<std::string> told;
  for (const kvr::FileIdentity& file : run.written()) told.insert(fs::path(file.path).filename().string());
  EXPECT_EQ(told, (std::set<std::string>{"proj_0000.tif", "proj_0000_component_000.tif", "series.key"}));
  const runs::ProjectFolders folders = runs::ProjectFolders::of(world);
  EXPECT_TRUE(runs::removeVouched(runs::writtenByTheRun(folders, run.written())).complete());
  EXPECT_TRUE(fs::is_empty(folder)) << "files of the run left";
}

}  // namespace

namespace {

// A file of the user's at any name the run would write, there before the
// run or put there during it in the instant before the run's commit of that
// name (a free name, or one holding the earlier series' image the run
// replaces): the run that asks nobody does not start, or ends failed,
// naming it, and the file keeps every byte.
struct UsersFileCase {
  const char* name;
  const char* file;
  bool bands = false;       // the run saves the band images
  bool duringRun = false;   // put there at the run's commit of that name, not before the run
  bool earlierRun = false;  // a whole series stands in the folder before
  bool noRenameFlags = false;  // on a file system that refuses renameat2's flags
};

void PrintTo(const UsersFileCase& c, std::ostream* os) { *os << c.name; }

class UsersFileAtARunsName : public RenderRunTest, public ::testing::WithParamInterface<UsersFileCase> {};

TEST_P(UsersFileAtARunsName, RefusesTheRunAndIsKept) {
  const UsersFileCase& c = GetParam();
  if (c.bands) {
    world.saveImageComponentsSeparately = true;
    world.components = 2;
  }
  const std::string folder = project.file("out");
  fs::create_directories(folder);
  if (c.earlierRun) runs::RenderRun(world, control).acquire(folder);
  const std::string users = folder + "/" + c.file;
  const std::string content = "the user's own file";
  bool planted = false;
  const auto plantAt = [&](const fs::path& temporary) {
    if (planted || kvr::temporaryFileTarget(temporary.filename().string()) != c.file) return;
    planted = true;
    // Another file in its place, as a copy made elsewhere and moved in.
    kvr::test::writeFile(users + ".mine", content);
    fs::rename(users + ".mine", users);
  };
  // Where the file system refuses the rename's flags, the look before the
  // rename stands in: the file comes while the image is written.
  if (c.duringRun && c.noRenameFlags) {
    kvr::refuseRenameFlagsForTests(true);
    kvr::onTemporaryFileMade(plantAt);
  } else if (c.duringRun) {
    kvr::onCommitting(plantAt);
  } else {
    kvr::test::writeFile(users, content);
  }
  runs::RenderRun run(world, control);
  run.setRemoveStale(true);
  const std::string said = kvr::test::messageOf([&] { run.acquire(folder); });
  kvr::onCommitting({});
  kvr::onTemporaryFileMade({});
  kvr::refuseRenameFlagsForTests(false);
  EXPECT_EQ(planted, c.duringRun);
  EXPECT_NE(said.find(c.duringRun ? c.file : std::string("(") + c.file + ")"), std::string::npos) << said;
  EXPECT_EQ(kvr::test::readFile(users), content);
  if (!c.duringRun && !c.earlierRun)
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
      EXPECT_EQ(entry.path().filename().string(), c.file) << "written before the refusal";
}

INSTANTIATE_TEST_SUITE_P(
    Table, UsersFileAtARunsName,
    ::testing::Values(UsersFileCase{"Radiograph", "proj_0002.tif"}, UsersFileCase{"Reference", "ref_0001.tif"},
                      UsersFileCase{"Dark", "dark_0000.tif"},
                      UsersFileCase{"BandImage", "ref_0001_component_001.tif", true},
                      UsersFileCase{"SeriesRecord", "series.key"},
                      UsersFileCase{"RadiographDuringTheRun", "proj_0002.tif", false, true},
                      UsersFileCase{"ReferenceDuringTheRun", "ref_0001.tif", false, true},
                      UsersFileCase{"DarkDuringTheRun", "dark_0000.tif", false, true},
                      UsersFileCase{"BandImageDuringTheRun", "proj_0001_component_000.tif", true, true},
                      UsersFileCase{"SeriesRecordDuringTheRun", "series.key", false, true},
                      UsersFileCase{"ReplacedRadiographDuringTheRun", "proj_0001.tif", false, true, true},
                      UsersFileCase{"ReplacedRecordDuringTheRun", "series.key", false, true, true},
                      UsersFileCase{"RadiographDuringTheRunWithoutRenameFlags", "proj_0002.tif", false, true, false,
                                    true},
                      UsersFileCase{"ReplacedRadiographDuringTheRunWithoutRenameFlags", "proj_0001.tif", false, true,
                                    true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
