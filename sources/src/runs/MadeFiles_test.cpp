// Every file made from other files (the mean flat and dark images, the
// preprocessed stack, the merged series, the volume, the preview) is taken as
// current only while its record matches the disk: a table of the ways the
// disk changes under it, and the acquisition of the example re-rendered into
// the same folder, reconstructed next to the same acquisition in a fresh one.

#include "common/core/Log.h"
#include "common/image/MadeFrom.h"
#include "reconstruction/Reconstruction.h"
#include "reconstruction/ReconstructionTestFiles_test.h"
#include "runs/PreviewRecord.h"
#include "runs/ProjectionSeries.h"
#include "runs/ReconstructionSetup.h"
#include "runs/RenderRun.h"
#include "runs/RunsTestSupport_test.h"
#include "runs/SeriesTestSupport_test.h"
#include "runs/ScatterMerge.h"
#include "world/SetUpLooks.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

constexpr int kN = 4;

std::string numbered(const std::string& folder, const char* stem, int index) {
  char name[48];
  std::snprintf(name, sizeof name, "/%s%04d.tif", stem, index);
  return folder + name;
}

// A 12 x 10 acquisition of four projections with two flats, a dark and the
// scatter of every second angle, its merge, its reconstruction and a preview:
// every kind of made file, each with its record.
class MadeFiles : public ::testing::Test {
public:
  void SetUp() override {
    world = runs::test::projectWorld(12, true, project);
    world.height = 10;
    world.n = kN;
    world.angularSubsampling = 2;
    world.scatterSimulationEnabled = true;
    world.updateAutoGeomConfig();
    folder = world.projectionsDirectory;
    fs::create_directories(folder);
    for (int i = 0; i < kN; ++i) writeImage(numbered(folder, "proj_", i), 1.0f);
    for (int i = 0; i < 2; ++i) writeImage(numbered(folder, "ref_", i), 2.0f);
    writeImage(numbered(folder, "dark_", 0), 0.0f);
    for (int i : {0, 2, 3}) writeImage(numbered(folder, "MCS_scatter_filtered_", i), 0.1f);
    runs::test::recordScatter(world);
    runs::ScatterMerge(world, control).run();
    volume = runs::ReconstructionSetup(world).run(-1, control);
    ASSERT_FALSE(volume.empty());
    writeImage(runs::previewImagePath(world), 3.0f);
    runs::recordPreview(runs::previewImagePath(world), runs::previewSources(world));
  }

  // Stored without compression: every image of the series has one size, whatever it holds.
  void writeImage(const std::string& path, float value) const {
    std::vector<float> pixels(size_t(world.width) * world.height, value);
    const MemoryImagePtr image = wrapMemoryImage<float>(pixels.data(), size_t(world.width), size_t(world.height), 1);
    image->pixelSizeX = image->pixelSizeY = 1e-5;
    writeToTiffFile(path, *image, TiffDeflate::stored);
  }

