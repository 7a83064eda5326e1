// The one removal rule: what the records of this project vouch for, still
// the very files they name, directly in the project's folders; for Stop,
// what the run itself wrote.

#include "runs/Removal.h"

#include "common/testsupport/TempDir.h"
#include "runs/CleanUpCases_test.h"
#include "runs/RunsTestSupport_test.h"
#include "runs/SeriesRecord.h"
#include "runs/SeriesTestSupport_test.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;
using runs::test::projectPath;

class RemovalRule : public ::testing::Test {
protected:
  void SetUp() override {
    world = runs::test::fourProjectionWorld(project);
    runs::test::fakeRun(world, world.projectionsDirectory, 1.0f, runs::SeriesEnd::Whole);
  }
  bool exists(const std::string& spec) const { return fs::exists(fs::symlink_status(projectPath(world, spec))); }
  std::vector<std::string> goneAfter(ResultKind kind) const {
    const runs::ProjectFolders folders = runs::ProjectFolders::of(world);
    std::vector<std::string> gone;
    for (const runs::Vouched& file : runs::vouchedFor(folders, kind)) gone.push_back(file.file);
    EXPECT_TRUE(runs::removeVouched(runs::vouchedFor(folders, kind)).complete());
    return gone;
  }

  kvr::test::TempDir project;
  World world;
};

// An edit that makes the preprocessing stale, with "tmp" a link to a scratch
// folder another project of the same layout uses too.
TEST_F(RemovalRule, AStaleTemporaryFolderLosesOnlyThisProjectsCaches) {
  const World other = runs::test::otherProject(world);
  runs::test::madeFile(other, "T/processedProjs_8x8x4.raw", {"P/proj_0000.tif"});
  runs::test::userFile(other, "T/meanFlat_8x8.raw");
  fs::create_directory_symlink(other.temporaryDirectory(), world.temporaryDirectory());
  runs::test::madeFile(world, "T/processedProjs_4x4x4.raw", {"P/proj_0000.tif"});
  goneAfter(ResultKind::Temporary);
  EXPECT_FALSE(exists("T/processedProjs_4x4x4.raw"));
  EXPECT_FALSE(exists("T/processedProjs_4x4x4.raw.key"));
  for (const char* kept : {"T/processedProjs_8x8x4.raw", "T/processedProjs_8x8x4.raw.key", "T/meanFlat_8x8.raw"})
    EXPECT_TRUE(fs::exists(projectPath(other, kept))) << kept;
}

// The merge made stale by the Monte Carlo settings goes with its scatter
// images and their record; the radiographs, their record and the mean images
// stay.
TEST_F(RemovalRule, AStaleMergeTakesItsScatterImagesAndNothingElse) {
  runs::test::userFile(world, "P/MCS_scatter_filtered_0000.tif");
  kvr::MadeFrom scatter = runs::scatterRecordOf(world);
  kvr::writeRecord(projectPath(world, "P/MCS_scatter.key"),
                   scatter.output(projectPath(world, "P/MCS_scatter_filtered_0000.tif")));
  runs::test::madeFile(world, "P/proj_00008x8x1.raw", {"P/MCS_scatter_filtered_0000.tif"}, "scatter images",
                       "P/scatterMerge_8x8.key");
  runs::test::madeFile(world, "P/meanFlat_8x8.raw", {"P/ref_0000.tif"});
  goneAfter(ResultKind::Scatter);
  for (const char* gone :
       {"P/proj_00008x8x1.raw", "P/MCS_scatter_filtered_0000.tif", "P/scatterMerge_8x8.key", "P/MCS_scatter.key"})
    EXPECT_FALSE(exists(gone)) << gone;
  for (const char* kept : {"P/proj_0000.tif", "P/series.key", "P/meanFlat_8x8.raw", "P/meanFlat_8x8.raw.key"})
    EXPECT_TRUE(exists(kept)) << kept;
}

