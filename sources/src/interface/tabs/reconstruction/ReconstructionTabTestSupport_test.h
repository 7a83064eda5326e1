#pragma once
// What the reconstruction tab's tests share: a temporary project whose
// projections folder holds the radiographs of a small water sphere (16 x 16
// detector, 16 projections, 2 reference and 2 dark images, 20 keV line
// source, parallel beam), the tab with that World, and the tab's parts
// reached by their object names.

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/testsupport/TempDir.h"
#include "interface/document/ListingTestSupport_test.h"
#include "interface/document/RunState.h"
#include "interface/tabs/reconstruction/ReconstructionInfoWidget.h"
#include "interface/tabs/reconstruction/ReconstructionWidget.h"
#include "interface/testing/EventWait.h"
#include "interface/workers/ReconstructionWorker.h"
#include "runs/RenderRun.h"
#include "runs/RunsTestSupport_test.h"
#include "world/elements/PeriodicTable.h"
#include "world/World.h"

namespace recontab::test {

// The sphere's World in `project`, folders below it, radiographs rendered.
inline World renderedWorld(const kvr::test::TempDir& project, int size = 16, int projections = 16) {
  // Once per test program: reading the tables takes longer than a run.
  if (!PeriodicTable::getInstance(false).isLoaded()) render::test::loadElements();
  World world = render::test::lineSourceWorld(size, false, project.path().string());
  world.projectionsDirectory = project.file("projections");
  world.reconstructionDirectory = project.file("reconstruction");
  world.setNcpu(2, false);
  world.setGPUids({}, false);
  world.sampleComponents.push_back(runs::test::sphereOf("H2O", 1000.0, 0.4f, 16, 32));
  world.n = projections;
  world.Nrefs = 2;
  world.Ndarks = 2;
  world.angleRange = 180.0;
  world.updateAutoGeomConfig();
  world.projectLoaded = true;
  RunControl control;
  runs::RenderRun(world, control).acquire(world.projectionsDirectory);
  return world;
}

// The World of a new project in `folder`, as New project makes it: the
// default set-up (one voxel of 1 m), no result.
inline World newProjectWorld(const kvr::test::TempDir& folder) {
  World fresh;
  fresh.projectDirectory = folder.path().string();
  fresh.projectionsDirectory = folder.file("projections");
  fresh.reconstructionDirectory = folder.file("reconstruction");
  fresh.projectLoaded = true;
  return fresh;
}

// The tab's own listing of the projections folder, read off the window's
// thread, is in: its start buttons follow it.
inline ::testing::AssertionResult waitForListing(ReconstructionWidget& tab, const World& world) {
  return listing::test::ownListingIn(tab, world);
}

// The tab on a rendered project, with a spy on its two run signals.
class TabFixture : public ::testing::Test {
protected:
  void SetUp() override {
    world = renderedWorld(project);
    tab = std::make_unique<ReconstructionWidget>();
    tab->setWorld(&world);
    tab->setRunState(&runState);
    // The folders a removal takes, as the document gives them.
    runState.setProject([this] { return runs::ProjectFolders::of(world); });
    processing = std::make_unique<QSignalSpy>(tab.get(), &ReconstructionWidget::processing);
    finished = std::make_unique<QSignalSpy>(tab.get(), &ReconstructionWidget::finished);
    QObject::connect(tab.get(), &ReconstructionWidget::workerCreated,
                     [this](ReconstructionWorker* worker) { lastWorker = worker; });
    // Before a test presses anything.
    ASSERT_TRUE(waitForListing(*tab, world));
  }

  // The results page's label, once the check of the result's origin (off the
  // window's thread) has said it.
  ::testing::AssertionResult labelSays(const QString& text) {
    QLabel* label = part<QLabel>("resultSeriesLabel");
    if (QTest::qWaitFor([&] { return label->text() == text; }, kvr::test::kPatientMs))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the label says \"" << label->text().toStdString() << "\"";
  }

  template <class T>
  T* part(const char* name) const {
    T* found = tab->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QPushButton* button(const char* name) const { return part<QPushButton>(name); }

  // Waits for the end of the run under way (its two finished()) and for its
  // worker to be gone: whatever the worker sent, the forwarded finished()
  // among it, was queued before, and is delivered before this returns.
  ::testing::AssertionResult runEnded(int finishedCount = 2) {
    if (!QTest::qWaitFor([&] { return !tab->isRunning() && finished->count() >= finishedCount; },
                         kvr::test::kPatientMs))
      return ::testing::AssertionFailure() << "the run has not ended; finished() " << finished->count() << " times";
    if (!QTest::qWaitFor([&] { return lastWorker.isNull(); }, kvr::test::kPatientMs))
      return ::testing::AssertionFailure() << "the run's worker was never deleted";
    kvr::test::deliverPostedEvents();
    return ::testing::AssertionSuccess();
  }

  std::string result(const std::string& name) const { return world.reconstructionDirectory + "/" + name; }

  kvr::test::TempDir project;
  World world;
  RunState runState;
  // A projection run's hold of the folders, as the projection tab takes it.
  RunState::RunMark runMark;
  std::unique_ptr<ReconstructionWidget> tab;
  std::unique_ptr<QSignalSpy> processing, finished;
  // The worker of the last run started; null once it has been deleted.
  QPointer<ReconstructionWorker> lastWorker;
};

}  // namespace recontab::test
