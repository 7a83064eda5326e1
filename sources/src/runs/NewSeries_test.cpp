// What a new series makes stale, as the folder's records vouch for it: a
// table of folders a shorter run of 2 projections meets after one of 4.

#include "runs/NewSeries.h"

#include "common/core/Log.h"
#include "common/image/MadeFrom.h"
#include "common/testsupport/TempDir.h"
#include "runs/CleanUpCases_test.h"
#include "runs/RunsTestSupport_test.h"
#include "runs/SeriesTestSupport_test.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;
using Names = std::vector<std::string>;

class NewSeries : public ::testing::Test {
public:
  void SetUp() override {
    world = runs::test::fourProjectionWorld(project);
    folder = world.projectionsDirectory;
    runs::test::fakeRun(world, folder, 1.0f, runs::SeriesEnd::Whole);
    next = world;
    next.n = 2;
  }
  std::string file(const std::string& name) const { return folder + "/" + name; }

  kvr::test::TempDir project;
  World world, next;
  std::string folder;
};

Names names(const std::vector<std::string>& paths) {
  Names out;
  for (const std::string& path : paths) out.push_back(fs::path(path).filename().string());
  return out;
}

Names names(const std::vector<runs::Vouched>& files) {
  Names out;
  for (const runs::Vouched& file : files) out.push_back(fs::path(file.file).filename().string());
  return out;
}

struct StaleCase {
  const char* name;
  std::function<void(NewSeries&)> plant;
  Names madeFromOldSeries, oldImagesNotRewritten, unrecordedImages;
  // A fragment of what the log is told stays; empty: nothing.
  const char* kept = "";
  // Whose the files the case plants are.
  enum class Owner { TheUser, AnotherUser } owner = Owner::TheUser;
  // Images at names the new run writes that no record vouches for.
  Names rewrittenUnrecorded = {};
};

void PrintTo(const StaleCase& c, std::ostream* os) { *os << c.name; }

class StaleFiles : public NewSeries, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleFiles, AreThoseTheRecordsVouchFor) {
  const StaleCase& c = GetParam();
  if (c.owner == StaleCase::Owner::AnotherUser && (::geteuid() != 0 || !::getpwnam("nobody")))
    GTEST_SKIP() << "giving a file to another user needs root and a user nobody";
  if (c.plant) c.plant(*this);
  const runs::StaleBeforeANewSeries stale = runs::staleBeforeANewSeries(next, folder);
  EXPECT_EQ(names(stale.madeFromOldSeries), c.madeFromOldSeries);
  EXPECT_EQ(names(stale.oldImagesNotRewritten), c.oldImagesNotRewritten);
  EXPECT_EQ(names(stale.unrecordedImages), c.unrecordedImages);
  EXPECT_EQ(names(stale.rewrittenUnrecorded), c.rewrittenUnrecorded);
  std::string kept;
  for (const std::string& note : stale.kept) kept += note + "\n";
  if (*c.kept == '\0')
    EXPECT_TRUE(kept.empty()) << kept;
  else
    EXPECT_NE(kept.find(c.kept), std::string::npos) << kept;
  // Nothing the clean-up removes or the run writes over is said to stay.
  Names actedOn = names(stale.rewrittenUnrecorded);
  for (const auto* list : {&stale.rewrittenImages, &stale.oldRecord, &stale.madeFromOldSeries,
                           &stale.oldImagesNotRewritten})
    for (const std::string& name : names(*list)) actedOn.push_back(name);
  for (const std::string& name : actedOn) EXPECT_EQ(kept.find("/" + name + " stays"), std::string::npos) << kept;
  // Images no record vouches for are never listed for a removal.
  Names all = c.madeFromOldSeries;
  all.insert(all.end(), c.oldImagesNotRewritten.begin(), c.oldImagesNotRewritten.end());
  EXPECT_EQ(names(stale.files(false)), all);
  EXPECT_EQ(names(stale.files(true)), all);
}