// A stale series: its record's images, what was made from it there, and the
// record; an image no record vouches for and the user's files stay.
TEST_F(RemovalRule, AStaleSeriesGoesByItsRecord) {
  runs::test::madeFile(world, "P/meanDark_8x8.raw", {"P/dark_0000.tif"});
  runs::test::userFile(world, "P/proj_0099.tif");
  runs::test::userFile(world, "P/notes.txt");
  const std::vector<std::string> gone = goneAfter(ResultKind::Projections);
  for (const char* file : {"P/proj_0000.tif", "P/proj_0003.tif", "P/ref_0000.tif", "P/dark_0000.tif",
                           "P/series.key", "P/meanDark_8x8.raw", "P/meanDark_8x8.raw.key"})
    EXPECT_FALSE(exists(file)) << file;
  for (const char* file : {"P/proj_0099.tif", "P/notes.txt"}) EXPECT_TRUE(exists(file)) << file;
  EXPECT_EQ(gone.size(), 9u);
}

// Between the listing (the question) and the removal the user may change
// a file: what was listed is removed only while it is still that file.
TEST_F(RemovalRule, AFileChangedSinceItWasListedStays) {
  const runs::ProjectFolders folders = runs::ProjectFolders::of(world);
  const std::vector<runs::Vouched> listed = runs::vouchedFor(folders, ResultKind::Projections);
  fs::remove(projectPath(world, "P/proj_0001.tif"));
  runs::test::userFile(world, "P/proj_0001.tif");
  fs::remove(projectPath(world, "P/proj_0002.tif"));
  fs::create_symlink(projectPath(world, "P/proj_0003.tif"), projectPath(world, "P/proj_0002.tif"));
  std::vector<std::pair<std::size_t, std::size_t>> steps;
  const RemovalReport report =
      runs::removeVouched(listed, [&steps](std::size_t done, std::size_t total) { steps.emplace_back(done, total); });
  EXPECT_TRUE(report.complete());
  EXPECT_TRUE(exists("P/proj_0001.tif"));
  EXPECT_TRUE(fs::is_symlink(projectPath(world, "P/proj_0002.tif")));
  EXPECT_FALSE(exists("P/proj_0000.tif"));
  ASSERT_EQ(steps.size(), listed.size());
  EXPECT_EQ(steps.back(), std::make_pair(listed.size(), listed.size()));
}

// Stop after a run over a stored series: only what this run wrote goes, as
// it wrote it; the earlier series' images it had not written over stay, and
// an image the user replaced meanwhile too.
TEST_F(RemovalRule, StopRemovesWhatTheRunWroteAndNothingElse) {
  runs::SeriesRecorder record(world, world.projectionsDirectory, "Pelorix");
  for (const char* name : {"P/proj_0000.tif", "P/proj_0001.tif"}) {
    runs::test::userFile(world, name);
    record.written(projectPath(world, name));
  }
  record.end(runs::SeriesEnd::Interrupted);
  fs::remove(projectPath(world, "P/proj_0001.tif"));
  kvr::test::writeFile(projectPath(world, "P/proj_0001.tif"), "replaced by hand");
  const runs::ProjectFolders folders = runs::ProjectFolders::of(world);
  EXPECT_TRUE(runs::removeVouched(runs::writtenByTheRun(folders, record.files())).complete());
  EXPECT_FALSE(exists("P/proj_0000.tif"));
  EXPECT_FALSE(exists("P/series.key"));
  for (const char* kept : {"P/proj_0001.tif", "P/proj_0002.tif", "P/proj_0003.tif", "P/ref_0000.tif"})
    EXPECT_TRUE(exists(kept)) << kept;
}

// The same through a projections folder that is a link: the files go by the
// project's name for them, the link and its folder stay.
TEST_F(RemovalRule, StopInAFolderThatIsALinkRemovesTheRunsFilesOnly) {
  const std::string real = world.projectDirectory + "/disk";
  fs::rename(world.projectionsDirectory, real);
  fs::create_directory_symlink(real, world.projectionsDirectory);
  runs::SeriesRecorder record(world, world.projectionsDirectory, "Pelorix");
  runs::test::userFile(world, "P/proj_0000.tif");
  record.written(projectPath(world, "P/proj_0000.tif"));
  record.end(runs::SeriesEnd::Failed);
  const runs::ProjectFolders folders = runs::ProjectFolders::of(world);
  EXPECT_TRUE(runs::removeVouched(runs::writtenByTheRun(folders, record.files())).complete());
  EXPECT_FALSE(fs::exists(real + "/proj_0000.tif"));
  EXPECT_FALSE(fs::exists(real + "/series.key"));
  EXPECT_TRUE(fs::exists(real + "/proj_0001.tif"));
  EXPECT_TRUE(fs::is_symlink(world.projectionsDirectory));
}

