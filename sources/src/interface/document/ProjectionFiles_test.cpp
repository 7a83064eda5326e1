// The listing of the projections folder: the same answer as reading the
// folder, kept current by the document's removals and by reread, and never
// read on the thread that asks.

#include "interface/document/ProjectDocument.h"
#include "interface/document/ProjectionFiles.h"

#include "common/image/ImageFileUtils.h"
#include "common/image/MadeFrom.h"
#include "common/image/MemoryImage.h"
#include "common/core/Log.h"
#include "interface/bus/WorldAccessor.h"
#include "world/ResultFiles.h"
#include "interface/testing/EventWait.h"
#include "runs/SeriesTestSupport_test.h"
#include "common/testsupport/ChildLockHolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = boost::filesystem;

using kvr::test::waitFor;

void writeImage(const std::string& folder, const std::string& name, int width, int height) {
  fs::create_directories(folder);
  writeToTiffFile(fs::path(folder) / name, *allocateMemoryImage(ImageDataType::Float32, width, height, 1));
}

// Two radiographs, a reference and a dark image of 6 x 4 pixels.
World seriesWorld(const std::string& folder) {
  World world;
  world.projectionsDirectory = folder;
  world.width = 6;
  world.height = 4;
  world.n = 2;
  world.Nrefs = 1;
  world.Ndarks = 1;
  return world;
}

// A record of a whole run vouching for every series image of the folder:
// what a removal of the projections takes.
void recordTheImages(const std::string& folder) {
  kvr::MadeFrom made;
  made.setting("state", "whole");
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (isSeriesImageName(entry.path().filename().string())) made.output(entry.path());
  kvr::writeRecord(folder + "/series.key", made);
}

void writeSeries(const World& world) {
  for (const char* name : {"proj_0000.tif", "proj_0001.tif", "ref_0000.tif", "dark_0000.tif"})
    writeImage(world.projectionsDirectory, name, world.width, world.height);
  recordTheImages(world.projectionsDirectory);
}

struct FolderCase {
  const char* what;
  std::function<void(World&)> prepare;
};

class Listing : public ::testing::TestWithParam<FolderCase> {};

// Reading the folder through World::hasProjectionFiles is the reference.
TEST_P(Listing, AnswersAsReadingTheFolderDoes) {
  QTemporaryDir root;
  World world = seriesWorld(root.path().toStdString() + "/projections");
  GetParam().prepare(world);
  const ProjectionListing listing = listProjectionFiles(world.projectionsDirectory);
  EXPECT_EQ(holdsCompleteSeries(listing, world), world.hasProjectionFiles()) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Folders, Listing,
    ::testing::Values(
        FolderCase{"complete", [](World& w) { writeSeries(w); }},
        FolderCase{"no dark image",
                   [](World& w) {
                     writeSeries(w);
                     fs::remove(fs::path(w.projectionsDirectory) / "dark_0000.tif");
                   }},
        FolderCase{"a radiograph of another width",
                   [](World& w) {
                     writeSeries(w);
                     writeImage(w.projectionsDirectory, "proj_0001.tif", w.width + 1, w.height);
                   }},
        FolderCase{"a series image that is no image",
                   [](World& w) {
                     writeSeries(w);
                     fs::remove(fs::path(w.projectionsDirectory) / "ref_0000.tif");
                     fs::ofstream(fs::path(w.projectionsDirectory) / "ref_0000.tif") << "not a TIFF";
                   }},
        FolderCase{"more projections asked for than written",
                   [](World& w) {
                     writeSeries(w);
                     w.n = 3;
                   }},
        FolderCase{"no series asked for, empty folder",
                   [](World& w) {
                     fs::create_directories(w.projectionsDirectory);
                     w.n = w.Nrefs = w.Ndarks = 0;
                   }},
        FolderCase{"no folder", [](World&) {}}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return "case" + std::to_string(info.index); });

std::vector<std::string> errorsIn(const kvr::log::CaptureSink& log) {
  std::vector<std::string> errors;
  for (const auto& record : log.records())
    if (record.severity >= boost::log::trivial::error) errors.push_back(record.message);
  return errors;
}

