// What a change makes stale, by the records of the stored results: a table
// of series (of the set-up shown, of another, without a record, no series)
// and changes (away from the series' set-up, back to it, elsewhere).

#include "interface/document/Staleness.h"

#include "runs/SeriesTestSupport_test.h"
#include "world/SetUpLooks.h"

#include "common/testsupport/TempDir.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// The folder as a case finds it.
enum class Folder {
  SeriesOfA,        // a whole series of set-up A, its record read
  MeshChanged,      // the same, a mesh it was computed from changed since
  WithoutARecord,   // images of an earlier version
  Interrupted,      // a run of A stopped midway
  NotListedYet,     // the listing is under way
  NotToldYet,       // a whole series of A listed, the set-up's digest being taken
};

World setUpA() {
  World w;
  w.n = 2;
  w.Nrefs = w.Ndarks = 1;
  w.width = w.height = 4;
  w.source.voltage = 80000;
  return w;
}
World setUpB() {
  World w = setUpA();
  w.source.voltage = 90000;
  return w;
}
World setUpC() {
  World w = setUpA();
  w.source.voltage = 100000;
  return w;
}
World with(World w, const std::function<void(World&)>& edit) {
  edit(w);
  return w;
}

// Which merge the folder holds: of its radiographs, or of other ones.
enum class Merge { OfTheseRadiographs, OfOtherRadiographs };

// What a change removes, and what its question asks about: sets of these.
enum Removes : unsigned { RemovesNothing = 0, Series = 1, MergedSeries = 2, Reconstructions = 4, Preprocessing = 8 };
enum Asks : unsigned { AsksNothing = 0, AboutRadiographs = 1, AboutScatter = 2, AboutReconstructions = 4 };

struct StaleCase {
  const char* name;
  Folder folder;
  World now, after;
  Merge merge;
  unsigned removes;  // Removes
  unsigned asks;     // Asks
};

void PrintTo(const StaleCase& c, std::ostream* out) { *out << c.name; }

// A project whose projections folder is as a case finds it.
class StaleFolders : public ::testing::Test {
protected:
  runs::SeriesFolder folderOf(Folder kind) {
    const std::string projections = (project.path() / "projections").string();
    switch (kind) {
      case Folder::SeriesOfA:
      case Folder::MeshChanged:
      case Folder::NotToldYet:
        runs::test::fakeRun(setUpA(), projections, 1.0f, runs::SeriesEnd::Whole);
        break;
      case Folder::WithoutARecord:
        runs::test::fakeRun(setUpA(), projections, 1.0f, runs::SeriesEnd::Whole, -1, false);
        break;
      case Folder::Interrupted:
        runs::test::fakeRun(setUpA(), projections, 1.0f, runs::SeriesEnd::Interrupted, 1);
        break;
      case Folder::NotListedYet:
        break;
    }
    runs::SeriesFolder read = runs::readSeriesFolder(projections);
    // A mesh the series was computed from that the set-up no longer reads as it was.
    if (kind == Folder::MeshChanged) read.meshes.push_back(kvr::FileIdentity());
    return read;
  }

  // Every kind of result stored, the series' record read as `series` says
  // (null: not listed yet) and told against `now` (unless it is not told yet).
  static document::StoredNow storedWith(const runs::SeriesFolder* series, const World& now, bool told = true) {
    document::StoredNow stored;
    stored.series = series;
    if (series && told) stored.computedFromNow = runs::computedFrom(*series, now);
    stored.radiographs = stored.scatter = stored.reconstructions = true;
    return stored;
  }

  kvr::test::TempDir project;
};

class Stale : public StaleFolders, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(Stale, AreTheResultsThatMatchTheSetUpNowAndWouldNotAfter) {
  const StaleCase& c = GetParam();
  const runs::SeriesFolder read = folderOf(c.folder);
  document::StoredNow stored =
      storedWith(c.folder == Folder::NotListedYet ? nullptr : &read, c.now, c.folder != Folder::NotToldYet);
  stored.mergeOfOtherRadiographs = c.merge == Merge::OfOtherRadiographs;

