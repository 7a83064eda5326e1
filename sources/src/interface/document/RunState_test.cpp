// The run state of the open project: removals of stale results and a full run
// never overlap, the GUI thread never waits for either, and what a removal
// could not delete is told to whoever waited for it.

#include "interface/document/RunState.h"

#include "interface/document/HeldRemoval_test.h"

#include "common/core/FolderLock.h"
#include "common/core/Log.h"
#include "common/image/MadeFrom.h"
#include "runs/SeriesRecord.h"
#include "common/testsupport/ChildLockHolder.h"
#include "interface/testing/EventWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using document::test::HeldRemoval;

bool touch(const QString& path) {
  QFile out(path);
  return out.open(QIODevice::WriteOnly);
}

// An image of a whole series, its record beside it vouching for it: what a
// removal of the projections takes.
bool recordedImage(const QString& path) {
  if (!touch(path)) return false;
  kvr::MadeFrom made;
  made.setting("state", "whole").output(path.toStdString());
  kvr::writeRecord(runs::seriesRecordPath(QFileInfo(path).path().toStdString()), made);
  return true;
}

// A run state whose removals wait for the gate, and the news of their end.
struct Gated {
  Gated() { state.setRemoval(gate.removal()); }
  HeldRemoval gate;
  RunState state;
  QSignalSpy done{&state, &RunState::removalsDone};
};

// A folder with an image's name in it, and a run that holds the folders.
struct RunOnAFolder {
  QTemporaryDir folder;
  QString image = folder.path() + "/proj_0000.tif";
  RunState state;
  QSignalSpy done{&state, &RunState::removalsDone};
  RunState::RunMark run = state.tryStartRun();
};

// A removal asked during a run waits for its end on its own thread; the GUI
// thread turns meanwhile and hears once that the removals are done.
TEST(RunState, ARemovalWaitsForTheRunAndIsToldDoneOnce) {
  RunOnAFolder held;
  auto& [folder, image, state, done, run] = held;
  ASSERT_TRUE(recordedImage(image));
  ASSERT_TRUE(run);
  EXPECT_TRUE(state.runInProgress());
  state.remove(ResultKind::Projections, folder.path().toStdString());
  state.remove(ResultKind::Reconstructions, folder.path().toStdString());
  EXPECT_FALSE(done.wait(300)) << "the removals wait for the run";
  EXPECT_TRUE(QFileInfo::exists(image));
  EXPECT_TRUE(state.busy());
  run.release();
  ASSERT_TRUE(done.wait(kvr::test::kPatientMs));
  QCoreApplication::processEvents();
  EXPECT_EQ(done.count(), 1);
  EXPECT_FALSE(QFileInfo::exists(image));
  EXPECT_FALSE(state.busy());
  EXPECT_TRUE(state.failures().isEmpty());
}

// A console run holding the folder keeps every file of its own: the removal
// deletes nothing and says who holds the folder. Under this program's own
// lock (its run's clean-up) the removal deletes what the records vouch for,
// and no write's leftover by its name alone.
TEST(RunState, ARemovalLeavesAFolderAnotherProcessHoldsAlone) {
  QTemporaryDir folder;
  const QString image = folder.path() + "/proj_0000.tif";
  const QString unfinished = image + ".4242-1.part";
  ASSERT_TRUE(recordedImage(image));
  ASSERT_TRUE(touch(unfinished));
  RunState state;
  QSignalSpy done(&state, &RunState::removalsDone);
  {
    kvr::log::CaptureSink log;
    kvr::test::ChildLockHolder run(folder.path().toStdString());
    state.remove(ResultKind::Projections, folder.path().toStdString());
    ASSERT_TRUE(done.wait(kvr::test::kPatientMs));
    EXPECT_TRUE(QFileInfo::exists(image));
    EXPECT_TRUE(QFileInfo::exists(unfinished));
    ASSERT_EQ(state.failures().size(), 1);
    EXPECT_TRUE(state.failures()[0].contains(QString::fromStdString(run.holder())))
        << state.failures()[0].toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder.path() + "/" + kvr::FolderLock::fileName())) << "the run's lock file stays";
    EXPECT_TRUE(log.contains("Nothing is deleted in " + folder.path().toStdString() + ": another run writes into it (" +
                             run.holder() + ")"));
  }
  {
    kvr::FolderLock own(folder.path().toStdString(), "Pelorix");
    state.remove(ResultKind::Projections, folder.path().toStdString());
    ASSERT_TRUE(done.wait(kvr::test::kPatientMs));
    EXPECT_FALSE(QFileInfo::exists(image));
    EXPECT_TRUE(QFileInfo::exists(unfinished));
    EXPECT_TRUE(state.failures().isEmpty());
  }
  EXPECT_FALSE(QFileInfo::exists(folder.path() + "/" + kvr::FolderLock::fileName()));
}

