#pragma once
// The projection control panel as its tests set it up: an open project in a
// temporary folder, the panel bound to it, and records of what the panel
// posts on the event bus and names as the image to show.

#include <QObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/testsupport/TempDir.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/document/ListingTestSupport_test.h"
#include "interface/tabs/projection/ProjectionInfoWidget.h"
#include "interface/testing/EventWait.h"
#include "world/elements/PeriodicTable.h"
#include "world/World.h"

namespace panel::test {

// Once per test program.
inline void loadElements() {
  PeriodicTable& table = PeriodicTable::getInstance(false);
  if (!table.isLoaded()) table.load(PELORIX_RESOURCES_DIR);
}

// A component without material or mesh: two errors of the set-up.
inline SampleComponent faultyComponent(const std::string& name) {
  SampleComponent component;
  component.name = name;
  return component;
}

// The panel's own listing of the World's projections folder, read off the
// window's thread once the World is set, has come and been followed.
inline ::testing::AssertionResult waitForListing(ProjectionInfoWidget& panel, const World& world) {
  return listing::test::ownListingIn(panel, world);
}

class PanelTest : public ::testing::Test {
protected:
  void SetUp() override {
    loadElements();
    world.setPaths(PELORIX_RESOURCES_DIR, project.path().string());
    world.projectionsDirectory = project.file("projections");
    world.projectLoaded = true;
    QObject::connect(WorldAccessor::instance(), &WorldAccessor::onPreviewAngleChanged, &listener,
                     [this](double angle) { postedAngles.push_back(angle); });
    QObject::connect(&panel, &ProjectionInfoWidget::onSimulationImageChanged, &listener,
                     [this](const std::string& name) { imageNames.push_back(name); });
  }

  // Binds the panel to the World once the listing of its folder, the
  // panel's own (read off the window's thread), has come; then forgets what
  // that posted.
  void bind() {
    panel.setWorld(&world);
    ASSERT_TRUE(waitForListing(panel, world));
    postedAngles.clear();
    imageNames.clear();
  }

  // Another program wrote the folder: the panel follows its next listing.
  void followFolders() {
    ProjectionFileState* files = panel.findChild<ProjectionFileState*>();
    ASSERT_NE(files, nullptr);
    QSignalSpy listed(files, &ProjectionFileState::listed);
    panel.followFolders();
    ASSERT_TRUE(listed.wait(kvr::test::kPatientMs));
  }

  // Bound to a scan of n images from start over range, on the results page.
  void showResults(double start, double range, int n) {
    world.startingAngle = start;
    world.angleRange = range;
    world.n = n;
    bind();
    panel.showSimulationPage();
  }

  std::string projection(const std::string& name) const { return world.projectionsDirectory + "/" + name; }

  template <class T>
  T* child(const char* name) {
    T* found = panel.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  kvr::test::TempDir project;
  World world;
  ProjectionInfoWidget panel;
  QObject listener;
  std::vector<double> postedAngles;
  std::vector<std::string> imageNames;
};

}  // namespace panel::test
