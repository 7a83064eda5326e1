#include "World.h"
#include "ResultFiles.h"

#include "common/image/ImageFileUtils.h"
#include "common/core/Log.h"
#include "common/image/MemoryImage.h"
#include "common/testsupport/TempDir.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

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
  EXPECT_TRUE(removeResultFiles(w.projectionsDirectory, ResultKind::Projections).complete());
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
  EXPECT_TRUE(removeResultFiles(resultFolder(w, ResultKind::Projections), ResultKind::Projections).complete());
  // Stale scatter images would otherwise be merged into the next run's projections.
  for (const char* gone : written) EXPECT_FALSE(has(gone)) << gone;
  for (const char* kept : {"IMAGE.TIF", "photo.png", "holiday.tif", "scan.raw", "holiday.tif.4242-4.part"})
    EXPECT_TRUE(has(kept)) << kept;
  EXPECT_TRUE(w.hasAnyProjectionImage());  // holiday.tif still counts as an image
}

TEST_F(ResultFiles, ReconstructionAndTemporaryRemovals) {
  fs::create_directories(w.reconstructionDirectory);
  fs::create_directories(w.temporaryDirectory());
  const fs::path rec(w.reconstructionDirectory), tmp(w.temporaryDirectory());
  touch(rec / "rec_512x512x512.raw");
  touch(rec / "slice_7_512x512x1.raw");
  touch(rec / "notes.raw");
  touch(tmp / "processedProjs_1024x512x300.raw");
  touch(tmp / "processedProjs_1024x512x300.raw.key");
  touch(tmp / "meanFlat_1024x512.raw.partial");  // left by an interrupted run
  touch(tmp / "keep.tif");
  EXPECT_TRUE(w.hasReconstructionFiles());
  EXPECT_TRUE(w.hasTemporaryFiles());
  for (const ResultKind kind : {ResultKind::Reconstructions, ResultKind::Temporary})
    EXPECT_TRUE(removeResultFiles(resultFolder(w, kind), kind).complete());
  EXPECT_FALSE(fs::exists(rec / "rec_512x512x512.raw"));
  EXPECT_FALSE(fs::exists(rec / "slice_7_512x512x1.raw"));
  EXPECT_TRUE(fs::exists(rec / "notes.raw"));
  EXPECT_FALSE(fs::exists(tmp / "processedProjs_1024x512x300.raw"));
  EXPECT_FALSE(fs::exists(tmp / "processedProjs_1024x512x300.raw.key"));
  EXPECT_FALSE(fs::exists(tmp / "meanFlat_1024x512.raw.partial"));
  EXPECT_TRUE(fs::exists(tmp / "keep.tif"));
}

// What a change asks about before it goes: the images and volumes a removal
// of that kind would delete, never the caches or the user's own files.
TEST_F(ResultFiles, StoredResultsAreTheImagesARemovalWouldDelete) {
  struct Case {
    const char* name;
    bool projections, scatter, reconstructions;
  };
  const Case cases[] = {
      {"proj_0000.tif", true, false, false},
      {"ref_0012.edf", true, false, false},
      {"dark_10000.tif", true, false, false},
      {"proj_0000_component_002.tif", true, false, false},
      {"proj_0003512x256x1.raw", true, true, false},
      {"MCS_scatter_filtered_0010.tif", true, true, false},
      {"rec_512x512x512.raw", false, false, true},
      {"slice_7_512x512x1.raw", false, false, true},
      // caches, cut writes and the user's files
      {"meanFlat_4x3.raw", false, false, false},
      {"proj_0007.tif.4242-3.part", false, false, false},
      {"holiday.tif", false, false, false},
      {"proj_12.tif", false, false, false},
      {"notes.raw", false, false, false},
  };
  const fs::path folder = dir.path() / "results";
  for (const Case& c : cases) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    touch(folder / "readme.txt");
    touch(folder / c.name);
    EXPECT_EQ(holdsStoredResults(folder.string(), ResultKind::Projections), c.projections) << c.name;
    EXPECT_EQ(holdsStoredResults(folder.string(), ResultKind::Scatter), c.scatter) << c.name;
    EXPECT_EQ(holdsStoredResults(folder.string(), ResultKind::Reconstructions), c.reconstructions) << c.name;
  }
  EXPECT_FALSE(holdsStoredResults((dir.path() / "missing").string(), ResultKind::Projections));
  EXPECT_FALSE(holdsStoredResults("", ResultKind::Projections));
}

