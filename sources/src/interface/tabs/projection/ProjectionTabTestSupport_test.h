#pragma once
// The projection tab as its tests set it up: a project in a temporary folder
// holding a 16 x 16 detector, a 20 keV line source and one water sphere,
// rendered for real on the CPU, with every box answered by a fake.

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <memory>
#include <string>

#include "common/testsupport/TempDir.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/document/ProjectDocument.h"
#include "interface/document/ProjectionFiles.h"
#include "interface/tabs/projection/ProjectionWidget.h"
#include "interface/testing/EventWait.h"
#include "interface/testing/FakeDialogs.h"
#include "interface/viewers/image/ImageViewer.h"
#include "runs/RunsTestSupport_test.h"
#include "world/World.h"

namespace projectiontab::test {

inline World sphereProject(const kvr::test::TempDir& project) {
  World world = runs::test::projectWorld(16, false, project);
  world.sampleComponents.push_back(runs::test::sphereOf("H2O", 1000.0, 0.4f, 8, 16));
  world.sampleComponents.back().name = "Sphere";
  world.projectLoaded = true;
  return world;
}

class ProjectionTabTest : public ::testing::Test {
protected:
  void SetUp() override {
    world = sphereProject(project);
    followRemovals(listing, runState);
    ASSERT_NO_FATAL_FAILURE(makeTab());
  }

  // The tab of a program that opens the project: after a signal ended the
  // one before, the next program's tab is a new one.
  void makeTab() {
    tab = std::make_unique<ProjectionWidget>();
    keepListing();
    tab->setWorld(&world);
    tab->setRunState(&runState);
    // In sight, as the user works with it: a hidden tab leaves its viewer alone.
    tab->show();
    // The project's folder listed, as a project opens: the page and the
    // image it names follow the listing before a test asks for anything.
    ASSERT_TRUE(QTest::qWaitFor([this] { return listing.present(world).has_value(); }, kvr::test::kPatientMs));
  }

  void TearDown() override { WorldAccessor::resetProjectionFilesQuery(&listing); }

  // The projections folder's listing as the window keeps it: read off the
  // window's thread and told on the bus, listed again once the removals or a
  // run of the tab have written the folder.
  void keepListing() {
    QObject::connect(tab.get(), &ProjectionWidget::projectionsWriting, &listing,
                     [this] { listing.filesGoing(world.projectionsDirectory); }, Qt::DirectConnection);
    QObject::connect(tab.get(), &ProjectionWidget::projectionsWritingEnded, &listing, [this] { listing.reread(); },
                     Qt::DirectConnection);
    QObject::connect(&listing, &ProjectionFileState::listed, [] { WorldAccessor::notifyProjectionFilesListed(); });
    WorldAccessor::setProjectionFilesQuery(&listing, [this](const World& w) { return listing.present(w); });
    tab->setProjectionFiles(&listing);
  }

  // Waits until no renderer runs, the folder's listing is in and the reads of
  // images have ended, then delivers what their ends queued.
  ::testing::AssertionResult idle(int timeoutMs = kvr::test::kPatientMs) {
    if (!QTest::qWaitFor([this] { return !tab->previewCheckRunning(); }, timeoutMs))
      return ::testing::AssertionFailure() << "the stored preview is still being checked";
    if (!QTest::qWaitFor([this] { return !tab->_isActive(); }, timeoutMs))
      return ::testing::AssertionFailure() << "a renderer still runs";
    if (!QTest::qWaitFor([this] { return listing.present(world).has_value(); }, timeoutMs))
      return ::testing::AssertionFailure() << "the projections folder is still being listed";
    if (!QTest::qWaitFor([this] { return !tab->imageReadRunning(); }, timeoutMs))
      return ::testing::AssertionFailure() << "an image is still being read";
    // A stopped or failed run's files go on a removal's thread after its end.
    if (!QTest::qWaitFor([this] { return runState.removalsRunning() == 0; }, timeoutMs))
      return ::testing::AssertionFailure() << "a removal still runs";
    kvr::test::deliverPostedEvents();
    return ::testing::AssertionSuccess();
  }

  std::string inProject(const std::string& name) const { return project.file(name); }
  bool exists(const std::string& path) const { return boost::filesystem::exists(path); }

  kvr::test::TempDir project;
  // The project's document, without its window: the tab's edits take its road.
  ProjectDocument document;
  World& world = document.world();
  RunState runState;
  // Before the tab, which reads it until it goes.
  ProjectionFileState listing;
  kvr::test::FakeDialogs dialogs;
  std::unique_ptr<ProjectionWidget> tab;
};

}  // namespace projectiontab::test