  const document::Staleness s =
      document::staleAfter(stored, c.now, c.after, document::differenceBetween(c.now, c.after));

  EXPECT_EQ(s.series, bool(c.removes & Series));
  EXPECT_EQ(s.merge, bool(c.removes & MergedSeries));
  EXPECT_EQ(s.reconstructions, bool(c.removes & Reconstructions));
  EXPECT_EQ(s.preprocessing, bool(c.removes & Preprocessing));
  EXPECT_EQ(s.asked.radiographs, bool(c.asks & AboutRadiographs));
  EXPECT_EQ(s.asked.scatter, bool(c.asks & AboutScatter));
  EXPECT_EQ(s.asked.reconstructions, bool(c.asks & AboutReconstructions));
}

const auto paganin = [](World& w) { w.doPaganin = !w.doPaganin; };
const auto photons = [](World& w) { w.Nparticles += 1000; };
const auto volume = [](World& w) { w.volumeSize_z += 1; };

const StaleCase kCases[] = {
    {"AwayFromTheSeriesSetUp", Folder::SeriesOfA, setUpA(), setUpB(), Merge::OfTheseRadiographs,
     Series | Reconstructions | Preprocessing, AboutRadiographs | AboutReconstructions},
    {"BackToTheSeriesSetUp", Folder::SeriesOfA, setUpB(), setUpA(), Merge::OfTheseRadiographs,
     RemovesNothing, AsksNothing},
    {"FromAnotherSetUpToAThird", Folder::SeriesOfA, setUpB(), setUpC(), Merge::OfTheseRadiographs,
     RemovesNothing, AsksNothing},
    {"AReconstructionSettingOverTheSeriesSetUp", Folder::SeriesOfA, setUpA(), with(setUpA(), paganin),
     Merge::OfTheseRadiographs, Reconstructions | Preprocessing, AboutReconstructions},
    {"TheVolumeOverTheSeriesSetUp", Folder::SeriesOfA, setUpA(), with(setUpA(), volume), Merge::OfTheseRadiographs,
     Reconstructions, AboutReconstructions},
    // What was reconstructed from a series of another set-up is of another set-up too.
    {"AReconstructionSettingOverAnotherSetUp", Folder::SeriesOfA, setUpB(), with(setUpB(), paganin),
     Merge::OfTheseRadiographs, RemovesNothing, AsksNothing},
    {"AScatterSettingOverTheSeriesSetUp", Folder::SeriesOfA, setUpA(), with(setUpA(), photons),
     Merge::OfTheseRadiographs, MergedSeries | Reconstructions | Preprocessing, AboutScatter | AboutReconstructions},
    {"AScatterSettingOverAnotherSetUp", Folder::SeriesOfA, setUpB(), with(setUpB(), photons),
     Merge::OfTheseRadiographs, RemovesNothing, AsksNothing},
    {"AScatterSettingOverTheMergeOfOtherRadiographs", Folder::SeriesOfA, setUpA(), with(setUpA(), photons),
     Merge::OfOtherRadiographs, RemovesNothing, AsksNothing},
    // A series whose mesh has changed since is of another set-up already.
    {"AwayFromTheSetUpOfAChangedMesh", Folder::MeshChanged, setUpA(), setUpB(), Merge::OfTheseRadiographs,
     RemovesNothing, AsksNothing},
    // Images no record vouches for are never removed: no change asks about them.
    {"AwayOverImagesWithoutARecord", Folder::WithoutARecord, setUpA(), setUpB(), Merge::OfTheseRadiographs,
     RemovesNothing, AsksNothing},
    {"BackOverImagesWithoutARecord", Folder::WithoutARecord, setUpB(), setUpA(), Merge::OfTheseRadiographs,
     RemovesNothing, AsksNothing},
    // Before the listing, the difference decides.
    {"AwayBeforeTheFolderIsListed", Folder::NotListedYet, setUpA(), setUpB(), Merge::OfTheseRadiographs,
     Series | Reconstructions | Preprocessing, AboutRadiographs | AboutReconstructions},
    // Until the set-up's digest tells, a series is taken for one of another
    // set-up: nothing goes, nothing is asked.
    {"AwayBeforeTheSeriesIsTold", Folder::NotToldYet, setUpA(), setUpB(), Merge::OfTheseRadiographs,
     RemovesNothing, AsksNothing},
    // A run stopped midway is no series of any set-up: the next run's question names it.
    {"AwayFromAnInterruptedRun", Folder::Interrupted, setUpA(), setUpB(), Merge::OfTheseRadiographs,
     RemovesNothing, AsksNothing},
};