struct ImageCase {
  const char* what;
  std::function<void(const fs::path&)> prepare;
  std::optional<std::pair<int, int>> size;
  bool errorLogged;
};

// A file gone under the listing is no error; an existing file whose header
// cannot be read is one, and is listed as unmeasured.
TEST(SeriesImage, IsMeasuredSkippedWhenGoneAndAnErrorOnlyWhenItExists) {
  const ImageCase cases[] = {
      {"an image", [](const fs::path& p) { writeImage(p.parent_path().string(), p.filename().string(), 6, 4); },
       std::make_pair(6, 4), false},
      {"deleted before its header was read", [](const fs::path&) {}, std::nullopt, false},
      {"not a TIFF", [](const fs::path& p) { fs::ofstream(p) << "not a TIFF"; }, std::make_pair(-1, -1), true},
  };
  for (const ImageCase& c : cases) {
    QTemporaryDir root;
    const fs::path image = fs::path(root.path().toStdString()) / "proj_0000.tif";
    c.prepare(image);
    kvr::log::CaptureSink log;
    EXPECT_EQ(measureSeriesImage(image), c.size) << c.what;
    EXPECT_EQ(!errorsIn(log).empty(), c.errorLogged) << c.what;
  }
}

// From the ten-thousandth image on, the World names the images with five
// digits: the listing takes them as the World's own test does.
TEST(SeriesImage, ImagesPastTheTenThousandthAreListed) {
  QTemporaryDir root;
  const std::string folder = root.path().toStdString() + "/projections";
  const std::string name = seriesFileName("proj_", 10000, ".tif");
  writeImage(folder, name, 6, 4);
  const ProjectionListing listing = listProjectionFiles(folder);
  ASSERT_EQ(listing.sizes.count(name), 1u) << name;
  EXPECT_EQ(listing.sizes.at(name), std::make_pair(6, 4));
}

// Images deleted while the folder is listed: the listing says nothing of
// them, and what it holds is what the folder held.
TEST(SeriesImage, AListingRacingADeletionLogsNoErrorAndHoldsOnlyRealImages) {
  QTemporaryDir root;
  const std::string folder = root.path().toStdString() + "/projections";
  kvr::log::CaptureSink log;
  for (int round = 0; round < 5; ++round) {
    std::vector<fs::path> images;
    for (int i = 0; i < 300; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "proj_%04d.tif", i);
      writeImage(folder, name, 6, 4);
      images.push_back(fs::path(folder) / name);
    }
    // The deletion goes from the end, the listing mostly from the start: they meet.
    QFuture<ProjectionListing> listing = QtConcurrent::run([folder] { return listProjectionFiles(folder); });
    for (auto it = images.rbegin(); it != images.rend(); ++it) fs::remove(*it);
    const ProjectionListing listed = listing.result();
    for (const auto& [name, size] : listed.sizes) EXPECT_EQ(size, std::make_pair(6, 4)) << name;
  }
  EXPECT_EQ(errorsIn(log), std::vector<std::string>{});
}

