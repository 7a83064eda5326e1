// A projections folder is a series only when its images are one run's, ended
// whole and unchanged since: a table of what folders come to hold.

#include "runs/SeriesRecord.h"
#include "runs/SeriesText.h"

#include "common/core/FolderLock.h"
#include "common/testsupport/ChildLockHolder.h"
#include "common/testsupport/LimitedChild.h"
#include "common/testsupport/TempDir.h"
#include "runs/NewSeries.h"
#include "runs/ReconstructionSetup.h"
#include "runs/RenderRun.h"
#include "runs/Removal.h"
#include "runs/RunsTestSupport_test.h"
#include "world/SetUpLooks.h"
#include "runs/SeriesTestSupport_test.h"
#include "common/testsupport/Watchdog.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = boost::filesystem;
using Kind = runs::SeriesState::Kind;

// Four projections of a water sphere with a reference and a dark image, at
// 20 keV unless a case says otherwise; one rendering thread, so that a
// cancel after the k-th image leaves k images.
class Series : public ::testing::Test {
public:
  void SetUp() override {
    world = runs::test::fourProjectionWorld(project);
    world.setNcpu(1, false);
    world.sampleComponents.push_back(runs::test::sphereOf("H2O", 1000.0, 0.5f, 8, 16));
    folder = world.projectionsDirectory;
  }