TEST_F(ResultFiles, AScatterRemovalKeepsTheRadiographs) {
  const fs::path p(w.projectionsDirectory);
  for (const char* name : {"proj_0000.tif", "ref_0000.tif", "dark_0000.tif", "proj_0000x4x1.raw",
                           "MCS_scatter_filtered_0000.tif", "proj_0001x4x1.raw.17-1.part"})
    touch(p / name);
  EXPECT_TRUE(removeResultFiles(resultFolder(w, ResultKind::Scatter), ResultKind::Scatter).complete());
  for (const char* gone : {"proj_0000x4x1.raw", "MCS_scatter_filtered_0000.tif", "proj_0001x4x1.raw.17-1.part"})
    EXPECT_FALSE(has(gone)) << gone;
  for (const char* kept : {"proj_0000.tif", "ref_0000.tif", "dark_0000.tif"}) EXPECT_TRUE(has(kept)) << kept;
}

TEST_F(ResultFiles, AMissingFolderHasNothingToDelete) {
  for (const std::string& folder : {dir.file("none"), std::string()}) {
    const RemovalReport report = removeResultFiles(folder, ResultKind::Reconstructions);
    EXPECT_TRUE(report.complete()) << folder;
  }
}

// Removals run on threads of their own, where a thrown error would end the
// program: a folder that cannot be listed or looked at is logged and
// reported, never taken for a folder without results.
TEST_F(ResultFiles, AnUnlistableFolderIsLoggedAndReported) {
  const std::pair<const char*, std::function<std::string()>> cases[] = {
      {"a file, not a folder",
       [this] {
         touch(dir.file("a-file-not-a-folder"));
         return dir.file("a-file-not-a-folder");
       }},
      {"a link to itself, which cannot be followed",
       [this] {
         fs::create_symlink("loop", dir.file("loop"));
         return dir.file("loop");
       }},
  };
  for (const auto& [what, make] : cases) {
    const std::string folder = make();
    kvr::log::CaptureSink log;
    RemovalReport report;
    EXPECT_NO_THROW(report = removeResultFiles(folder, ResultKind::Reconstructions)) << what;
    EXPECT_TRUE(log.contains("Error while listing image files in")) << what;
    EXPECT_FALSE(report.complete()) << what;
    EXPECT_FALSE(report.listingError.empty()) << what;
    boost::system::error_code ignored;
    EXPECT_TRUE(fs::is_symlink(folder, ignored) || fs::exists(folder)) << what;
  }
}

// A result that cannot be deleted (here a folder under a result's name, with
// a file in it) is named in the report; the others go, and the progress
// counts every one.
TEST_F(ResultFiles, AFileThatCannotBeDeletedIsReportedAndTheOthersGo) {
  const fs::path p(w.projectionsDirectory);
  touch(p / "proj_0000.tif");
  fs::create_directories(p / "proj_0001.tif");
  touch(p / "proj_0001.tif" / "keep");
  touch(p / "ref_0000.tif");
  std::vector<std::pair<std::size_t, std::size_t>> steps;
  const RemovalReport report = removeResultFiles(
      w.projectionsDirectory, ResultKind::Projections,
      [&steps](std::size_t done, std::size_t total) { steps.emplace_back(done, total); });
  ASSERT_EQ(report.failed.size(), 1u);
  EXPECT_NE(report.failed[0].find("proj_0001.tif"), std::string::npos);
  EXPECT_FALSE(report.complete());
  EXPECT_FALSE(has("proj_0000.tif"));
  EXPECT_FALSE(has("ref_0000.tif"));
  const std::vector<std::pair<std::size_t, std::size_t>> expected = {{1, 3}, {2, 3}, {3, 3}};
  EXPECT_EQ(steps, expected);
}

}  // namespace