  // Another image of the same size in place of `path`, at the same second of
  // modification: only the nanoseconds (and the status change) tell.
  void rewriteInTheSameSecond(const std::string& path, float value) const {
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    writeImage(path, value);
    const timespec times[2] = {before.st_atim, {before.st_mtim.tv_sec, (before.st_mtim.tv_nsec + 1) % 1000000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    ASSERT_EQ(fs::file_size(path), uintmax_t(before.st_size));
  }

  // A run that replaces the series as the renderer writes: a new file renamed
  // onto each name, here with the very same size and modification time.
  void replaceSeries(float value) const {
    std::vector<std::string> images;
    for (int i = 0; i < kN; ++i) images.push_back(numbered(folder, "proj_", i));
    images.push_back(numbered(folder, "ref_", 0));
    images.push_back(numbered(folder, "ref_", 1));
    images.push_back(numbered(folder, "dark_", 0));
    for (const std::string& image : images) {
      struct stat before {};
      ASSERT_EQ(::stat(image.c_str(), &before), 0);
      const std::string fresh = image + ".new";
      writeImage(fresh, value + (image.find("ref_") != std::string::npos ? 1.0f : 0.0f));
      const timespec times[2] = {before.st_atim, before.st_mtim};
      ASSERT_EQ(::utimensat(AT_FDCWD, fresh.c_str(), times, 0), 0);
      fs::rename(fresh, image);
    }
  }

  // Whether the engine reuses a mean image: the stack (which would skip
  // everything) is made again first.
  bool meanReused(const char* reloaded) {
    const std::shared_ptr<Reconstruction> engine = runs::ReconstructionSetup(world).build(-1, control);
    fs::remove(engine->preprocessingKeyPath());
    kvr::log::CaptureSink log;
    engine->preprocessing();
    return log.contains(reloaded);
  }

  // The project folder moved (mv), copied keeping the files' times (cp -a,
  // rsync -a) or copied without them (cp -r, zip: every file modified now)
  // elsewhere, and the fixture pointed at it there.
  enum class Relocation { Move, CopyKeepingTimes, CopyWithoutTimes };
  void relocate(Relocation how) {
    const fs::path from = project.path(), to = elsewhere.path() / "project";
    if (how == Relocation::Move) {
      fs::rename(from, to);
    } else {
      for (const fs::directory_entry& e : fs::recursive_directory_iterator(from)) {
        const fs::path target = to / e.path().lexically_relative(from);
        if (fs::is_directory(e.path())) {
          fs::create_directories(target);
          continue;
        }
        fs::create_directories(target.parent_path());
        fs::copy_file(e.path(), target);
        if (how == Relocation::CopyWithoutTimes) continue;
        struct stat status {};
        ASSERT_EQ(::stat(e.path().c_str(), &status), 0);
        const timespec times[2] = {status.st_atim, status.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, target.c_str(), times, 0), 0);
      }
    }
    const auto moved = [&](const std::string& path) { return (to / fs::path(path).lexically_relative(from)).string(); };
    world.projectionsDirectory = moved(world.projectionsDirectory);
    world.reconstructionDirectory = moved(world.reconstructionDirectory);
    world.setPaths(world.resourcesDirectory, to.string());
    folder = moved(folder);
    volume = moved(volume);
  }

  kvr::test::TempDir project, elsewhere;
  World world;
  RunControl control;
  std::string folder, volume;
};

// A made file of one kind: where its record is, whether its user takes it
// as current, and a setting that changes it (none: no setting does).
struct Kind {
  const char* name;
  std::function<fs::path(MadeFiles&)> record;
  std::function<bool(MadeFiles&)> taken;
  std::function<void(MadeFiles&)> changeSetting;
};

const Kind kKinds[] = {
    {"MeanFlat", [](MadeFiles& t) { return kvr::recordPathOf(t.folder + "/meanFlat_12x10.raw"); },
     [](MadeFiles& t) { return t.meanReused("Mean flat image reloaded."); }, {}},
    {"MeanDark", [](MadeFiles& t) { return kvr::recordPathOf(t.folder + "/meanDark_12x10.raw"); },
     [](MadeFiles& t) { return t.meanReused("Mean dark image reloaded."); }, {}},
    {"Stack",
     [](MadeFiles& t) { return kvr::recordPathOf(t.world.temporaryDirectory() + "/processedProjs_12x10x4.raw"); },
     [](MadeFiles& t) {
       kvr::log::CaptureSink log;
       runs::ReconstructionSetup(t.world).build(-1, t.control)->preprocessing();
       return log.contains("Radio preprocessing already done");
     },
     [](MadeFiles& t) { t.world.apodizationStart = 0.4f; }},
    {"MergedSeries", [](MadeFiles& t) { return fs::path(runs::ScatterMerge::recordPath(t.folder, 12, 10)); },
     [](MadeFiles& t) { return runs::projectionSeries(t.folder, true).withScatter; }, {}},
    {"Volume", [](MadeFiles& t) { return kvr::recordPathOf(t.volume); },
     [](MadeFiles& t) { return runs::reconstructionOrigin(t.volume, t.folder, true).current; }, {}},
    // The edit a crash lost: the preview was made for a denser object.
    {"Preview", [](MadeFiles& t) { return kvr::recordPathOf(runs::previewImagePath(t.world)); },
     [](MadeFiles& t) { return runs::previewCheck(t.world).current; },
     [](MadeFiles& t) { t.world.d1 *= 1.01; }},
};

struct Change {
  const char* name;
  std::function<void(MadeFiles&, const Kind&)> apply;
  // Whether each kind, in the order of kKinds, is still taken afterwards.
  std::vector<bool> taken;
};

const Change kChanges[] = {
    // A matching file is still reused: the second reconstruction stays fast.
    {"Nothing", [](MadeFiles&, const Kind&) {}, {true, true, true, true, true, true}},
    {"InputsRewrittenAtTheSameSizeAndSecond",
     [](MadeFiles& t, const Kind&) {
       for (const char* stem : {"proj_", "ref_", "dark_"}) t.rewriteInTheSameSecond(numbered(t.folder, stem, 0), 1.5f);
     },
     {false, false, false, false, false, true}},
    {"SeriesReplacedByAnotherRun", [](MadeFiles& t, const Kind&) { t.replaceSeries(0.5f); },
     {false, false, false, false, false, true}},
    // A setting of one kind leaves the others current (kinds without one: unchanged).
    {"SettingChanged",
     [](MadeFiles& t, const Kind& kind) {
       if (kind.changeSetting) kind.changeSetting(t);
     },
     {true, true, false, true, true, false}},
    {"RecordMissing", [](MadeFiles& t, const Kind& kind) { fs::remove(kind.record(t)); },
     {false, false, false, false, false, false}},
    {"RecordUnreadable",
     [](MadeFiles& t, const Kind& kind) {
       const std::string text = kvr::test::readFile(kind.record(t).string());
       kvr::test::writeFile(kind.record(t).string(), text.substr(0, text.size() / 2));
     },
     {false, false, false, false, false, false}},
    // Records travel with the project: moved, or copied with or without the files' times.
    {"ProjectMoved", [](MadeFiles& t, const Kind&) { t.relocate(MadeFiles::Relocation::Move); },
     {true, true, true, true, true, true}},
    {"ProjectCopiedKeepingTimes",
     [](MadeFiles& t, const Kind&) { t.relocate(MadeFiles::Relocation::CopyKeepingTimes); },
     {true, true, true, true, true, true}},
    {"ProjectCopiedWithoutTimes",
     [](MadeFiles& t, const Kind&) { t.relocate(MadeFiles::Relocation::CopyWithoutTimes); },
     {true, true, true, true, true, true}},
    // In the copy, the series rewritten at every image's size and time: their content tells.
    {"CopyWithAnotherSeriesAtTheSameSizesAndTimes",
     [](MadeFiles& t, const Kind&) {
       t.relocate(MadeFiles::Relocation::CopyKeepingTimes);
       t.replaceSeries(0.5f);
     },
     {false, false, false, false, false, true}},
    // A record that does not list its made file vouches for nothing.
    {"MadeFileLeftOutOfItsRecord",
     [](MadeFiles& t, const Kind& kind) {
       std::string text = kvr::test::readFile(kind.record(t).string()), kept;
       for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
         end = text.find('\n', start);
         const std::string line = text.substr(start, end - start);
         if (line.rfind("output\t", 0) != 0) kept += line + "\n";
       }
       kvr::test::writeFile(kind.record(t).string(), kept);
     },
     {false, false, false, false, false, false}},
};