  void acquire(const World& w) {
    World copy = w;
    RunControl control;
    runs::RenderRun(copy, control).acquire(folder);
  }
  // The console's run (which replaces the series there) stopped by a
  // cancel once `images` projections were written.
  void acquireInterrupted(const World& w, int images) {
    World copy = w;
    RunControl control;
    runs::test::CancelFromAnotherThread cancel(
        control, [images](const RunProgress& p) { return p.stepIndex == 0 && p.done == images; });
    runs::RenderRun run(copy, control);
    run.setRemoveStale(true);
    run.acquire(folder);
    ASSERT_TRUE(cancel.cancelled());
  }
  World at(double energy) const {
    World w = world;
    w.source.energy = energy;
    return w;
  }
  // A console re-run of `next` killed outright (SIGKILL, the memory killer)
  // once its clean-up is done, before its first image: what acquire has
  // done by then.
  void reRunEndedBeforeItsFirstImage(const World& next) {
    runs::SeriesRecorder record(next, folder, "Pelorix_cmd");
    runs::RunPlan plan = runs::RunPlan::ofAcquisition(next, folder, false);
    runs::removeStaleBeforeANewSeries(runs::staleUnasked(plan), folder, record);
  }
  // The folder as cp -r or an archive of whole seconds leaves it: every
  // file another with the same bytes, modified at a whole second.
  void copyWithoutTimes() const {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      const std::string path = entry.path().string();
      struct stat before {};
      ASSERT_EQ(::stat(path.c_str(), &before), 0);
      kvr::test::writeFile(path + ".copy", kvr::test::readFile(path));
      fs::rename(path + ".copy", path);
      const timespec times[2] = {{before.st_mtim.tv_sec, 0}, {before.st_mtim.tv_sec, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
  }
  std::string image(const char* name) const { return folder + "/" + name; }
  // The record as the previous version wrote it: the set-up's digest of the
  // poses as written, no word of how poses are digested, no geometry or beam.
  void recordAsBeforePosesWereRounded(const World& w) {
    const std::string path = runs::seriesRecordPath(folder);
    std::string text = kvr::test::readFile(path);
    for (const char* key : {"poses", "geometry", "beam"}) {
      const std::size_t at = text.find(std::string("setting\t") + key + "\t");
      ASSERT_NE(at, std::string::npos) << key;
      text.erase(at, text.find('\n', at) + 1 - at);
    }
    const std::size_t at = text.find("setting\tsetup\t");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, text.find('\n', at) - at, "setting\tsetup\t" + setup::seriesDigestOfPosesAsWritten(w));
    kvr::test::writeFile(path, text);
  }
  void setState(const std::string& state) {
    const std::string path = runs::seriesRecordPath(folder);
    std::string text = kvr::test::readFile(path);
    const std::size_t at = text.find("setting\tstate\t");
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = text.find('\n', at);
    text.replace(at, end - at, "setting\tstate\t" + state);
    kvr::test::writeFile(path, text);
  }

  kvr::test::TempDir project;
  World world;
  std::string folder;
  std::unique_ptr<kvr::test::ChildLockHolder> holder;
  // This program's own hold of the folder (a start asking its question).
  std::unique_ptr<kvr::FolderLock> ownLock;
};

using Reason = runs::ReconstructionSetupError::Reason;

struct SeriesCase {
  const char* name;
  std::function<void(Series&)> make;
  Kind kind;
  bool otherSetUp;
  // Fragments the text holds.
  std::vector<const char*> says;
  // Why a reconstruction does not start; none: it starts.
  std::optional<Reason> refusal;
  // What the refusal says differs between the set-ups.
  runs::ReconstructionMismatch differs = runs::ReconstructionMismatch::Nothing;
};

class SeriesStates : public Series, public ::testing::WithParamInterface<SeriesCase> {};

TEST_P(SeriesStates, AreToldFromTheRecordAndTheFolder) {
  const SeriesCase& c = GetParam();
  c.make(*this);
  // A pipe or a device a record names is refused, never waited on.
  const kvr::test::Watchdog watchdog(std::string("the series check of ") + c.name);
  const runs::SeriesState state = runs::seriesCheck(folder, world);
  EXPECT_EQ(int(state.kind), int(c.kind)) << runs::seriesStateText(state);
  EXPECT_EQ(state.otherSetUp, c.otherSetUp) << state.setUpChange;
  const std::string said = runs::seriesStateText(state);
  for (const char* fragment : c.says) EXPECT_NE(said.find(fragment), std::string::npos) << said;
  if (state.kind == Kind::Whole) {
    EXPECT_EQ(state.projections.size(), 4u);
    EXPECT_EQ(state.references.size(), 1u);
    EXPECT_EQ(state.darks.size(), 1u);
  }
}

const SeriesCase kCases[] = {
    {"NothingYet", [](Series&) {}, Kind::Empty, false, {}, Reason::NoProjectionsFolder},
    {"Whole", [](Series& t) { t.acquire(t.world); }, Kind::Whole, false, {"4 radiographs of the run of ", " at 20 keV"}},
    // The images say nothing of the names and colours shown.
    {"WholeWithAnotherLook",
     [](Series& t) {
       t.acquire(t.world);
       t.world.sampleComponents[0].name = "ball";
       t.world.sampleComponents[0].objectSample.color = glm::vec4(1.0f);
     },
     Kind::Whole, false, {}},
    {"WholeOfAnotherSetUp",
     [](Series& t) {
       t.acquire(t.world);
       t.world.sampleComponents[0].objectSample.density = 2000.0;
     },
     Kind::Whole, true, {}},
    // Another set-up that differs in what a reconstruction reads: refused,
    // naming it; in the source alone, only with the phase retrieval.
    {"WholeOfAnotherGeometry",
     [](Series& t) {
       t.acquire(t.world);
       t.world.d1 *= 1.5;
     },
     Kind::Whole, true, {}, Reason::OtherSetUp, runs::ReconstructionMismatch::Geometry},
    {"WholeOfAnotherEnergy",
     [](Series& t) {
       t.acquire(t.world);
       t.world.source.energy *= 1.5;
     },
     Kind::Whole, true, {}},
    {"WholeOfAnotherEnergyWithThePhaseRetrieval",
     [](Series& t) {
       t.acquire(t.world);
       t.world.source.energy *= 1.5;
       t.world.doPaganin = true;
     },
     Kind::Whole, true, {}, Reason::OtherSetUp, runs::ReconstructionMismatch::Beam},
    // The renderer places the sphere in single precision: a scale read back
    // through its parent's single-precision matrices (scales unlinked and
    // linked again) or an angle a whole turn away places it alike.
    {"WholeWithTheScaleRoundedToSinglePrecision",
     [](Series& t) {
       t.world.sampleComponents[0].objectSample.scale = glm::dvec3(0.002);
       t.acquire(t.world);
       t.world.sampleComponents[0].objectSample.scale = glm::dvec3(double(0.002f));
     },
     Kind::Whole, false, {}},
    // A series the previous version recorded, of a scale single precision
    // does not hold: still of the set-up shown, and reconstructed.
    {"WholeRecordedBeforePosesWereRounded",
     [](Series& t) {
       t.world.sampleComponents[0].objectSample.scale = glm::dvec3(0.002);
       t.acquire(t.world);
       t.recordAsBeforePosesWereRounded(t.world);
     },
     Kind::Whole, false, {}},
    {"WholeTurnedByAWholeTurn",
     [](Series& t) {
       t.acquire(t.world);
       t.world.sampleComponents[0].objectSample.rotation.y += 2 * 3.141592653589793;
     },
     Kind::Whole, false, {}},
    {"WholeTurnedByATenthOfADegree",
     [](Series& t) {
       t.acquire(t.world);
       t.world.sampleComponents[0].objectSample.rotation.y += 0.1 * 3.141592653589793 / 180;
     },
     Kind::Whole, true, {}},
    // A re-run at another energy stopped after two of its four projections.
    {"InterruptedReRunOfEqualCount",
     [](Series& t) {
       t.acquire(t.world);
       t.acquireInterrupted(t.at(30000.0), 2);
     },
     Kind::NotOneRun, false,
     {"2 radiographs of the run of ", " at 30 keV, 2 of an earlier run; the run was interrupted"},
     Reason::NotOneSeries},
    // A whole re-run of two projections beside the four of the first.
    {"ShorterReRun",
     [](Series& t) {
       t.acquire(t.world);
       World shorter = t.world;
       shorter.n = 2;
       t.acquire(shorter);
     },
     Kind::NotOneRun, false, {"2 radiographs of the run of ", ", 2 that no record lists"}, Reason::UnvouchedImages},
    // A shorter re-run at another energy killed once it deleted the images
    // it does not write again, before its first image: its own record
    // stands, and the old images left are no series of the new set-up.
    {"ShorterReRunEndedAbruptlyBeforeItsFirstImage",
     [](Series& t) {
       t.acquire(t.world);
       World shorter = t.at(30000.0);
       shorter.n = 2;
       t.reRunEndedBeforeItsFirstImage(shorter);
       t.world = shorter;
     },
     Kind::NotOneRun, false,
     {"0 radiographs of the run of ", " at 30 keV, 2 of an earlier run", "did not finish"},
     Reason::NotOneSeries},
    {"ReRunWithFewerReferencesEndedAbruptlyBeforeItsFirstImage",
     [](Series& t) {
       World more = t.world;
       more.Nrefs = 2;
       t.acquire(more);
       t.reRunEndedBeforeItsFirstImage(t.world);
     },
     Kind::NotOneRun, false, {"0 radiographs of the run of ", "4 of an earlier run", "did not finish"},
     Reason::NotOneSeries},
    // Every image another file of the same bytes and a whole second: the
    // content tells it is the run's.
    {"CopiedWithoutTimes",
     [](Series& t) {
       t.acquire(t.world);
       t.copyWithoutTimes();
     },
     Kind::Whole, false, {"4 radiographs of the run of "}},
    {"WrittenByAnOlderVersion",
     [](Series& t) {
       t.acquire(t.world);
       fs::remove(runs::seriesRecordPath(t.folder));
     },
     Kind::Unrecorded, false, {}},
    // Killed outright: the record still says the run goes on, and nobody holds the folder.
    {"ProgramKilled",
     [](Series& t) {
       t.acquire(t.world);
       t.setState("running");
     },
     Kind::NotOneRun, false, {"did not finish"}, Reason::NotOneSeries},
    {"ImageChangedSince",
     [](Series& t) {
       t.acquire(t.world);
       kvr::test::writeFile(t.image("proj_0001.tif"), "not the image the run wrote");
     },
     Kind::NotOneRun, false, {"3 radiographs of the run of ", "1 changed since"}, Reason::NotOneSeries},
    {"ImageCopiedIn",
     [](Series& t) {
       t.acquire(t.world);
       fs::copy_file(t.image("proj_0000.tif"), t.image("proj_0004.tif"));
     },
     Kind::NotOneRun, false, {"4 radiographs of the run of ", ", 1 that no record lists"}, Reason::UnvouchedImages},
    {"ImageDeleted",
     [](Series& t) {
       t.acquire(t.world);
       fs::remove(t.image("dark_0000.tif"));
     },
     Kind::NotOneRun, false, {"0 of 1 dark image of that run"}, Reason::NotOneSeries},
    {"BeingWrittenByAnotherProgram",
     [](Series& t) {
       t.acquire(t.world);
       t.holder = std::make_unique<kvr::test::ChildLockHolder>(t.folder);
     },
     Kind::BeingWritten, false, {"being written by Pelorix_cmd, process "}, Reason::FolderInUse},
    {"RecordUnreadable",
     [](Series& t) {
       t.acquire(t.world);
       kvr::test::writeFile(runs::seriesRecordPath(t.folder), "garbage");
     },
     Kind::NotOneRun, false, {"its record series.key cannot be read"}, Reason::NotOneSeries},
    // A sparse gigabyte: refused from its size, never read whole.
    {"RecordTooLarge",
     [](Series& t) {
       t.acquire(t.world);
       ASSERT_EQ(::truncate(runs::seriesRecordPath(t.folder).c_str(), off_t(1) << 30), 0);
     },
     Kind::NotOneRun, false, {"its record series.key is too large to be a record (1074 MB"}, Reason::NotOneSeries},
    // Images replaced by what no digest may read, each of the recorded size and time.
    {"ImageAPipeInTheRecord",
     [](Series& t) {
       t.acquire(t.world);
       runs::test::plantListedImage(t.image("proj_0001.tif"),
                                    [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); });
     },
     Kind::NotOneRun, false, {"3 radiographs of the run of ", "1 changed since"}, Reason::NotOneSeries},
    {"ImageALinkToADeviceInTheRecord",
     [](Series& t) {
       t.acquire(t.world);
       runs::test::plantListedImage(t.image("ref_0000.tif"),
                                    [](const std::string& p) { fs::create_symlink("/dev/zero", p); });
     },
     Kind::NotOneRun, false, {"0 of 1 reference image of that run", "1 changed since"}, Reason::NotOneSeries},
};

