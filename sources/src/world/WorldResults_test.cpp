#include "World.h"

#include "common/image/ImageFileUtils.h"
#include "common/core/Log.h"
#include "common/image/MemoryImage.h"
#include "common/testsupport/TempDir.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace fs = boost::filesystem;

namespace {

class ResultFiles : public ::testing::Test {
protected:
  kvr::test::TempDir dir;
  World w;
  void SetUp() override {
    w.projectDirectory = dir.path().string();
    w.projectionsDirectory = dir.file("projections");
    w.reconstructionDirectory = dir.file("rec");
    fs::create_directories(w.projectionsDirectory);
    w.width = 4;
    w.height = 3;
    w.n = 2;
    w.Nrefs = 1;
    w.Ndarks = 1;
  }
  void image(const std::string& name, int width = 4, int height = 3) {
    auto img = allocateMemoryImage(ImageDataType::Float32, width, height, 1);
    writeToTiffFile(fs::path(w.projectionsDirectory) / name, *img);
  }
  void touch(const fs::path& p) { kvr::test::writeFile(p.string(), "x"); }
  bool has(const std::string& name) const { return fs::exists(fs::path(w.projectionsDirectory) / name); }
};

TEST_F(ResultFiles, CompleteSeriesAcceptsTifAndEdf) {
  image("proj_0000.tif");
  image("ref_0000.tif");
  image("dark_0000.tif");
  EXPECT_FALSE(w.hasProjectionFiles());  // proj_0001 missing
  EdfImage edf;
  edf.width = 4;
  edf.height = 3;
  edf.data.assign(12, 1.f);
  edf.write((fs::path(w.projectionsDirectory) / "proj_0001.edf").string());
  EXPECT_TRUE(w.hasProjectionFiles());
  fs::remove(fs::path(w.projectionsDirectory) / "dark_0000.tif");
  EXPECT_FALSE(w.hasProjectionFiles());
  image("dark_0000.tif", 5, 3);
  EXPECT_FALSE(w.hasProjectionFiles());
}

TEST_F(ResultFiles, OnlyTheTifIsMeasuredWhenBothExist) {
  image("proj_0000.tif");
  image("proj_0001.tif");
  image("ref_0000.tif");
  image("dark_0000.tif");
  touch(fs::path(w.projectionsDirectory) / "proj_0000.edf");  // not an image at all
  EXPECT_TRUE(w.hasProjectionFiles());
}

TEST_F(ResultFiles, EmptySeriesNeedsOnlyTheFolder) {
  w.n = w.Nrefs = w.Ndarks = 0;
  EXPECT_TRUE(w.hasProjectionFiles());
  w.projectionsDirectory = dir.file("missing");
  EXPECT_FALSE(w.hasProjectionFiles());
  w.projectionsDirectory.clear();
  EXPECT_FALSE(w.hasProjectionFiles());
  EXPECT_FALSE(w.hasAnyProjectionImage());
  w.removeProjectionFiles();
}

TEST_F(ResultFiles, UnreadableImageIsLoggedAndFalse) {
  w.n = 1;
  w.Nrefs = w.Ndarks = 0;
  touch(fs::path(w.projectionsDirectory) / "proj_0000.tif");
  kvr::log::CaptureSink capture;
  EXPECT_FALSE(w.hasProjectionFiles());
  EXPECT_TRUE(capture.contains("Failed to get the image size for the file "));
}

TEST_F(ResultFiles, RemovalDeletesOnlyThisSystemsFiles) {
  const fs::path p(w.projectionsDirectory);
  const char* const written[] = {"proj_0000.tif",          "ref_0012.edf",           "dark_10000.tif",
                                 "proj_0003512x256x1.raw", "proj_0000_component_002.tif",
                                 "MCS_scatter_filtered_0010.tif", "meanFlat_4x3.raw", "meanDark_4x3.raw.partial",
                                 // unfinished writes of a run that was killed
                                 "proj_0007.tif.4242-3.part", "proj_0001512x256x1.raw.17-1.part"};
  for (const char* name : written) touch(p / name);
  for (const char* name : {"IMAGE.TIF", "photo.png", "holiday.tif", "scan.raw", "holiday.tif.4242-4.part"})
    touch(p / name);
  EXPECT_TRUE(w.hasAnyProjectionImage());
  w.removeProjectionFiles();
  // Stale scatter images would otherwise be merged into the next run's projections.
  for (const char* gone : written) EXPECT_FALSE(has(gone)) << gone;
  for (const char* kept : {"IMAGE.TIF", "photo.png", "holiday.tif", "scan.raw", "holiday.tif.4242-4.part"})
    EXPECT_TRUE(has(kept)) << kept;
  EXPECT_TRUE(w.hasAnyProjectionImage());  // holiday.tif still counts as an image
  EXPECT_FALSE(w.isSimulationRunning());
}

TEST_F(ResultFiles, ReconstructionAndTemporaryRemovals) {
  fs::create_directories(w.reconstructionDirectory);
  fs::create_directories(w.temporaryDirectory());
  const fs::path rec(w.reconstructionDirectory), tmp(w.temporaryDirectory());
  touch(rec / "rec_512x512x512.raw");
  touch(rec / "slice_7_512x512x1.raw");
  touch(rec / "notes.raw");
  touch(tmp / "processedProjs_1024x512x300.raw");
  touch(tmp / "meanFlat_1024x512.raw.partial");  // left by an interrupted run
  touch(tmp / "keep.tif");
  EXPECT_TRUE(w.hasReconstructionFiles());
  EXPECT_TRUE(w.hasTemporaryFiles());
  w.removeReconstructionFiles();
  w.removeTemporaryFiles();
  EXPECT_FALSE(fs::exists(rec / "rec_512x512x512.raw"));
  EXPECT_FALSE(fs::exists(rec / "slice_7_512x512x1.raw"));
  EXPECT_TRUE(fs::exists(rec / "notes.raw"));
  EXPECT_FALSE(fs::exists(tmp / "processedProjs_1024x512x300.raw"));
  EXPECT_FALSE(fs::exists(tmp / "meanFlat_1024x512.raw.partial"));
  EXPECT_TRUE(fs::exists(tmp / "keep.tif"));
}

TEST_F(ResultFiles, RemovalWaitsForARunningSimulation) {
  touch(fs::path(w.projectionsDirectory) / "proj_0000.tif");
  w.setSimulationRunning(true);
  std::atomic<bool> done{false};
  std::thread remover([&] {
    w.removeProjectionFiles();
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_FALSE(done);
  EXPECT_TRUE(has("proj_0000.tif"));
  w.setSimulationRunning(false);
  remover.join();
  EXPECT_FALSE(has("proj_0000.tif"));
  EXPECT_FALSE(w.isSimulationRunning());
}

TEST_F(ResultFiles, RacingRemovalsNeverOverlapAndReleaseTheFlag) {
  for (int i = 0; i < 20; ++i) touch(fs::path(w.projectionsDirectory) / ("proj_" + std::to_string(1000 + i) + ".tif"));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back([this] { w.removeProjectionFiles(); });
  for (auto& t : threads) t.join();
  EXPECT_FALSE(w.isSimulationRunning());
  EXPECT_TRUE(fs::is_empty(w.projectionsDirectory));
}

TEST_F(ResultFiles, MissingFolderLeavesTheFlagAlone) {
  w.reconstructionDirectory = dir.file("none");
  w.removeReconstructionFiles();
  EXPECT_FALSE(w.isSimulationRunning());
}

// Removals run on threads of their own, where a thrown error would end the
// program: a folder that cannot be listed is logged and the flag released.
TEST_F(ResultFiles, UnlistableFolderIsLoggedAndReleasesTheFlag) {
  w.reconstructionDirectory = dir.file("a-file-not-a-folder");
  touch(w.reconstructionDirectory);
  kvr::log::CaptureSink log;
  EXPECT_NO_THROW(w.removeReconstructionFiles());
  EXPECT_TRUE(log.contains("Error while listing image files in"));
  EXPECT_FALSE(w.isSimulationRunning());
  EXPECT_TRUE(fs::exists(w.reconstructionDirectory));
}

// The removal keeps the flag and the mutex it waits on alive by itself: the
// GUI may drop the World (a project closed) while a removal is still waiting.
TEST_F(ResultFiles, AWaitingRemovalOutlivesItsWorld) {
  touch(fs::path(w.projectionsDirectory) / "proj_0000.tif");
  auto world = std::make_unique<World>(w);
  world->setSimulationRunning(true);
  std::atomic<bool> started{false};
  std::thread remover([&started, raw = world.get()] {
    started = true;
    raw->removeProjectionFiles();
  });
  while (!started) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // into its wait
  world->setSimulationRunning(false);
  world.reset();  // under the sanitizers, a flag held by reference is a use after free here
  remover.join();
  EXPECT_FALSE(has("proj_0000.tif"));
}

// A removal asked for before the World moved to another project deletes the
// files of the folder it was asked for, waits on the run state it was asked
// with, and leaves the new folder alone.
TEST_F(ResultFiles, ACapturedRemovalKeepsItsFolderAndRunState) {
  fs::create_directories(w.reconstructionDirectory);
  touch(fs::path(w.projectionsDirectory) / "proj_0000.tif");
  touch(fs::path(w.reconstructionDirectory) / "rec_4x3x2.raw");
  const ResultRemoval projections = w.resultRemoval(ResultRemoval::Kind::Projections);
  const ResultRemoval reconstructions = w.resultRemoval(ResultRemoval::Kind::Reconstructions);
  const std::string oldProjections = w.projectionsDirectory;
  w.projectionsDirectory = dir.file("other/projections");
  w.reconstructionDirectory = dir.file("other/rec");
  fs::create_directories(w.projectionsDirectory);
  fs::create_directories(w.reconstructionDirectory);
  touch(fs::path(w.projectionsDirectory) / "proj_0000.tif");
  touch(fs::path(w.reconstructionDirectory) / "rec_4x3x2.raw");

  w.setSimulationRunning(true);
  std::atomic<bool> done{false};
  std::thread remover([&] {
    projections.run();
    reconstructions.run();
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done) << "a removal must wait for the run of the World it was asked on";
  w.setSimulationRunning(false);
  remover.join();

  EXPECT_FALSE(fs::exists(fs::path(oldProjections) / "proj_0000.tif"));
  EXPECT_FALSE(fs::exists(dir.file("rec") + "/rec_4x3x2.raw"));
  EXPECT_TRUE(has("proj_0000.tif"));
  EXPECT_TRUE(fs::exists(fs::path(w.reconstructionDirectory) / "rec_4x3x2.raw"));
}

}  // namespace