class MadeFilesTable : public MadeFiles, public ::testing::WithParamInterface<std::tuple<size_t, size_t>> {};

TEST_P(MadeFilesTable, AreTakenOnlyWhileTheirRecordMatchesTheDisk) {
  const Kind& kind = kKinds[std::get<0>(GetParam())];
  const Change& change = kChanges[std::get<1>(GetParam())];
  ASSERT_TRUE(fs::exists(kind.record(*this))) << kind.record(*this);
  change.apply(*this, kind);
  EXPECT_EQ(kind.taken(*this), change.taken[std::get<0>(GetParam())]);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MadeFilesTable,
                         ::testing::Combine(::testing::Range(size_t(0), std::size(kKinds)),
                                            ::testing::Range(size_t(0), std::size(kChanges))),
                         [](const ::testing::TestParamInfo<std::tuple<size_t, size_t>>& info) {
                           return std::string(kKinds[std::get<0>(info.param)].name) + "_" +
                                  kChanges[std::get<1>(info.param)].name;
                         });

// What the user sees of a volume made from a series another run replaced:
// the series it was made from, and why it is not the one there now.
TEST_F(MadeFiles, AVolumeSaysWhichSeriesItWasMadeFrom) {
  runs::SeriesOrigin origin = runs::reconstructionOrigin(volume, folder, true);
  EXPECT_TRUE(origin.current) << origin.reason;
  // The fixture's images carry no series record: the volume's label says so.
  const std::string series = "Projections with scatter (4 merged images), no record of the run that wrote them";
  EXPECT_EQ(origin.series, series);
  replaceSeries(0.5f);
  origin = runs::reconstructionOrigin(volume, folder, true);
  EXPECT_FALSE(origin.current);
  EXPECT_EQ(origin.series, series);
  EXPECT_EQ(origin.reason, "made from other radiographs: proj_0000.tif was not among them");
  EXPECT_EQ(runs::projectionSeries(folder, true).description(),
            "Projections without scatter: scatter merge made from other radiographs: proj_0000.tif has changed");
}