// The previews discarded with the edits they were made for: those their
// records vouch for, never a preview without one.
TEST_F(RemovalRule, PreviewsGoByTheirRecords) {
  const runs::ProjectFolders folders = runs::ProjectFolders::previewsIn(world.projectDirectory);
  const std::string recorded = world.projectDirectory + "/preview_proj_0000.tif";
  const std::string bare = world.projectDirectory + "/preview_MCS_total_0000.tif";
  kvr::test::writeFile(recorded, "preview");
  kvr::test::writeFile(bare, "preview");
  kvr::MadeFrom made;
  made.setting("renderMode", "proj").output(recorded);
  kvr::writeRecord(recorded + ".key", made);
  EXPECT_TRUE(runs::removeVouched(runs::vouchedFor(folders, ResultKind::Preview)).complete());
  EXPECT_FALSE(fs::exists(recorded));
  EXPECT_FALSE(fs::exists(recorded + ".key"));
  EXPECT_TRUE(fs::exists(bare));
}

TEST(MadeKind, IsWhatTheRecordSaysItMade) {
  struct Case {
    kvr::MadeFrom record;
    runs::MadeKind kind;
  };
  const auto made = [] { return kvr::MadeFrom(); };
  const Case cases[] = {
      {made().setting("state", "whole"), runs::MadeKind::SeriesImages},
      {made().setting("reconstruction", "d").input("radiographs", kvr::FileIdentity()), runs::MadeKind::Reconstruction},
      {made().setting("rampFilter", 1).input("radiographs", kvr::FileIdentity()), runs::MadeKind::PreprocessedStack},
      {made().input("scatter images", kvr::FileIdentity()).input("radiographs", kvr::FileIdentity()),
       runs::MadeKind::MergedSeries},
      {made().setting("monteCarlo", "d").input("scatter images", kvr::FileIdentity()), runs::MadeKind::MergedSeries},
      {made().setting("monteCarlo", "d").setting("projections", 4), runs::MadeKind::ScatterImages},
      {made().setting("size", "8 8").input("reference images", kvr::FileIdentity()), runs::MadeKind::MeanImages},
      {made().setting("renderMode", "proj"), runs::MadeKind::Preview},
      {made().input("radiographs", kvr::FileIdentity()), runs::MadeKind::OtherMade},
      {made(), runs::MadeKind::OtherMade},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(runs::madeKindOf(cases[i].record), cases[i].kind) << i;
}

// An edit that makes every kind of result stale, on the table both programs'
// runs are held to: it removes, down the chain of made files, nothing either
// run keeps (another project's files in a folder the two share, the user's,
// an image no record lists).
class EditCleanUp : public ::testing::TestWithParam<runs::test::CleanUpCase> {};

TEST_P(EditCleanUp, RemovesNothingARunKeeps) {
  const runs::test::CleanUpCase& c = GetParam();
  kvr::test::TempDir project;
  const World world = runs::test::fourProjectionWorld(project);
  runs::test::fakeRun(world, world.projectionsDirectory, 1.0f, runs::SeriesEnd::Whole);
  c.plant(world);
  const runs::ProjectFolders folders = runs::ProjectFolders::of(world);
  for (const ResultKind kind : {ResultKind::Reconstructions, ResultKind::Temporary, ResultKind::Scatter,
                                ResultKind::Projections, ResultKind::Preview})
    EXPECT_TRUE(runs::removeVouched(runs::vouchedFor(folders, kind)).complete());
  for (const auto* list : {&c.kept, &c.writtenOver})
    for (const std::string& file : *list) EXPECT_TRUE(fs::exists(fs::symlink_status(projectPath(world, file)))) << file;
}

INSTANTIATE_TEST_SUITE_P(Folders, EditCleanUp, ::testing::ValuesIn(runs::test::cleanUpCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