INSTANTIATE_TEST_SUITE_P(Changes, Stale, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StaleCase>& info) { return std::string(info.param.name); });

// The volumes over a whole series of set-up A, judged by the settings their
// records hold: a console reconstruction of the saved file while the pages
// showed other settings, then the pages brought back to the file's.
struct VolumeCase {
  const char* name;
  // The settings the volumes' records hold: those of a World, or none (a
  // volume of an earlier version).
  std::optional<World> madeWith;
  World now, after;
  bool reconstructions, askReconstructions;
  // Whether a record stands beside them at all.
  bool recorded = true;
};

void PrintTo(const VolumeCase& c, std::ostream* out) { *out << c.name; }

class StaleVolumes : public StaleFolders, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(StaleVolumes, AreJudgedByTheSettingsTheirRecordsHold) {
  const VolumeCase& c = GetParam();
  const runs::SeriesFolder read = folderOf(Folder::SeriesOfA);
  const std::string madeWith = c.madeWith ? setup::reconstructionDigest(*c.madeWith) : std::string();
  std::vector<runs::VolumeFile> volumes(2);
  volumes[0].file.path = "/project/reconstructions/rec_4x4x4.raw";
  volumes[1].file.path = "/project/reconstructions/slice_2_4x4x1.raw";
  for (runs::VolumeFile& v : volumes) {
    v.madeWith = madeWith;
    v.recorded = c.recorded;
  }
  document::StoredNow stored = storedWith(&read, c.now);
  stored.volumes = &volumes;

  const document::Staleness s =
      document::staleAfter(stored, c.now, c.after, document::differenceBetween(c.now, c.after));

  EXPECT_EQ(s.reconstructions, c.reconstructions);
  EXPECT_EQ(s.asked.reconstructions, c.askReconstructions);
  EXPECT_FALSE(s.series);
  // The stacks keep the rule of the difference: no record of them is read here.
  EXPECT_EQ(s.preprocessing, document::differenceBetween(c.now, c.after).reconstruction);
}

const VolumeCase kVolumeCases[] = {
    // name, made with, now, after; removed, asked
    {"BackToTheVolumesSettings", with(setUpA(), paganin), setUpA(), with(setUpA(), paganin), false, false},
    {"AwayFromTheVolumesSettings", setUpA(), setUpA(), with(setUpA(), paganin), true, true},
    {"AwayFromTheVolumesPlace", setUpA(), setUpA(), with(setUpA(), volume), true, true},
    {"FromOtherSettingsToAThird", with(setUpA(), volume), setUpA(), with(setUpA(), paganin), false, false},
    {"ALookOverTheVolumesSettings", setUpA(), setUpA(), with(setUpA(), [](World& w) { w.previewAngle += 10; }),
     false, false},
    // A record without the settings: the difference decides.
    {"AwayFromVolumesOfAnEarlierVersion", std::nullopt, setUpA(), with(setUpA(), paganin), true, true},
    {"BackOverVolumesOfAnEarlierVersion", std::nullopt, with(setUpA(), paganin), setUpA(), true, true},
    // No record at all (copied in by hand): the removal keeps them, so no
    // question names them.
    {"AwayFromVolumesWithoutRecords", std::nullopt, setUpA(), with(setUpA(), paganin), true, false, false},
};