// A whole series is told against a set-up by the digests kept for the
// set-up's state, as given: none while they are being taken, and no digest
// is taken by the listing; their news is told as a listing's. A folder that
// holds no whole series needs none, is told at once, and has no news of them.
TEST(SeriesJudgement, TellsAWholeSeriesByTheDigestsKeptForTheSetUp) {
  QTemporaryDir root;
  const std::string folder = root.path().toStdString() + "/projections";
  const World rendered = seriesWorld(folder);
  runs::test::fakeRun(rendered, folder, 1.0f, runs::SeriesEnd::Whole);
  World shown = rendered;
  shown.source.voltage += 1000.0;
  ProjectionFileState files;
  std::optional<setup::SetUpDigests> kept;  // being taken
  files.setDigests([&kept](const World&) { return kept; });
  EXPECT_FALSE(files.series(shown)) << "the folder is being listed";
  ASSERT_TRUE(waitFor([&] { return files.listingFor(shown) != nullptr; }));
  int digests = 0;
  const setup::DigestHook before = setup::setDigestHook([&digests] { ++digests; });
  EXPECT_FALSE(files.series(shown)) << "its digests are being taken";
  EXPECT_FALSE(files.computedFrom(shown));
  EXPECT_FALSE(files.reconstructionMismatch(shown));
  setup::setDigestHook(before);
  EXPECT_EQ(digests, 0) << "the listing took a digest";

  kept = setup::digestsOf(shown);
  QSignalSpy told(&files, &ProjectionFileState::listed);
  files.digestsTaken();
  EXPECT_EQ(told.count(), 1);
  ASSERT_TRUE(files.series(shown));
  EXPECT_EQ(files.series(shown)->differs, SeriesState::Differs::SetUp);
  EXPECT_EQ(files.computedFrom(shown), false);
  EXPECT_EQ(files.reconstructionMismatch(shown), runs::ReconstructionMismatch::Nothing) << "the source alone differs";
  kept = setup::digestsOf(rendered);
  EXPECT_EQ(files.computedFrom(rendered), true);

  runs::test::fakeRun(rendered, folder, 1.0f, runs::SeriesEnd::Interrupted, 1);
  files.reread();
  ASSERT_TRUE(waitFor([&] { return files.listingFor(shown) != nullptr; }));
  kept.reset();
  told.clear();
  files.digestsTaken();
  EXPECT_EQ(told.count(), 0);
  ASSERT_TRUE(files.series(shown));
  EXPECT_EQ(files.series(shown)->kind, SeriesState::Kind::NotOneRun);
  EXPECT_EQ(files.computedFrom(shown), false);
  EXPECT_EQ(files.reconstructionMismatch(shown), runs::ReconstructionMismatch::Nothing);
}

// The document's listing as the views see it through the bus.
class DocumentListing : public ::testing::Test {
protected:
  DocumentListing() {
    World& w = doc.world();
    w = seriesWorld(root.path().toStdString() + "/projections");
    w.projectLoaded = true;
    w.projectDirectory = root.path().toStdString();
    w.reconstructionDirectory = root.path().toStdString() + "/reconstructions";
    writeSeries(w);
  }
  ~DocumentListing() override { doc.waitForRemovals(5000); }
  std::optional<bool> listed() { return WorldAccessor::listedProjectionFiles(doc.world()); }

  QTemporaryDir root;
  ProjectDocument doc;
};

TEST_F(DocumentListing, IsReadOnceInTheBackgroundAndFollowsTheRemovalsAndTheRuns) {
  QSignalSpy told(WorldAccessor::instance(), &WorldAccessor::onProjectionFilesListed);
  EXPECT_EQ(listed(), std::nullopt) << "the first question starts the listing";
  ASSERT_TRUE(waitFor([&] { return told.count() > 0; }));
  EXPECT_EQ(listed(), true);
  EXPECT_TRUE(WorldAccessor::hasProjectionFiles(doc.world()));

  // Other questions of the same folder read nothing: a new width is answered from the listing.
  doc.world().width = 7;
  EXPECT_EQ(listed(), false);
  doc.world().width = 6;

  doc.deleteResults(ResultKind::Projections);
  EXPECT_EQ(listed(), false) << "the images being deleted count as gone";
  ASSERT_TRUE(waitFor([&] { return doc.waitForRemovals(0) && told.count() > 1; }));
  EXPECT_EQ(listed(), false);

  // A run writes the folder and says so when it ends.
  doc.projectionFiles().filesGoing(doc.world().projectionsDirectory);
  writeSeries(doc.world());
  EXPECT_EQ(listed(), false);
  doc.projectionFiles().reread();
  ASSERT_TRUE(waitFor([&] { return listed() == std::optional<bool>(true); }));
}

// The document's listing asked for while its removal deletes the images: no
// error, and once the removal has ended the listing is the folder's.
TEST_F(DocumentListing, AListingRacingARemovalLogsNoErrorAndEndsAsTheFolder) {
  for (int i = 0; i < 300; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "proj_%04d.tif", i);
    writeImage(doc.world().projectionsDirectory, name, 6, 4);
  }
  recordTheImages(doc.world().projectionsDirectory);
  kvr::log::CaptureSink log;
  QSignalSpy told(WorldAccessor::instance(), &WorldAccessor::onProjectionFilesListed);
  EXPECT_EQ(listed(), std::nullopt);
  doc.deleteResults(ResultKind::Projections);
  ASSERT_TRUE(waitFor([&] { return doc.waitForRemovals(0) && told.count() > 0 && listed().has_value(); }));
  EXPECT_EQ(listed(), doc.world().hasProjectionFiles());
  EXPECT_EQ(listed(), false);
  EXPECT_EQ(errorsIn(log), std::vector<std::string>{});
}