// The reconstruction takes a folder as a series only when it is one, before
// any image is read.
TEST_P(SeriesStates, DecideWhetherAReconstructionStarts) {
  const SeriesCase& c = GetParam();
  c.make(*this);
  const kvr::test::Watchdog watchdog(std::string("the reconstruction's series check of ") + c.name);
  try {
    const runs::ReconstructionImages images = runs::ReconstructionSetup(world).prepare();
    EXPECT_FALSE(c.refusal) << "started on: " << images.series;
  } catch (const runs::ReconstructionSetupError& e) {
    ASSERT_TRUE(c.refusal) << e.what();
    EXPECT_EQ(int(e.reason()), int(*c.refusal)) << e.what();
    EXPECT_EQ(int(e.mismatch()), int(c.differs)) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, SeriesStates, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SeriesCase>& info) { return std::string(info.param.name); });

// A copy found whole through its images' content has its record written
// again with the copy's files as they are, by whoever read the folder (the
// reading itself writes nothing): the next check, in this process or
// another, compares their status alone. The digests stay, for the next copy.
TEST_F(Series, ACopysRecordIsRefreshedOnceFoundWhole) {
  acquire(world);
  copyWithoutTimes();
  const std::string record = runs::seriesRecordPath(folder);
  const std::optional<kvr::MadeFrom> copied = kvr::readRecord(record);
  ASSERT_TRUE(copied);
  const kvr::FileIdentity asCopied = kvr::FileIdentity::of(record);
  const runs::SeriesFolder read = runs::readSeriesFolder(folder);
  ASSERT_EQ(int(runs::judgeSeries(read, world).kind), int(Kind::Whole));
  EXPECT_EQ(kvr::FileIdentity::of(record), asCopied) << "the reading wrote the record";
  ASSERT_TRUE(read.copied);
  runs::refreshCopiedSeries(read);
  const std::optional<kvr::MadeFrom> refreshed = kvr::readRecord(runs::seriesRecordPath(folder));
  ASSERT_TRUE(refreshed);
  ASSERT_EQ(refreshed->outputs().size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    const kvr::FileIdentity& image = refreshed->outputs()[i];
    EXPECT_EQ(image, kvr::FileIdentity::of(image.path)) << image.path;
    EXPECT_EQ(image.digest, copied->outputs()[i].digest) << image.path;
  }
  EXPECT_EQ(refreshed->settings(), copied->settings());
}