INSTANTIATE_TEST_SUITE_P(Changes, StaleVolumes, ::testing::ValuesIn(kVolumeCases),
                         [](const ::testing::TestParamInfo<VolumeCase>& info) { return std::string(info.param.name); });

// Whether anything of the kinds a change makes stale is stored at all, by
// the folders' names before they are listed: caches, the user's own files
// and images no record vouches for are nothing.
TEST(StoredByName, NamesTheKindsAChangeGuardedSoWouldFind) {
  enum class Disk { Nothing, Unrecorded, Radiographs, MergedSeries, Reconstruction, RadiographsAndReconstruction };
  using Guarded = WorldAccessor::Guarded;
  const struct {
    const char* name;
    Guarded guarded;
    Disk disk;
    WorldAccessor::StoredResults expected;
  } cases[] = {
      {"caches and a user's file", Guarded::Radiographs, Disk::Nothing, {}},
      {"an image and a volume no record vouches for", Guarded::Radiographs, Disk::Unrecorded, {}},
      {"radiographs", Guarded::Radiographs, Disk::Radiographs, {true, false, false}},
      {"a volume alone, for a radiograph edit", Guarded::Radiographs, Disk::Reconstruction, {false, false, true}},
      {"radiographs and a slice", Guarded::Radiographs, Disk::RadiographsAndReconstruction, {true, false, true}},
      {"radiographs, for a reconstruction setting", Guarded::Reconstructions, Disk::Radiographs, {}},
      {"a volume, for a reconstruction setting", Guarded::Reconstructions, Disk::Reconstruction, {false, false, true}},
      {"no merged series, for a scatter setting", Guarded::Scatter, Disk::RadiographsAndReconstruction, {}},
      {"a merged series and its volume", Guarded::Scatter, Disk::MergedSeries, {false, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kvr::test::TempDir dir;
    World world;
    world.projectionsDirectory = dir.file("projections");
    world.reconstructionDirectory = dir.file("reconstruction");
    boost::filesystem::create_directories(world.projectionsDirectory);
    boost::filesystem::create_directories(world.reconstructionDirectory);
    const auto write = [](const std::string& folder, const char* name) {
      kvr::test::writeFile(folder + "/" + name, "x");
    };
    switch (c.disk) {
      case Disk::Nothing:
        write(world.projectionsDirectory, "meanFlat_4x3.raw");
        write(world.projectionsDirectory, "holiday.tif");
        break;
      case Disk::Unrecorded:
        write(world.projectionsDirectory, "proj_0500.tif");
        write(world.reconstructionDirectory, "rec_4x4x3.raw");
        break;
      case Disk::Radiographs:
        write(world.projectionsDirectory, "proj_0000.tif");
        write(world.projectionsDirectory, "series.key");
        break;
      case Disk::MergedSeries:
        for (const char* name : {"proj_0000.tif", "series.key", "proj_0000x4x1.raw", "scatterMerge_4x1.key"})
          write(world.projectionsDirectory, name);
        write(world.reconstructionDirectory, "rec_4x4x3.raw");
        write(world.reconstructionDirectory, "rec_4x4x3.raw.key");
        break;
      case Disk::Reconstruction:
        write(world.reconstructionDirectory, "rec_4x4x3.raw");
        write(world.reconstructionDirectory, "rec_4x4x3.raw.key");
        break;
      case Disk::RadiographsAndReconstruction:
        write(world.projectionsDirectory, "dark_0003.edf");
        write(world.projectionsDirectory, "series.key");
        write(world.reconstructionDirectory, "slice_2_4x4x1.raw");
        write(world.reconstructionDirectory, "slice_2_4x4x1.raw.key");
        break;
    }
    const WorldAccessor::StoredResults found = document::storedResults(document::removesByName(world), c.guarded);
    EXPECT_EQ(found.radiographs, c.expected.radiographs);
    EXPECT_EQ(found.scatter, c.expected.scatter);
    EXPECT_EQ(found.reconstructions, c.expected.reconstructions);
  }
}

}  // namespace
