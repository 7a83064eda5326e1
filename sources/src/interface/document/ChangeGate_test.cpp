// The one decision before a change of the open project: refused while work
// it would make stale runs, asked when the document found stored what it
// would delete, once per gesture.

#include "interface/document/ChangeGate.h"

#include "common/core/FolderLock.h"
#include "common/testsupport/ChildLockHolder.h"
#include "common/testsupport/TempDir.h"
#include "world/World.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

using document::ChangeGate;
using document::Work;
using Verdict = ChangeGate::Verdict;

// Puts a gate on a clock the test moves by hand and a question that records what it was shown and
// gives a preset answer. The lock check keeps its default, otherProcessHolder, so the tests look
// at real locks in the temporary folder.
struct Bench {
  kvr::test::TempDir dir;
  World world;
  std::chrono::steady_clock::time_point now{};
  std::vector<WorldAccessor::StoredResults> questions;
  bool answer = true;
  // What the document found that the change would delete.
  WorldAccessor::StoredResults found{true, false, true};
  // Both callbacks read the members when called, so a test can change now or answer between two
  // calls of admit. They hold this, so a Bench must stay where it was built: a copy's gate would
  // still use the first one's clock and answer.
  ChangeGate gate{[this] { return now; }, [this](const WorldAccessor::StoredResults& found) {
                    questions.push_back(found);
                    return answer;
                  }};

  // projectLoaded must be true, or admit lets every change go before it looks at anything else.
  // The two result folders are only named here; write creates them when a test needs them.
  Bench() {
    world.projectLoaded = true;
    world.projectDirectory = dir.path().string();
    world.projectionsDirectory = dir.file("projections");
    world.reconstructionDirectory = dir.file("reconstruction");
  }
  void write(const std::string& folder, const std::string& name) {
    fs::create_directories(folder);
    kvr::test::writeFile((fs::path(folder) / name).string(), "x");
  }
  void advance(int ms) { now += std::chrono::milliseconds(ms); }
};

// One call of admit on a new gate and what must come of it. The answer is chosen against the
// expectation where no question is due: the refused rows would answer yes and NothingStoredGoes
// would answer no, so a question wrongly asked also changes the verdict.
struct GateCase {
  const char* name;
  WorldAccessor::Guarded guarded;
  WorldAccessor::StoredResults found;
  Work running;
  bool answer;
  Verdict expected;
  bool asked;
};

class Gate : public ::testing::TestWithParam<GateCase> {};

TEST_P(Gate, DecidesFromWhatIsStoredAndTheRunningWork) {
  const GateCase& c = GetParam();
  Bench b;
  b.answer = c.answer;
  const ChangeGate::Outcome outcome = b.gate.admit({c.guarded}, b.world, c.running, c.found);
  EXPECT_EQ(outcome.verdict, c.expected);
  EXPECT_EQ(outcome.asked, c.asked);
  // Stops the test here on a mismatch, since the lines below index the first question.
  ASSERT_EQ(b.questions.size(), c.asked ? 1u : 0u);
  // The question must show what was found, not what was guarded: a radiograph edit that finds only
  // volumes asks about the volumes alone.
  if (c.asked) {
    EXPECT_EQ(b.questions[0].radiographs, c.found.radiographs);
    EXPECT_EQ(b.questions[0].scatter, c.found.scatter);
    EXPECT_EQ(b.questions[0].reconstructions, c.found.reconstructions);
  }
  // Only a refusal carries a reason; a declined change was the user's own choice and has none.
  EXPECT_EQ(outcome.reason.isEmpty(), c.expected != Verdict::Refused) << outcome.reason.toStdString();
}

// The flags stand for radiographs, scatter and reconstructions, in that order.
const WorldAccessor::StoredResults kNothing{};
const WorldAccessor::StoredResults kRadiographs{true, false, false};
const WorldAccessor::StoredResults kVolumes{false, false, true};
const WorldAccessor::StoredResults kMergedSeries{false, true, true};