// A whole series beside images its record does not list (the console
// program keeps them): the reconstruction names them, the first few and how
// many others, and says to delete them.
TEST_F(Series, TheRefusalOfImagesNoRecordListsNamesThemAndSaysToDeleteThem) {
  acquire(world);
  for (const char* name : {"proj_0004.tif", "proj_0005.tif", "proj_0006.tif", "proj_0007.tif", "ref_0001.tif"})
    fs::copy_file(image("proj_0000.tif"), image(name));
  try {
    runs::ReconstructionSetup(world).prepare();
    ADD_FAILURE() << "started";
  } catch (const runs::ReconstructionSetupError& e) {
    const std::string text = e.what();
    EXPECT_EQ(int(e.reason()), int(Reason::UnvouchedImages)) << text;
    EXPECT_NE(text.find("holds 5 image(s)"), std::string::npos) << text;
    EXPECT_NE(text.find("(proj_0004.tif, proj_0005.tif, proj_0006.tif and 2 others)"), std::string::npos) << text;
    EXPECT_NE(text.find("Delete them"), std::string::npos) << text;
    EXPECT_EQ(text.find("Run the acquisition again"), std::string::npos) << text;
    EXPECT_EQ(e.detail(), "proj_0004.tif, proj_0005.tif, proj_0006.tif and 2 others");
  }
}