// The images begin to go while the folder is being listed: the listing, read
// before they went, does not say they are there until the folder is read again.
TEST_F(DocumentListing, AListingUnderWayWhenTheImagesBeginToGoSaysNoneAreThere) {
  ASSERT_TRUE(waitFor([&] { return listed() == std::optional<bool>(true); }));
  QSignalSpy done(&doc.projectionFiles(), &ProjectionFileState::listed);
  doc.projectionFiles().reread();
  doc.projectionFiles().filesGoing(doc.world().projectionsDirectory);
  ASSERT_TRUE(waitFor([&] { return done.count() > 0; }));
  EXPECT_EQ(listed(), false);
  doc.projectionFiles().reread();
  ASSERT_TRUE(waitFor([&] { return listed() == std::optional<bool>(true); })) << "nothing was deleted";
}

// The folder keeps changing while it is listed (a run of another program
// writes there, and its watch says so at every image): each listing that
// ends is shown while the next is read, so the views follow the folder
// however often it changes.
TEST_F(DocumentListing, AFolderThatKeepsChangingIsShownAsEachListingEnds) {
  auto permits = std::make_shared<QSemaphore>();
  auto calls = std::make_shared<std::atomic<int>>(0);
  // However the test ends, no listing stays blocked.
  const std::shared_ptr<void> unblock(nullptr, [permits](void*) { permits->release(1000); });
  doc.projectionFiles().setLister([permits, calls](const std::string& folder) {
    ++*calls;
    permits->acquire();
    return listProjectionFiles(folder);
  });
  QSignalSpy done(&doc.projectionFiles(), &ProjectionFileState::listed);
  EXPECT_EQ(listed(), std::nullopt);
  ASSERT_TRUE(waitFor([&] { return *calls >= 1; }));
  doc.projectionFiles().refresh();  // changed while the first listing reads
  permits->release();
  ASSERT_TRUE(waitFor([&] { return done.count() > 0; })) << "the first listing is shown";
  EXPECT_EQ(listed(), true);
  ASSERT_TRUE(waitFor([&] { return *calls >= 2; })) << "and the folder is read again";
}

// Another program's run killed outright leaves the folder as it was, its
// name file too: nothing the watch could see. The document asks after the
// folder's lock every kOtherRunLookMs while such a run holds it, and finds it
// free that soon, not whenever the folder next changes.
TEST_F(DocumentListing, AnotherProgramsRunKilledOutrightIsFoundGoneWithinTheLookInterval) {
  auto run = std::make_unique<kvr::test::ChildLockHolder>(doc.world().projectionsDirectory);
  const auto beingWritten = [&] {
    const std::optional<SeriesState> state = doc.projectionFiles().series(doc.world());
    return state && state->kind == SeriesState::Kind::BeingWritten;
  };
  ASSERT_TRUE(waitFor(beingWritten));
  QElapsedTimer clock;
  clock.start();
  ASSERT_EQ(::kill(run->pid(), SIGKILL), 0);
  ASSERT_TRUE(waitFor([&] { return doc.projectionFiles().series(doc.world()) && !beingWritten(); }));
  EXPECT_LT(clock.elapsed(), 10 * ProjectDocument::kOtherRunLookMs);
  EXPECT_EQ(listed(), true) << "the series it left";
}

TEST_F(DocumentListing, AnotherFolderIsListedWhenItIsAskedFor) {
  ASSERT_TRUE(waitFor([&] { return listed().has_value(); }));
  World other = seriesWorld(root.path().toStdString() + "/other");
  writeSeries(other);
  doc.world().projectionsDirectory = other.projectionsDirectory;
  EXPECT_EQ(listed(), std::nullopt);
  ASSERT_TRUE(waitFor([&] { return listed() == std::optional<bool>(true); }));
}

}  // namespace