// clang-format off
const GateCase kGateCases[] = {
  {"NothingStoredGoes",                      WorldAccessor::Guarded::Radiographs,     kNothing,      Work::None, false, Verdict::Go,       false},
  {"RadiographsAskedYes",                    WorldAccessor::Guarded::Radiographs,     kRadiographs,  Work::None, true,  Verdict::Go,       true},
  {"RadiographsAskedNo",                     WorldAccessor::Guarded::Radiographs,     kRadiographs,  Work::None, false, Verdict::Declined, true},
  {"ReconstructionAloneAsksARadiographEdit", WorldAccessor::Guarded::Radiographs,     kVolumes,      Work::None, false, Verdict::Declined, true},
  {"RadiographEditRefusedDuringARun",        WorldAccessor::Guarded::Radiographs,     kNothing,      Work::Run,  true,  Verdict::Refused,  false},
  {"RadiographEditRefusedDuringReconstruction", WorldAccessor::Guarded::Radiographs,  kRadiographs,  Work::Reconstruction, true, Verdict::Refused, false},
  {"ReconstructionSettingAsked",             WorldAccessor::Guarded::Reconstructions, kVolumes,      Work::None, false, Verdict::Declined, true},
  {"ReconstructionSettingGoesDuringARun",    WorldAccessor::Guarded::Reconstructions, kNothing,      Work::Run,  true,  Verdict::Go,       false},
  {"ReconstructionSettingRefusedDuringIt",   WorldAccessor::Guarded::Reconstructions, kVolumes,      Work::Reconstruction, true, Verdict::Refused, false},
  {"ScatterSettingAskedForTheMergedSeries",  WorldAccessor::Guarded::Scatter,         kMergedSeries, Work::None, true,  Verdict::Go,       true},
  {"ScatterSettingRefusedDuringARun",        WorldAccessor::Guarded::Scatter,         kNothing,      Work::Run,  true,  Verdict::Refused,  false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, Gate, ::testing::ValuesIn(kGateCases),
                         [](const ::testing::TestParamInfo<GateCase>& info) { return info.param.name; });

// The running work and the stored results would each stop this change in an open project, so it
// goes only because admit looks at projectLoaded first.
TEST(GateQuestion, AWorldOfNoOpenProjectGoesWithoutAQuestion) {
  Bench b;
  b.world.projectLoaded = false;
  EXPECT_TRUE(b.gate.admit({WorldAccessor::Guarded::Radiographs}, b.world, Work::Run, b.found).go());
  EXPECT_TRUE(b.questions.empty());
}

// A change that found nothing to delete holds no answer for its gesture.
TEST(GateQuestion, ResultsWrittenAfterTheLastLookAreSeen) {
  Bench b;
  // admit returns here before it stores an answer. If it kept this Go, the next call, 100 ms later
  // and within the 500 ms pause, would reuse it and delete the new results unasked.
  EXPECT_TRUE(b.gate.admit({WorldAccessor::Guarded::Radiographs}, b.world, Work::None, kNothing).go());
  // Another program renders into the folder.
  b.advance(100);
  b.answer = false;
  EXPECT_EQ(b.gate.admit({WorldAccessor::Guarded::Radiographs}, b.world, Work::None, b.found).verdict, Verdict::Declined);
  EXPECT_EQ(b.questions.size(), 1u);
}

// A console run writing into a folder the change would delete from: the
// change is refused naming the run, whatever the folder holds and whatever
// the gesture answered before; a change that deletes nothing there goes.
TEST(GateLock, AnotherProcesssRunRefusesTheChangesThatWouldDeleteInItsFolder) {
  enum class Locked { Projections, Reconstruction };
  const struct {
    const char* name;
    Locked locked;
    WorldAccessor::Guarded guarded;
    // The reconstruction and temporary folders are looked at for every kind of change, the
    // projections folder for all but a reconstruction setting. So the third row is the only one
    // that goes.
    bool refused;
  } cases[] = {
      {"radiographs, projections locked", Locked::Projections, WorldAccessor::Guarded::Radiographs, true},
      {"scatter, projections locked", Locked::Projections, WorldAccessor::Guarded::Scatter, true},
      {"reconstruction setting, projections locked", Locked::Projections, WorldAccessor::Guarded::Reconstructions, false},
      {"reconstruction setting, reconstruction locked", Locked::Reconstruction, WorldAccessor::Guarded::Reconstructions, true},
      {"radiographs, reconstruction locked", Locked::Reconstruction, WorldAccessor::Guarded::Radiographs, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    b.write(b.world.projectionsDirectory, "proj_0000.tif");
    b.write(b.world.reconstructionDirectory, "rec_4x4x3.raw");
    // A gesture answered yes before the run started.
    ASSERT_TRUE(b.gate.admit({c.guarded}, b.world, Work::None, b.found).go());
    // The first change was asked, so this is 1; the count must not grow while the lock is held.
    const std::size_t asked = b.questions.size();
    const std::string folder =
        c.locked == Locked::Projections ? b.world.projectionsDirectory : b.world.reconstructionDirectory;
    // The lock has to be held by a child process, because otherProcessHolder passes over a lock of
    // this process.
    kvr::test::ChildLockHolder run(folder);
    b.advance(100);
    // The yes is 100 ms old and still holds, yet the locks are looked at before the kept answer,
    // so it cannot carry a change past them. In the row that goes, that same yes lets it through
    // without a question.
    const ChangeGate::Outcome o = b.gate.admit({c.guarded}, b.world, Work::None, b.found);
    EXPECT_EQ(o.verdict, c.refused ? Verdict::Refused : Verdict::Go);
    EXPECT_EQ(b.questions.size(), asked) << "refused without a question";
    if (c.refused) {
      EXPECT_TRUE(o.reason.contains(QString::fromStdString(run.holder()))) << o.reason.toStdString();
      EXPECT_TRUE(o.reason.contains(QString::fromStdString(folder))) << o.reason.toStdString();
    }
    // A refusal returns before lastUse_ is renewed, so in the refused rows the yes is 200 ms old
    // at the next call, still within the pause.
    run.release();
    b.advance(100);
    EXPECT_TRUE(b.gate.admit({c.guarded}, b.world, Work::None, b.found).go()) << "the run ended";
  }
}

// This program's own run is the run state's to refuse; a lock file a killed
// run left holds nothing.
TEST(GateLock, OnlyAHeldLockOfAnotherProcessCounts) {
  Bench b;
  b.write(b.world.projectionsDirectory, "proj_0000.tif");
  {
    // The block ends this lock before a lock file is written by hand below.
    kvr::FolderLock own(b.world.projectionsDirectory, "Pelorix");
    EXPECT_FALSE(document::otherProcessHolder(b.world.projectionsDirectory));
    EXPECT_NE(b.gate.admit({WorldAccessor::Guarded::Radiographs}, b.world, Work::None, b.found).verdict, Verdict::Refused);
  }
  // The file names a holder but no process holds its lock, so holder must go by the lock and not
  // by the text.
  kvr::test::writeFile(b.world.projectionsDirectory + "/" + kvr::FolderLock::fileName(),
                       "Pelorix_cmd, process 1 on host gone\n");
  EXPECT_FALSE(kvr::FolderLock::holder(b.world.projectionsDirectory));
  // The child locks the folder with the leftover file still in it: the old file must not block the
  // lock, and the name read back must be the child's.
  kvr::test::ChildLockHolder run(b.world.projectionsDirectory);
  const std::optional<kvr::FolderLock::Holder> held = kvr::FolderLock::holder(b.world.projectionsDirectory);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->text(), run.holder());
  EXPECT_EQ(held->pid, long(run.pid()));
  EXPECT_FALSE(held->isThisProcess());
  EXPECT_EQ(document::otherProcessHolder(b.world.projectionsDirectory), run.holder());
}

// The answer holds for the gesture that asked: a run of notches less than
// half a second apart, until a button or a key begins another.
TEST(GateGesture, AnAnswerHoldsForItsGestureOnly) {
  // A no is kept just as a yes is: answer_ is an optional bool, so a held false differs from no
  // answer.
  for (const bool answer : {true, false}) {
    Bench b;
    b.answer = answer;
    const Verdict expected = answer ? Verdict::Go : Verdict::Declined;
    EXPECT_EQ(b.gate.admit({WorldAccessor::Guarded::Radiographs}, b.world, Work::None, b.found).verdict, expected);
    // The five notches span 2000 ms, four times the pause. They stay one gesture because each call
    // renews lastUse_, so the 400 ms are counted from the last notch and not from the question.
    for (int notch = 0; notch < 5; ++notch) {
      b.advance(400);
      const ChangeGate::Outcome o = b.gate.admit({WorldAccessor::Guarded::Radiographs}, b.world, Work::None, b.found);
      EXPECT_EQ(o.verdict, expected);
      EXPECT_FALSE(o.asked);
    }
    EXPECT_EQ(b.questions.size(), 1u) << "a run of notches asks once";

    // The answer is dropped only when more than 500 ms have passed; at exactly 500 it would still
    // hold.
    b.advance(501);
    EXPECT_TRUE(b.gate.admit({WorldAccessor::Guarded::Radiographs}, b.world, Work::None, b.found).asked) << "after a pause";
    // The clock does not move here, so only endGesture can have dropped the answer just given.
    b.gate.endGesture();
    EXPECT_TRUE(b.gate.admit({WorldAccessor::Guarded::Radiographs}, b.world, Work::None, b.found).asked) << "after a press";
    EXPECT_EQ(b.questions.size(), 3u);
  }
}

TEST(GateGesture, ARefusalWhileWorkRunsKeepsNoAnswer) {
  Bench b;
  // Were the refusal kept as an answer, the next call at the same instant would return Declined
  // without asking.
  EXPECT_EQ(b.gate.admit({WorldAccessor::Guarded::Radiographs}, b.world, Work::Run, b.found).verdict, Verdict::Refused);
  EXPECT_TRUE(b.gate.admit({WorldAccessor::Guarded::Radiographs}, b.world, Work::None, b.found).asked);
}

}  // namespace