// A record whose lines would take more memory than the process has left is
// not read, and the folder is not judged: the reconstruction says memory and
// the limit met, and never to run the acquisition again, which would only
// replace a series nothing is known to be wrong with.
TEST_F(Series, ARecordRefusedForTheMemoryLeftIsToldAsMemoryNotAsASeriesToRunAgain) {
  acquire(world);
  std::string text = "Pelorix made-from 2\n";
  for (int i = 0; i < 500000; ++i) text += "setting\ta\t1\n";
  kvr::test::writeFile(runs::seriesRecordPath(folder), text + "end\n");
  const kvr::test::ChildEnd end = kvr::test::runWorkInChild(
      [this]() -> std::string {
        try {
          runs::ReconstructionSetup(world).prepare();
        } catch (const runs::ReconstructionSetupError& e) {
          return std::to_string(int(e.reason())) + " " + e.what();
        }
        return "started";
      },
      {0, 16u << 20});
  ASSERT_TRUE(end.inTime);
  EXPECT_EQ(end.said.rfind(std::to_string(int(Reason::NotOneSeries)) + " There is not enough memory to judge the "
                                                                       "projections folder ",
                           0),
            0u)
      << end.said;
  for (const char* words : {": its record series.key cannot be read: its 500002 lines need 32 MB of memory, the data "
                            "limit of the process (ulimit -d) leaves the program ",
                            "Free memory or raise that limit, then start the reconstruction again."})
    EXPECT_NE(end.said.find(words), std::string::npos) << words << "\n" << end.said;
  EXPECT_EQ(end.said.find("acquisition again"), std::string::npos) << end.said;
  EXPECT_TRUE(fs::exists(image("proj_0000.tif")));
}

// The record lists every image as the run writes it, and says it is running
// meanwhile; another program reading the folder then sees how far it got.
TEST_F(Series, TheRecordFollowsTheRunAndEndsWhole) {
  RunControl control;
  std::vector<std::size_t> listed;
  control.setProgressCallback([&](const RunProgress&) {
    const std::optional<kvr::MadeFrom> made = kvr::readRecord(runs::seriesRecordPath(folder));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->settingValue("state"), std::string("running"));
    listed.push_back(made->outputs().size());
  });
  runs::RenderRun(world, control).acquire(folder);
  ASSERT_EQ(listed.size(), 6u);
  const std::optional<kvr::MadeFrom> made = kvr::readRecord(runs::seriesRecordPath(folder));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->settingValue("state"), std::string("whole"));
  EXPECT_EQ(made->outputs().size(), 6u);
  for (const kvr::FileIdentity& image : made->outputs()) EXPECT_EQ(image.digest.size(), 32u) << image.path;
}

}  // namespace