// No run starts while a removal is asked for, even before its thread has taken
// the folders; once they are done one may.
TEST(RunState, NoRunStartsWhileARemovalIsAskedForOrRunning) {
  HeldRemoval gate;
  RunState state;
  state.setRemoval(gate.removal());
  QSignalSpy done(&state, &RunState::removalsDone);
  state.remove(ResultKind::Projections, "/nowhere");
  EXPECT_FALSE(state.tryStartRun()) << "asked for, maybe not yet started";
  ASSERT_TRUE(QTest::qWaitFor([&] { return gate.started() == 1; }, kvr::test::kPatientMs));
  EXPECT_FALSE(state.tryStartRun()) << "running";
  EXPECT_FALSE(state.runInProgress());
  gate.release();
  ASSERT_TRUE(done.wait(kvr::test::kPatientMs));
  RunState::RunMark run = state.tryStartRun();
  EXPECT_TRUE(run);
  EXPECT_FALSE(state.tryStartRun()) << "one run at a time";
}

// Removals racing for the folders take them one after the other, in the
// order they were asked for; what is made from other results goes before
// them, whose files its records name.
TEST(RunState, RemovalsNeverOverlap) {
  Gated gated;
  auto& [gate, state, done] = gated;
  QSignalSpy progress(&state, &RunState::removalProgress);
  state.remove(ResultKind::Projections, "/nowhere/0");
  ASSERT_TRUE(QTest::qWaitFor([&] { return gate.started() == 1; }, kvr::test::kPatientMs));
  for (int i = 1; i < 4; ++i) state.remove(ResultKind::Projections, "/nowhere/" + std::to_string(i));
  state.remove(ResultKind::Scatter, "/nowhere/merged");
  state.remove(ResultKind::Reconstructions, "/nowhere/volumes");
  state.remove(ResultKind::Temporary, "/nowhere/tmp");
  EXPECT_EQ(state.removalsRunning(), 7);
  QTest::qWait(50);
  gate.release();
  ASSERT_TRUE(done.wait(kvr::test::kPatientMs));
  EXPECT_EQ(gate.started(), 7);
  EXPECT_EQ(gate.mostAtOnce(), 1);
  EXPECT_EQ(gate.begun(), (std::vector<std::string>{"/nowhere/0", "/nowhere/volumes", "/nowhere/tmp", "/nowhere/merged",
                                                    "/nowhere/1", "/nowhere/2", "/nowhere/3"}));
  ASSERT_FALSE(progress.isEmpty());
  EXPECT_EQ(progress.last().at(0).toInt(), 7) << "the counts of every removal are summed";
  EXPECT_EQ(progress.last().at(1).toInt(), 14);
}

// A gesture's removals are asked for as one list: whatever order they come
// in, and though nothing else waits (the first asked on its own would take
// the folders at once), what is made from other results goes first and is
// said to start first; one of them asked for already and not begun is not
// asked again.
TEST(RunState, AGesturesListTakesTheFoldersDownTheChainOfMadeFiles) {
  Gated gated;
  auto& [gate, state, done] = gated;
  std::vector<ResultKind> told;
  QObject::connect(&state, &RunState::removalStarted, [&told](ResultKind kind) { told.push_back(kind); });
  EXPECT_EQ(state.remove({{ResultKind::Projections, "/p"},
                          {ResultKind::Scatter, "/m"},
                          {ResultKind::Temporary, "/t"},
                          {ResultKind::Reconstructions, "/r"}}),
            4);
  EXPECT_EQ(state.remove({{ResultKind::Projections, "/p"}, {ResultKind::Reconstructions, "/r2"}}), 1)
      << "the series' removal waits already";
  gate.release();
  ASSERT_TRUE(done.wait(kvr::test::kPatientMs));
  EXPECT_EQ(gate.begun(), (std::vector<std::string>{"/t", "/r", "/r2", "/m", "/p"}));
  EXPECT_EQ(told, (std::vector<ResultKind>{ResultKind::Temporary, ResultKind::Reconstructions, ResultKind::Scatter,
                                           ResultKind::Projections, ResultKind::Reconstructions}));
}

// A removal asked for again before it has begun is not asked twice: it lists
// the folder when it begins. Once one runs, one more of its kind may wait;
// another kind or folder is a removal of its own.
TEST(RunState, ARemovalAskedAgainBeforeItBeginsIsAskedOnce) {
  Gated gated;
  auto& [gate, state, done] = gated;
  QSignalSpy started(&state, &RunState::removalStarted);
  EXPECT_TRUE(state.remove(ResultKind::Projections, "/a"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return gate.started() == 1; }, kvr::test::kPatientMs));
  EXPECT_TRUE(state.remove(ResultKind::Projections, "/a")) << "the first one runs: this one waits";
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(state.remove(ResultKind::Projections, "/a"));
  EXPECT_TRUE(state.remove(ResultKind::Reconstructions, "/a"));
  EXPECT_TRUE(state.remove(ResultKind::Projections, "/b"));
  EXPECT_FALSE(state.remove(ResultKind::Projections, "/b"));
  EXPECT_EQ(started.count(), 4);
  EXPECT_EQ(state.removalsRunning(), 4);
  EXPECT_FALSE(state.tryStartRun()) << "coalesced or not, a removal is asked for";
  gate.release();
  ASSERT_TRUE(done.wait(kvr::test::kPatientMs));
  EXPECT_EQ(gate.started(), 4);
  EXPECT_EQ(gate.mostAtOnce(), 1);
  EXPECT_TRUE(state.remove(ResultKind::Projections, "/a")) << "after the batch a request is a removal again";
  ASSERT_TRUE(done.wait(kvr::test::kPatientMs));
}

