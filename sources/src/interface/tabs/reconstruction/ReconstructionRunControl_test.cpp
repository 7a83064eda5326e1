// The reconstruction tab's run control on its own, with a bare stack and no
// results page: the progress text, starts refused before any run, and a
// start's wait for a removal.

#include "interface/tabs/reconstruction/ReconstructionRunControl.h"

#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "common/testsupport/TempDir.h"
#include "interface/document/HeldRemoval_test.h"
#include "interface/document/RunState.h"
#include "interface/tabs/reconstruction/ResultNames.h"
#include "interface/testing/EventWait.h"
#include "interface/testing/FakeDialogs.h"
#include "interface/testing/QtPrinters.h"
#include "runs/ProjectFolders.h"
#include "world/World.h"

namespace {

using namespace recontab;

// The engine's remaining time is its step's: the text says so, and which step.
TEST(ReconstructionProgressText, RemainingTimeOfTheStepInHoursMinutesAndSeconds) {
  const struct {
    float remaining;
    const char* expected;
  } cases[] = {
      {59.9f, "Step 2: Mean\nTime remaining in this step: 59.9 seconds"},
      {61.0f, "Step 2: Mean\nTime remaining in this step: 1 minute 1.0 seconds"},
      {3600.0f, "Step 2: Mean\nTime remaining in this step: 60 minutes 0.0 seconds"},
      {3725.5f, "Step 2: Mean\nTime remaining in this step: 1 hour 2 minutes 5.5 seconds"},
      {0.4f, "Step 2: Mean\nTime remaining in this step: 0.4 seconds"},
      {0.0f, "Step 2: Mean\nTime remaining in this step: 0.0 seconds"},
      {-1.0f, "Step 2: Mean\n"},
      {std::numeric_limits<float>::quiet_NaN(), "Step 2: Mean\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(reconstructionProgressText(2, "Mean", c.remaining), c.expected) << c.remaining;
}

// A project without projections, the control on a stack of the tab's three
// pages, and spies on its ends.
class RunControlAlone : public ::testing::Test {
protected:
  void SetUp() override {
    for (int page = 0; page < 3; ++page) stack->addWidget(new QWidget);
    world.projectionsDirectory = project.file("projections");
    world.reconstructionDirectory = project.file("reconstruction");
    world.projectLoaded = true;
    control.setWorld(&world);
    control.setRunState(&runState);
    // The folders a removal takes, as the document gives them.
    runState.setProject([this] { return runs::ProjectFolders::of(world); });
  }

  kvr::test::TempDir project;
  World world;
  RunState runState;
  QWidget tab;
  QStackedWidget* stack = new QStackedWidget(&tab);
  QLabel* label = new QLabel(&tab);
  QProgressBar* bar = new QProgressBar(&tab);
  ReconstructionRunControl control{&tab, stack, label, bar};
  QSignalSpy processing{&control, &ReconstructionRunControl::processing};
  QSignalSpy finished{&control, &ReconstructionRunControl::finished};
};

// A refused start says why in one box, is idle by the time it says it was
// refused, and ends with one finished(): which page the stack shows then is
// the results page's choice, and no hold of the folders is left behind.
TEST_F(RunControlAlone, ARefusedStartSaysWhyOnceAndLeavesTheStackAlone) {
  RunState::RunMark simulation;
  const struct {
    const char* name;
    std::function<void()> arrange;
    QString text;
  } cases[] = {
      {"a simulation running", [&] { simulation = runState.tryStartRun(); },
       "A simulation is running. Start the reconstruction once it has ended."},
      {"no projections folder", [] {}, "Projections not found, please process projections before use"},
      {"an output folder that cannot be made",
       [&] {
         kvr::test::writeFile(project.file("file"), "");
         world.reconstructionDirectory = project.file("file/rec");
       },
       "Failed to create reconstruction directory " + QString::fromStdString(project.file("file/rec")) +
           ": Not a directory (a file stands where one of its folders should be); move the file, or choose another "
           "folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    finished.clear();
    stack->setCurrentIndex(kViewerPage);
    kvr::test::FakeDialogs fake;
    fake.answerMessageBox(QMessageBox::Ok, "Reconstruction not started");
    QStringList refusals;
    const QMetaObject::Connection said =
        QObject::connect(&control, &ReconstructionRunControl::refused, [&](const QString& text) {
          EXPECT_EQ(fake.asked().size(), 1u) << "the box first";
          EXPECT_FALSE(control.isRunning);
          EXPECT_EQ(finished.count(), 0);
          refusals << text;
        });
    control.start(-1);
    QObject::disconnect(said);
    EXPECT_EQ(refusals, QStringList{c.text});
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(processing.count(), 0);
    EXPECT_EQ(stack->currentIndex(), kViewerPage);
    EXPECT_FALSE(control.holdsProgressPage());
    simulation.release();
    EXPECT_EQ(runState.work(), RunState::Work::None);
  }
}

// While a removal of stale results runs a start waits on the progress page,
// which it holds against the results page; Stop ends the wait on the blank
// page, and the removal's end starts nothing.
TEST_F(RunControlAlone, AStartWaitingForARemovalHoldsTheProgressPageUntilStop) {
  document::test::HeldRemoval removal;
  runState.setRemoval(removal.removal());
  runState.remove(ResultKind::Temporary, world.temporaryDirectory());
  control.start(-1);
  EXPECT_TRUE(control.isRunning);
  EXPECT_TRUE(control.holdsProgressPage());
  EXPECT_EQ(stack->currentIndex(), kProgressPage);
  EXPECT_TRUE(label->text().startsWith("Waiting")) << label->text().toStdString();

  control.stop();
  EXPECT_FALSE(control.isRunning);
  EXPECT_FALSE(control.holdsProgressPage());
  EXPECT_EQ(stack->currentIndex(), kBlankPage);
  EXPECT_EQ(finished.count(), 1);
  removal.release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !runState.busy(); }, kvr::test::kPatientMs));
  kvr::test::deliverPostedEvents();
  control.busyEnded();
  EXPECT_EQ(processing.count(), 0);
  EXPECT_EQ(finished.count(), 1);
}

}  // namespace