namespace {

// A file's modification time moved by `seconds`.
void shiftModified(const std::string& path, long seconds) {
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0) << path;
  const timespec times[2] = {status.st_atim, {status.st_mtim.tv_sec + seconds, status.st_mtim.tv_nsec}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// What the folder holds after a run of 6 projections was killed outright
// (over an earlier whole run of 4), once its record listed its first two
// images and it had written two more; and which images, of those its record
// does not list, are proven its own.
struct KilledRunCase {
  const char* name;
  std::function<void(Series&)> plant;
  std::vector<std::string> itsOwn;
};

void PrintTo(const KilledRunCase& c, std::ostream* os) { *os << c.name; }

class KilledRun : public Series, public ::testing::WithParamInterface<KilledRunCase> {};

TEST_P(KilledRun, ImagesItsRecordDoesNotListAreItsOwnOnlyByProof) {
  const KilledRunCase& c = GetParam();
  runs::test::fakeRun(world, folder, 1.0f, runs::SeriesEnd::Whole);
  World longer = world;
  longer.n = 6;
  runs::test::killedRun(longer, folder, 2.0f, 2, 4);
  c.plant(*this);
  if (IsSkipped()) return;
  const std::optional<kvr::MadeFrom> record = kvr::readRecord(runs::seriesRecordPath(folder));
  ASSERT_TRUE(record);
  std::vector<std::string> names;
  for (const kvr::FileIdentity& file : runs::unlistedImagesOfItsRun(folder, *record))
    names.push_back(fs::path(file.path).filename().string());
  EXPECT_EQ(names, c.itsOwn);
  // The folder's reading and its removal take the same images.
  if (holder) return;
  const runs::SeriesFolder read = runs::readSeriesFolder(folder);
  EXPECT_EQ(read.state.ending, runs::SeriesState::Ending::NotFinished);
  const int proven = int(std::count_if(c.itsOwn.begin(), c.itsOwn.end(),
                                       [](const std::string& name) { return name.rfind("proj_", 0) == 0; }));
  EXPECT_EQ(read.state.tallies[0].ofRun, 2 + proven) << runs::seriesStateText(read.state);
  std::vector<std::string> removed;
  std::vector<std::string> kept;
  const runs::ProjectFolder here = runs::resolveFolder(folder);
  for (const runs::Vouched& file :
       runs::RecordSweep(here, ResultKind::Projections, here, kept).seriesImages())
    if (file.kind == runs::MadeKind::SeriesImages) removed.push_back(fs::path(file.file).filename().string());
  for (const std::string& name : c.itsOwn)
    EXPECT_NE(std::find(removed.begin(), removed.end(), name), removed.end()) << name;
  EXPECT_EQ(removed.size(), 2 + c.itsOwn.size()) << ::testing::PrintToString(removed);
}

const KilledRunCase kKilledRunCases[] = {
    {"AsTheRunLeftThem", [](Series&) {}, {"proj_0002.tif", "proj_0003.tif"}},
    // Times say nothing either way: an image of the run touched long after
    // is its own, a copy with the times of one of its images is not.
    {"AnImageOfTheRunTouchedLongAfter", [](Series& t) { shiftModified(t.image("proj_0003.tif"), 600); },
     {"proj_0002.tif", "proj_0003.tif"}},
    {"ACopyOfOneOfItsImagesAtAnotherNameItWrites",
     [](Series& t) { runs::test::copyKeepingTimes(t.image("proj_0002.tif"), t.image("proj_0004.tif")); },
     {"proj_0002.tif", "proj_0003.tif"}},
    {"CopiesAtNamesBeyondItsCounts",
     [](Series& t) {
       runs::test::copyKeepingTimes(t.image("proj_0002.tif"), t.image("proj_2990.tif"));
       runs::test::copyKeepingTimes(t.image("proj_0003.tif"), t.image("proj_2994.tif"));
       runs::test::copyKeepingTimes(t.image("proj_0002.tif"), t.image("ref_0050.tif"));
     },
     {"proj_0002.tif", "proj_0003.tif"}},
    {"ARadiographOfTheUsersCopiedInWithItsTimes",
     [](Series& t) {
       runs::test::writeFakeImage(t.world, t.project.file("mine.tif"), 7.0f);
       runs::test::copyKeepingTimes(t.project.file("mine.tif"), t.image("proj_0005.tif"));
     },
     {"proj_0002.tif", "proj_0003.tif"}},
    // A file the run wrote that has a second name elsewhere: the user's doing.
    {"OneOfItsImagesWithASecondName",
     [](Series& t) { fs::create_hard_link(t.image("proj_0003.tif"), t.project.file("keep.tif")); },
     {"proj_0002.tif"}},
    {"AUsersFileLinkedInAtANameItWrites",
     [](Series& t) {
       runs::test::writeFakeImage(t.world, t.project.file("mine.tif"), 7.0f);
       fs::create_hard_link(t.project.file("mine.tif"), t.image("proj_0005.tif"));
     },
     {"proj_0002.tif", "proj_0003.tif"}},
    {"OneOfItsImagesReplacedAfterTheKill",
     [](Series& t) { runs::test::writeFakeImage(t.world, t.image("proj_0003.tif"), 7.0f); },
     {"proj_0002.tif"}},
    // Another run's image written at its name since (a run of another program, killed too).
    {"AnotherRunsImageAtANameItWrites",
     [](Series& t) { runs::test::writeFakeImage(t.world, t.image("proj_0005.tif"), 2.0f, kvr::newRunId()); },
     {"proj_0002.tif", "proj_0003.tif"}},
    // A name the run never writes, whatever the file says: its mark forged
    // (the run's id is in its record, for anyone to read).
    {"ItsMarkForgedBeyondItsCounts",
     [](Series& t) {
       const std::string run = *kvr::readRecord(runs::seriesRecordPath(t.folder))->settingValue("run");
       runs::test::writeFakeImage(t.world, t.image("proj_0090.tif"), 3.0f, run);
       runs::test::writeFakeImage(t.world, t.image("dark_0001.tif"), 3.0f, run);
     },
     {"proj_0002.tif", "proj_0003.tif"}},
    {"ALinkAtANameItWrites",
     [](Series& t) { fs::create_symlink(t.image("proj_0002.tif"), t.image("proj_0004.tif")); },
     {"proj_0002.tif", "proj_0003.tif"}},
    {"AnotherUsersImage",
     [](Series& t) {
       const passwd* nobody = ::getpwnam("nobody");
       if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "giving a file to another user needs root and a user nobody";
       ASSERT_EQ(::lchown(t.image("proj_0003.tif").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
     },
     {"proj_0002.tif"}},
    // cp -r gives every file the time of the copy: the proof goes with the images.
    {"TheFolderCopiedWithoutItsTimes", [](Series& t) { t.copyWithoutTimes(); }, {"proj_0002.tif", "proj_0003.tif"}},
    {"ARecordOfAnEarlierVersion",
     [](Series& t) {
       runs::test::rewriteRecord(runs::seriesRecordPath(t.folder), [](runs::test::RecordParts& parts) {
         std::vector<std::pair<std::string, std::string>> kept;
         for (const auto& setting : parts.settings)
           if (setting.first != "run") kept.push_back(setting);
         parts.settings = kept;
       });
     },
     {}},
    // A new run's start holds the folder while it asks its question: the
    // folder's line and the question count the killed run's images alike.
    {"WhileThisProgramHoldsTheFolder",
     [](Series& t) { t.ownLock = std::make_unique<kvr::FolderLock>(t.folder, "Pelorix"); },
     {"proj_0002.tif", "proj_0003.tif"}},
    {"WhileAnotherProgramHoldsTheFolder",
     [](Series& t) { t.holder = std::make_unique<kvr::test::ChildLockHolder>(t.folder); }, {}},
};

INSTANTIATE_TEST_SUITE_P(Folders, KilledRun, ::testing::ValuesIn(kKilledRunCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The band images of a killed run are its own within its bands, of its
// radiographs and reference images; a band beyond them, or of a dark image,
// is no name it writes.
TEST_F(Series, AKilledRunsBandImagesAreItsOwnWithinItsBands) {
  World banded = world;
  banded.saveImageComponentsSeparately = true;
  banded.components = 2;
  // Two band images and their radiograph listed, the next three not.
  runs::test::killedRun(banded, folder, 2.0f, 3, 6);
  fs::copy_file(image("proj_0001_component_001.tif"), image("proj_0001_component_002.tif"));
  fs::copy_file(image("proj_0001_component_001.tif"), image("dark_0000_component_001.tif"));
  std::vector<std::string> names;
  for (const kvr::FileIdentity& file :
       runs::unlistedImagesOfItsRun(folder, *kvr::readRecord(runs::seriesRecordPath(folder))))
    names.push_back(fs::path(file.path).filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"proj_0001.tif", "proj_0001_component_000.tif",
                                             "proj_0001_component_001.tif"}));
}

// With "Save spectrum components individually" the band images are the
// series' own: its record lists them, the series stays whole beside them,
// and Stop removes them with the images.
TEST_F(Series, TheBandImagesAreListedWithTheirSeriesAndGoWithIt) {
  World banded = world;
  banded.saveImageComponentsSeparately = true;
  RunControl control;
  runs::RenderRun run(banded, control);
  run.acquire(folder);
  std::set<std::string> bands;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (bandImageName(entry.path().filename().string())) bands.insert(kvr::normalPath(entry.path()));
  EXPECT_EQ(bands.size(), 5u) << "one band of each radiograph and reference image";
  const std::optional<kvr::MadeFrom> made = kvr::readRecord(runs::seriesRecordPath(folder));
  ASSERT_TRUE(made);
  std::set<std::string> listed;
  for (const kvr::FileIdentity& file : made->outputs())
    if (bandImageName(fs::path(file.path).filename().string())) listed.insert(file.path);
  EXPECT_EQ(listed, bands);
  EXPECT_EQ(runs::seriesCheck(folder, banded).kind, Kind::Whole);

  EXPECT_TRUE(runs::removeVouched(runs::writtenByTheRun(runs::ProjectFolders::of(banded), run.written())).complete());
  EXPECT_TRUE(fs::is_empty(folder)) << "Stop takes every file the run wrote";
}

// A mesh copied with its times (cp -a) is the recorded one by its content,
// read with the folder; the judgement against the World looks at the
// mesh's status alone, so that a window may make it: what changed after the
// folder was read is named, and nothing is read to tell it.
TEST_F(Series, AMeshIsReadWithTheFolderAndJudgedByItsStatus) {
  const std::string mesh = project.file("data/mesh.stl");
  fs::create_directories(project.path() / "data");
  kvr::test::writeFile(mesh, "solid sphere");
  acquire(world);
  const std::string copy = mesh + ".copy";
  fs::copy_file(mesh, copy);
  struct stat original {};
  ASSERT_EQ(::stat(mesh.c_str(), &original), 0);
  const timespec times[2] = {original.st_mtim, original.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
  fs::rename(copy, mesh);

  const runs::SeriesFolder read = runs::readSeriesFolder(folder);
  runs::SeriesState state = runs::judgeSeries(read, world);
  EXPECT_EQ(int(state.kind), int(Kind::Whole)) << runs::seriesStateText(state);
  EXPECT_FALSE(state.otherSetUp) << state.setUpChange;

  // Replaced by a pipe since: its status differs, and the pipe is not opened.
  const kvr::test::Watchdog watchdog("judging a series whose mesh became a pipe");
  fs::remove(mesh);
  ASSERT_EQ(::mkfifo(mesh.c_str(), 0600), 0);
  state = runs::judgeSeries(read, world);
  EXPECT_TRUE(state.otherSetUp);
  EXPECT_EQ(state.setUpChange, "computed from another mesh: mesh.stl has changed");
}

// While it reads the series, the reconstruction holds the folder: a console
// run started then is refused instead of replacing what is being read.
TEST_F(Series, AReconstructionHoldsTheProjectionsFolderWhileItRuns) {
  acquire(world);
  world.updateAutoGeomConfig();
  RunControl control;
  std::optional<kvr::FolderLock::Holder> holder;
  control.setProgressCallback([&](const RunProgress&) {
    if (!holder) holder = kvr::FolderLock::holder(folder);
  });
  EXPECT_FALSE(runs::ReconstructionSetup(world).run(-1, control).empty());
  ASSERT_TRUE(holder);
  EXPECT_NE(holder->text().find("Pelorix reconstruction"), std::string::npos) << holder->text();
  EXPECT_TRUE(holder->isReconstruction()) << holder->text();
  EXPECT_TRUE(holder->isThisProcess()) << holder->text();
  EXPECT_FALSE(kvr::FolderLock::holder(folder));
}

}  // namespace