const StaleCase kStaleCases[] = {
    {"TheOldImagesBeyondTheNewCount", nullptr, {}, {"proj_0002.tif", "proj_0003.tif"}, {}},
    // A user's file took the name: no record vouches for it any more.
    {"AnImageChangedSince",
     [](NewSeries& t) { kvr::test::writeFile(t.file("proj_0003.tif"), "the user's own file"); },
     {},
     {"proj_0002.tif"},
     {"proj_0003.tif"},
     "proj_0003.tif stays: it has changed since series.key recorded it"},
    // The same at a name the new run writes: it does not stay, and no line
    // says so (the console program refuses the run, the desktop program's
    // question names it).
    {"AnImageChangedSinceThatTheRunWritesAgain",
     [](NewSeries& t) {
       fs::remove(t.file("proj_0001.tif"));
       kvr::test::writeFile(t.file("proj_0001.tif"), "the user's own file");
     },
     {},
     {"proj_0002.tif", "proj_0003.tif"},
     {},
     "",
     StaleCase::Owner::TheUser,
     {"proj_0001.tif"}},
    {"AnImageNoRecordLists",
     [](NewSeries& t) { fs::copy_file(t.file("proj_0000.tif"), t.file("proj_0007.tif")); },
     {},
     {"proj_0002.tif", "proj_0003.tif"},
     {"proj_0007.tif"}},
      // A made file's record names its made files: never the series' images
    // nor its record, which only the series' record and the run replace,
    // nor a user's file. What the run replaces is said nowhere to stay.
    {"AMadeFilesRecordListingTheSeries",
     [](NewSeries& t) {
       kvr::test::writeFile(t.file("meanFlat_8x8.raw"), "mean");
       kvr::test::writeFile(t.file("notes.txt"), "the user's");
       kvr::MadeFrom made;
       made.input("reference images", t.file("ref_0000.tif"));
       made.output(t.file("meanFlat_8x8.raw")).output(t.file("series.key")).output(t.file("proj_0001.tif"));
       made.output(t.file("notes.txt"));
       kvr::writeRecord(t.file("meanFlat_8x8.raw.key"), made);
     },
     {"meanFlat_8x8.raw", "meanFlat_8x8.raw.key"},
     {"proj_0002.tif", "proj_0003.tif"},
     {},
     "notes.txt stays: meanFlat_8x8.raw.key lists it, but it is no file this program writes"},
    {"AnotherUsersSeriesRecord",
     [](NewSeries& t) {
       const passwd* nobody = ::getpwnam("nobody");
       ASSERT_EQ(::lchown(t.file("series.key").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
     },
     {},
     {},
     {"proj_0002.tif", "proj_0003.tif"},
     "series.key was written by another user (user id ",
     StaleCase::Owner::AnotherUser,
     // Nothing vouches for the images the new run writes either, nor for the record it replaces.
     {"dark_0000.tif", "proj_0000.tif", "proj_0001.tif", "ref_0000.tif", "series.key"}},
    // A link the user put at the folder is honoured: the images kept on
    // another disk are the series', as in a real folder.
    {"AProjectionsFolderThatIsALink",
     [](NewSeries& t) {
       const std::string real = t.project.file("real");
       fs::rename(t.folder, real);
       fs::create_directory_symlink(real, t.folder);
     },
     {},
     {"proj_0002.tif", "proj_0003.tif"},
     {}},
    // A made file's record that names no input of this project's
    // projections folder is another project's: nothing it lists goes.
    {"AMadeFilesRecordOfNoInputHere",
     [](NewSeries& t) {
       kvr::test::writeFile(t.file("meanFlat_8x8.raw"), "mean");
       kvr::MadeFrom made;
       made.output(t.file("meanFlat_8x8.raw"));
       kvr::writeRecord(t.file("meanFlat_8x8.raw.key"), made);
     },
     {},
     {"proj_0002.tif", "proj_0003.tif"},
     {}},
};

// The images of one run as its record takes them. The band images of the
// series' images belong to their series: its record lists them, and a new
// series replaces them all, whatever bands it writes; those no record lists
// (of an earlier version) stay, as such images do.
const StaleCase kRunImageCases[] = {
    {"BandImagesOfTheOldSeries",
     [](NewSeries& t) {
       World banded = t.world;
       banded.saveImageComponentsSeparately = true;
       banded.components = 2;
       runs::test::fakeRun(banded, t.folder, 1.0f, runs::SeriesEnd::Whole);
       t.next.saveImageComponentsSeparately = true;
       t.next.components = 2;
     },
     {},
     {"proj_0000_component_000.tif", "proj_0000_component_001.tif", "proj_0001_component_000.tif",
      "proj_0001_component_001.tif", "proj_0002_component_000.tif", "proj_0002_component_001.tif", "proj_0002.tif",
      "proj_0003_component_000.tif", "proj_0003_component_001.tif", "proj_0003.tif", "ref_0000_component_000.tif",
      "ref_0000_component_001.tif"},
     {}},
    {"BandImagesNoRecordLists",
     [](NewSeries& t) { fs::copy_file(t.file("proj_0000.tif"), t.file("proj_0003_component_000.tif")); },
     {},
     {"proj_0002.tif", "proj_0003.tif"},
     {"proj_0003_component_000.tif"}},
    // A run killed outright (the first into the folder): the images it
    // wrote after its record was last written are its own, not of an
    // earlier run, and go with the rest.
    {"ImagesOfAKilledRun",
     [](NewSeries& t) {
       World longer = t.world;
       longer.n = 6;
       fs::remove_all(t.folder);
       runs::test::killedRun(longer, t.folder, 2.0f, 3, 5);
     },
     {},
     {"proj_0002.tif", "proj_0003.tif", "proj_0004.tif"},
     {}},
};

INSTANTIATE_TEST_SUITE_P(RunImages, StaleFiles, ::testing::ValuesIn(kRunImageCases),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Folders, StaleFiles, ::testing::ValuesIn(kStaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The console program's clean-up on the table both programs share: what the
// records vouch for goes, what only the desktop program's yes covers stays.
class ConsoleCleanUp : public ::testing::TestWithParam<runs::test::CleanUpCase> {};

TEST_P(ConsoleCleanUp, RemovesWhatTheRecordsVouchForAndAsksNobody) {
  const runs::test::CleanUpCase& c = GetParam();
  kvr::test::TempDir project;
  const World world = runs::test::fourProjectionWorld(project);
  const std::string folder = world.projectionsDirectory;
  runs::test::fakeRun(world, folder, 1.0f, runs::SeriesEnd::Whole);
  c.plant(world);
  const auto there = [&world](const std::string& file) {
    return fs::exists(fs::symlink_status(runs::test::projectPath(world, file)));
  };
  runs::SeriesRecorder record(world, folder, "Pelorix_cmd");
  if (!c.writtenOver.empty()) {
    // Refused before anything is written or removed, naming what it would write over and the way on.
    const kvr::FileIdentity seriesRecord = kvr::FileIdentity::of(runs::seriesRecordPath(folder));
    try {
      runs::RunPlan plan = runs::RunPlan::ofAcquisition(world, folder, false);
      runs::staleUnasked(plan);
      ADD_FAILURE() << "the run was not refused";
    } catch (const runs::RunRefused& e) {
      const std::string said = e.what();
      for (const std::string& file : c.writtenOver)
        EXPECT_NE(said.find(fs::path(file).filename().string()), std::string::npos) << said;
      EXPECT_NE(said.find("then run again"), std::string::npos) << said;
    }
    EXPECT_EQ(kvr::FileIdentity::of(runs::seriesRecordPath(folder)), seriesRecord);
    for (const auto* list : {&c.gone, &c.kept, &c.askedFor})
      for (const std::string& file : *list) EXPECT_TRUE(there(file)) << file;
    for (const std::string& file : c.writtenOver)
      EXPECT_EQ(kvr::test::readFile(runs::test::projectPath(world, file)), runs::test::kUsersContent) << file;
    return;
  }
  const kvr::log::CaptureSink log;
  runs::RunPlan plan = runs::RunPlan::ofAcquisition(world, folder, false);
  runs::removeStaleBeforeANewSeries(runs::staleUnasked(plan), folder, record);
  for (const std::string& file : c.gone) EXPECT_FALSE(there(file)) << file;
  for (const auto* list : {&c.kept, &c.askedFor})
    for (const std::string& file : *list) EXPECT_TRUE(there(file)) << file;
  // No line says a file stays that goes.
  for (const std::string& file : c.gone)
    EXPECT_FALSE(log.contains(fs::path(file).filename().string() + " stays")) << file;
  // The desktop program's question is worded from this list, and its yes removes the rest.
  const runs::StaleBeforeANewSeries stale = runs::staleBeforeANewSeries(world, world.projectionsDirectory);
  const Names asked = names(stale.files(true));
  for (const std::string& file : c.askedFor)
    EXPECT_NE(std::find(asked.begin(), asked.end(), fs::path(file).filename().string()), asked.end()) << file;
}

INSTANTIATE_TEST_SUITE_P(Folders, ConsoleCleanUp, ::testing::ValuesIn(runs::test::cleanUpCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Every name on the plan, of every kind, is looked at: a file of the user's
// there is one the run would write over (the console program refuses the
// run, the desktop program's question names it), and nothing lists it for a
// removal. The Monte Carlo stage's and the merge's names are the plan's only
// when the run goes on to them.
struct PlannedNameCase {
  const char* name;
  const char* file;
  bool scatter;
  Names rewrittenUnrecorded;
};

void PrintTo(const PlannedNameCase& c, std::ostream* os) { *os << c.name; }

class UsersFileAtAPlannedName : public ::testing::TestWithParam<PlannedNameCase> {};

TEST_P(UsersFileAtAPlannedName, IsOneTheRunWouldWriteOver) {
  const PlannedNameCase& c = GetParam();
  kvr::test::TempDir project;
  World world = runs::test::fourProjectionWorld(project);
  world.scatterSimulationEnabled = c.scatter;
  world.angularSubsampling = 2;  // the Monte Carlo stage at angles 0, 2 and 3
  const std::string folder = world.projectionsDirectory;
  fs::create_directories(folder);
  kvr::test::writeFile(folder + "/" + c.file, "the user's own file");
  const runs::StaleBeforeANewSeries stale = runs::staleBeforeANewSeries(world, folder);
  EXPECT_EQ(names(stale.rewrittenUnrecorded), c.rewrittenUnrecorded);
  EXPECT_TRUE(stale.files(true).empty());
  EXPECT_EQ(kvr::test::readFile(folder + "/" + c.file), "the user's own file");
}

INSTANTIATE_TEST_SUITE_P(
    Table, UsersFileAtAPlannedName,
    ::testing::Values(
        PlannedNameCase{"SeriesRecord", "series.key", false, {"series.key"}},
        PlannedNameCase{"ScatterImage", "MCS_scatter_filtered_0002.tif", true, {"MCS_scatter_filtered_0002.tif"}},
        PlannedNameCase{"LastScatterImage", "MCS_scatter_filtered_0003.tif", true, {"MCS_scatter_filtered_0003.tif"}},
        PlannedNameCase{"MergedImage", "proj_00018x8x1.raw", true, {"proj_00018x8x1.raw"}},
        PlannedNameCase{"MergeRecord", "scatterMerge_8x8.key", true, {"scatterMerge_8x8.key"}},
        PlannedNameCase{"ScatterRecord", "MCS_scatter.key", true, {"MCS_scatter.key"}},
        PlannedNameCase{"AScatterRecordOfARunWithoutScatter", "MCS_scatter.key", false, {}},
        // Not a sampled angle, and without scatter none is: no name of the run.
        PlannedNameCase{"AScatterImageAtNoSampledAngle", "MCS_scatter_filtered_0001.tif", true, {}},
        PlannedNameCase{"AScatterImageOfARunWithoutScatter", "MCS_scatter_filtered_0002.tif", false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