// A volume's record holds the settings it was reconstructed with; a listing
// of the folder without records tells whether the files are still those.
TEST_F(MadeFiles, AVolumeIsListedWithTheSettingsItWasReconstructedWith) {
  const std::string volumes = fs::path(volume).parent_path().string();
  const std::vector<runs::VolumeFile> listed = runs::listVolumesWithRecords(volumes, folder);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].file.path, kvr::normalPath(volume));
  EXPECT_EQ(listed[0].madeWith, setup::reconstructionDigest(world));
  World other = world;
  other.apodizationStart = 0.4f;
  EXPECT_NE(listed[0].madeWith, setup::reconstructionDigest(other));
  EXPECT_TRUE(runs::sameVolumes(listed, runs::listVolumes(volumes)));
  EXPECT_TRUE(listed[0].recorded);
  // Listed for a project whose projections lie elsewhere (a reconstruction
  // folder two projects share), it is not that project's.
  EXPECT_FALSE(runs::listVolumesWithRecords(volumes, project.file("elsewhere"))[0].recorded);

  // Rewritten at its size in the same second: the nanoseconds tell.
  struct stat before {};
  ASSERT_EQ(::stat(volume.c_str(), &before), 0);
  const timespec times[2] = {before.st_atim, {before.st_mtim.tv_sec, (before.st_mtim.tv_nsec + 1) % 1000000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, volume.c_str(), times, 0), 0);
  EXPECT_FALSE(runs::sameVolumes(listed, runs::listVolumes(volumes))) << "rewritten";
  const std::vector<runs::VolumeFile> again = runs::listVolumesWithRecords(volumes, folder);
  const std::string slice = volumes + "/slice_1_12x12x1.raw";
  ASSERT_TRUE(fs::copy_file(volume, slice));
  EXPECT_FALSE(runs::sameVolumes(again, runs::listVolumes(volumes))) << "another volume";
  const std::vector<runs::VolumeFile> withSlice = runs::listVolumesWithRecords(volumes, folder);
  ASSERT_EQ(withSlice.size(), 2u);
  EXPECT_EQ(withSlice[1].madeWith, "") << "a volume without a record tells no settings";
  EXPECT_TRUE(withSlice[0].recorded);
  EXPECT_FALSE(withSlice[1].recorded) << "nothing vouches for it: no removal takes it";
  // Its record written after the listing (a reconstruction writes the volume
  // first): the listing no longer says what vouches for what.
  ASSERT_TRUE(fs::copy_file(kvr::recordPathOf(volume), kvr::recordPathOf(slice)));
  EXPECT_FALSE(runs::sameVolumes(withSlice, runs::listVolumes(volumes))) << "a record written since";
  fs::remove(kvr::recordPathOf(slice));
  fs::remove(slice);
  EXPECT_TRUE(runs::sameVolumes(again, runs::listVolumes(volumes)));
}