// What a removal could not delete is told with the end of its batch; the
// next batch starts without it. A removal that throws is a failure too.
TEST(RunState, FailuresAreThoseOfTheBatchThatJustEnded) {
  RunState state;
  state.setRemoval([](const std::string& folder, ResultKind kind, const RemovalProgress&) {
    if (kind == ResultKind::Temporary) throw std::runtime_error("disk gone");
    RemovalReport report;
    report.folder = folder;
    if (kind == ResultKind::Projections) report.failed.push_back(folder + "/proj_0000.tif: Permission denied");
    return report;
  });
  QSignalSpy done(&state, &RunState::removalsDone);
  state.remove(ResultKind::Projections, "/p");
  state.remove(ResultKind::Temporary, "/t");
  state.remove(ResultKind::Reconstructions, "/r");
  ASSERT_TRUE(done.wait(kvr::test::kPatientMs));
  const QStringList failures = state.failures();
  ASSERT_EQ(failures.size(), 2);
  EXPECT_TRUE(failures.contains("/p/proj_0000.tif: Permission denied"));
  EXPECT_TRUE(failures.contains("/t: disk gone"));
  state.remove(ResultKind::Reconstructions, "/r");
  ASSERT_TRUE(done.wait(kvr::test::kPatientMs));
  EXPECT_TRUE(state.failures().isEmpty());
}

// One work at a time holds the folders, and the run state says which: a run's
// chain or a reconstruction; neither starts while the other holds them.
TEST(RunState, OneWorkAtATimeAndWhichOneIsSaid) {
  RunState state;
  EXPECT_EQ(state.work(), RunState::Work::None);
  const struct {
    const char* name;
    RunState::RunMark (RunState::*start)();
    RunState::Work work;
  } cases[] = {{"run chain", &RunState::tryStartRun, RunState::Work::RunChain},
               {"reconstruction", &RunState::tryStartReconstruction, RunState::Work::Reconstruction}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunState::RunMark mark = (state.*c.start)();
    ASSERT_TRUE(mark);
    EXPECT_EQ(state.work(), c.work);
    EXPECT_TRUE(state.busy());
    EXPECT_EQ(state.runInProgress(), c.work == RunState::Work::RunChain);
    EXPECT_FALSE(state.tryStartRun());
    EXPECT_FALSE(state.tryStartReconstruction());
    mark.release();
    EXPECT_EQ(state.work(), RunState::Work::None);
    EXPECT_FALSE(state.busy());
  }
}

// A run's own clean-up deletes under its mark while the run holds the
// folders; anyone else's removal waits for the mark to go.
TEST(RunState, ARemovalUnderTheRunsMarkGoesWhileOthersWait) {
  RunOnAFolder held;
  auto& [folder, own, state, done, run] = held;
  ASSERT_TRUE(recordedImage(own));
  ASSERT_TRUE(run);
  state.remove(ResultKind::Projections, folder.path().toStdString(), &run);
  ASSERT_TRUE(done.wait(kvr::test::kPatientMs)) << "the clean-up under the mark does not wait for it";
  EXPECT_FALSE(QFileInfo::exists(own));
  EXPECT_EQ(state.work(), RunState::Work::RunChain) << "the run still holds the folders";

  const QString later = folder.path() + "/proj_0001.tif";
  ASSERT_TRUE(recordedImage(later));
  RunState other;
  RunState::RunMark foreign = other.tryStartRun();
  state.remove(ResultKind::Projections, folder.path().toStdString(), &foreign);  // another state's mark counts for nothing
  EXPECT_FALSE(done.wait(300));
  EXPECT_TRUE(QFileInfo::exists(later));
  run.release();
  ASSERT_TRUE(done.wait(kvr::test::kPatientMs));
  EXPECT_FALSE(QFileInfo::exists(later));
}

// A window closed during a run takes the run state with it; the renderer's
// end releases the mark later.
TEST(RunState, ARunMarkOutlivesItsRunState) {
  auto state = std::make_unique<RunState>();
  RunState::RunMark run = state->tryStartRun();
  ASSERT_TRUE(run);
  state.reset();
  run.release();  // under the sanitizers, a mark held by reference is a use after free here
  EXPECT_FALSE(run);
}

}  // namespace