// A cancelled merge leaves no record that would vouch for what it left
// behind; a cancelled reconstruction leaves nothing behind (its volume takes
// the name whole, or not at all), so the volume there before stays with the
// very record that vouches for it.
TEST_F(MadeFiles, ACancelledRunLeavesNoRecordOfWhatItLeft) {
  {
    RunControl merging;
    runs::test::CancelFromAnotherThread cancel(merging, [](const RunProgress& p) { return p.fraction > 0.0; });
    runs::ScatterMerge(world, merging).run();
    ASSERT_TRUE(cancel.cancelled());
  }
  EXPECT_FALSE(fs::exists(runs::ScatterMerge::recordPath(folder, 12, 10)));
  EXPECT_FALSE(runs::projectionSeries(folder, true).withScatter);
  const std::string record = kvr::test::readFile(kvr::recordPathOf(volume).string());
  const std::string voxels = kvr::test::readFile(volume);
  RunControl cancelled;
  cancelled.cancel();
  EXPECT_EQ(runs::ReconstructionSetup(world).run(-1, cancelled), "");
  EXPECT_EQ(kvr::test::readFile(kvr::recordPathOf(volume).string()), record);
  EXPECT_EQ(kvr::test::readFile(volume), voxels);
}

// The example re-rendered into its folder with another beam, as a console
// run over a desktop session's folder does, then reconstructed: the volume
// is the one the same acquisition gives in a fresh folder, bit for bit.
TEST(MadeFilesRerun, AReRenderedFolderReconstructsAsAFreshOne) {
  const auto acquisition = [](const kvr::test::TempDir& project, double energy, double multiplier) {
    World world = runs::test::projectWorld(24, true, project);
    world.n = 6;
    world.Nrefs = 2;
    world.Ndarks = 1;
    world.source.energy = energy;
    world.source.multiplier = multiplier;
    world.sampleComponents.push_back(runs::test::sphereOf("H2O", 1000.0, 0.5f, 16, 32));
    world.updateAutoGeomConfig();
    return world;
  };
  const auto acquireAndReconstruct = [](World world) {
    RunControl control;
    runs::RenderRun(world, control).acquire(world.projectionsDirectory);
    const std::string volume = runs::ReconstructionSetup(world).run(-1, control);
    return recon::test::readFloats(volume);
  };
  kvr::test::TempDir reused, fresh;
  const std::vector<float> first = acquireAndReconstruct(acquisition(reused, 20000.0, 1e6));
  const std::vector<float> again = acquireAndReconstruct(acquisition(reused, 30000.0, 0.5e6));
  const std::vector<float> alone = acquireAndReconstruct(acquisition(fresh, 30000.0, 0.5e6));
  ASSERT_EQ(again.size(), alone.size());
  EXPECT_TRUE(again == alone);
  EXPECT_FALSE(first == alone);  // the beam changed what there is to see
}

}  // namespace
