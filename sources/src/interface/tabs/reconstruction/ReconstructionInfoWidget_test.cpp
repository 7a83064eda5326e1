// The reconstruction tab's control strip: run buttons and their pages, the
// slice selector's two controls in step, the state the World gives it.

#include <QCoreApplication>
#include <QLabel>
#include <QEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/testsupport/ChildLockHolder.h"
#include "common/testsupport/TempDir.h"
#include "interface/testing/EventWait.h"
#include "runs/SeriesTestSupport_test.h"
#include "interface/document/ProjectionFiles.h"
#include "interface/tabs/reconstruction/ReconstructionInfoWidget.h"
#include "interface/testing/Gate.h"
#include "interface/testing/QtPrinters.h"
#include "interface/widgets/SpinBox.h"
#include "world/World.h"

namespace {

class ReconstructionInfoWidgetTest : public ::testing::Test {
protected:
  void SetUp() override {
    // No images in the projections folder.
    world.projectionsDirectory = project.file("projections");
    panel.setWorld(&world);
  }
  // The panel's own listing of the folder read again, as after a change on
  // disk, and followed by the start buttons.
  void listAgain() {
    panel.updateStartButtons();  // asks for a listing when there is none
    auto* files = panel.findChild<ProjectionFileState*>();
    ASSERT_NE(files, nullptr);
    QSignalSpy listed(files, &ProjectionFileState::listed);
    files->reread();
    ASSERT_TRUE(listed.wait(kvr::test::kPatientMs));
  }
  QPushButton* button(const char* name) { return panel.findChild<QPushButton*>(name); }
  SpinBox* spinBox() { return panel.findChild<SpinBox*>("sliceIdSpinBox"); }
  QSlider* slider() { return panel.findChild<QSlider*>("sliceIdSlider"); }
  int page() { return panel.findChild<QStackedWidget*>("stackedReconstructionForm")->currentIndex(); }

  kvr::test::TempDir project;
  World world;
  ReconstructionInfoWidget panel;
};

TEST_F(ReconstructionInfoWidgetTest, SliceSelectorSpansTheVolumeDepthAndStartsInTheMiddle) {
  const struct {
    int depth, last, middle;
  } cases[] = {{100, 99, 50}, {1, 0, 0}, {7, 6, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    world.volumeSize_z = c.depth;
    QSignalSpy spinSignals(spinBox(), QOverload<double>::of(&QDoubleSpinBox::valueChanged));
    QSignalSpy sliderSignals(slider(), &QSlider::valueChanged);
    panel.updateButtons();
    EXPECT_EQ(spinBox()->minimum(), 0.0);
    EXPECT_EQ(spinBox()->maximum(), double(c.last));
    EXPECT_EQ(spinBox()->value(), double(c.middle));
    EXPECT_EQ(slider()->minimum(), 0);
    EXPECT_EQ(slider()->maximum(), c.last);
    EXPECT_EQ(slider()->value(), c.middle);
    EXPECT_EQ(spinSignals.count(), 0);
    EXPECT_EQ(sliderSignals.count(), 0);
  }
}

TEST_F(ReconstructionInfoWidgetTest, SpinBoxAndSliderFollowEachOtherWithoutReentry) {
  world.volumeSize_z = 20;
  panel.updateButtons();
  QSignalSpy spinSignals(spinBox(), QOverload<double>::of(&QDoubleSpinBox::valueChanged));
  QSignalSpy sliderSignals(slider(), &QSlider::valueChanged);
  slider()->setValue(7);
  EXPECT_EQ(spinBox()->value(), 7.0);
  EXPECT_EQ(spinSignals.count(), 0);
  EXPECT_EQ(sliderSignals.count(), 1);

  spinBox()->setValue(9);
  EXPECT_EQ(slider()->value(), 9);
  EXPECT_EQ(spinSignals.count(), 1);
  EXPECT_EQ(sliderSignals.count(), 1);
}

TEST_F(ReconstructionInfoWidgetTest, StartButtonsAskForTheirRunAndShowTheStopButton) {
  world.volumeSize_z = 20;
  panel.updateButtons();
  slider()->setValue(12);
  QSignalSpy runs(&panel, &ReconstructionInfoWidget::onRunReconstruction);
  QSignalSpy stops(&panel, &ReconstructionInfoWidget::onStopReconstruction);

  panel.showStartPage();
  button("startSliceReconstructionButton")->click();
  ASSERT_EQ(runs.count(), 1);
  EXPECT_EQ(runs.at(0).at(0).toInt(), 12);
  EXPECT_EQ(runs.at(0).at(0).toInt(), int(spinBox()->value()));
  EXPECT_EQ(page(), 1);
  EXPECT_FALSE(button("startSliceReconstructionButton")->isEnabled());

  button("stopReconstructionButton")->click();
  EXPECT_EQ(stops.count(), 1);
  panel.showStartPage();
  EXPECT_EQ(page(), 0);
  EXPECT_TRUE(button("startSliceReconstructionButton")->isEnabled());

  // Enabled as when projection files exist.
  button("startVolumeReconstructionButton")->setEnabled(true);
  button("startVolumeReconstructionButton")->click();
  ASSERT_EQ(runs.count(), 2);
  EXPECT_EQ(runs.at(1).at(0).toInt(), -1);
  EXPECT_EQ(page(), 1);
  EXPECT_FALSE(button("startSliceReconstructionButton")->isEnabled());
}

TEST_F(ReconstructionInfoWidgetTest, WithoutProjectionFilesTheButtonsSayWhyTheyAreOff) {
  listAgain();
  panel.updateButtons();
  EXPECT_FALSE(button("startSliceReconstructionButton")->isEnabled());
  EXPECT_FALSE(button("startVolumeReconstructionButton")->isEnabled());
  EXPECT_EQ(button("startSliceReconstructionButton")->toolTip(),
            "You should run a simulation in the Projections tab to run a slice reconstruction.");
  EXPECT_EQ(button("startVolumeReconstructionButton")->toolTip(),
            "You should run a simulation in the Projections tab to run a volume reconstruction.");
  // A run in progress keeps its stop page.
  button("startVolumeReconstructionButton")->setEnabled(true);
  button("startVolumeReconstructionButton")->click();
  panel.updateButtons();
  EXPECT_EQ(page(), 1);

  // The form's tooltips come back with a change of language.
  QEvent change(QEvent::LanguageChange);
  QCoreApplication::sendEvent(&panel, &change);
  EXPECT_EQ(button("startSliceReconstructionButton")->toolTip(), "Start single slice reconstruction");
  EXPECT_EQ(button("startVolumeReconstructionButton")->toolTip(), "Start volume reconstruction");
}

TEST_F(ReconstructionInfoWidgetTest, SecondWorldIsRefused) {
  World other;
  EXPECT_THROW(panel.setWorld(&other), std::runtime_error);
}

}  // namespace

namespace {

// The start buttons wait for one run's whole series that no other program
// writes, and their tool tips say why they wait.
TEST_F(ReconstructionInfoWidgetTest, TheStartButtonsSayWhyTheyWait) {
  using runs::SeriesEnd;
  world.n = 2;
  world.Nrefs = world.Ndarks = 1;
  world.width = world.height = 8;
  const std::string folder = world.projectionsDirectory;
  QPushButton* volume = button("startVolumeReconstructionButton");

  // While the folder is being read, off the window's thread, they wait for it.
  runs::test::fakeRun(world, folder, 1.0f, SeriesEnd::Whole);
  kvr::test::Gate reading;
  panel.updateStartButtons();
  auto* files = panel.findChild<ProjectionFileState*>();
  ASSERT_NE(files, nullptr);
  files->setLister([&reading](const std::string& listed) {
    reading.wait();
    return listProjectionFiles(listed);
  });
  files->reread();
  panel.updateStartButtons();
  EXPECT_FALSE(volume->isEnabled());
  EXPECT_EQ(volume->toolTip(), "The projections folder is being read: a reconstruction can start once it has been.");
  reading.open();
  listAgain();
  EXPECT_TRUE(volume->isEnabled());
  EXPECT_EQ(volume->toolTip(), "Full volume reconstruction.");

  World other = world;
  other.source.voltage += 20000;
  // A run over the series, interrupted after its first image: the rest of the series is listed as what it replaces.
  runs::test::replacingRun(other, folder, 2.0f, 1, runs::test::RunEnding::Interrupted);
  listAgain();
  EXPECT_FALSE(volume->isEnabled());
  EXPECT_TRUE(volume->toolTip().startsWith(QString::fromStdString("The projections folder " + folder +
                                                                   " holds no whole series: 1 radiograph of the run of ")))
      << volume->toolTip().toStdString();
  EXPECT_TRUE(volume->toolTip().contains(", 1 of an earlier run; the run was interrupted.")) << volume->toolTip().toStdString();

  runs::test::fakeRun(world, folder, 1.0f, SeriesEnd::Whole);
  const kvr::test::ChildLockHolder holder(folder);
  listAgain();
  EXPECT_FALSE(volume->isEnabled());
  EXPECT_EQ(volume->toolTip().toStdString(), "Another program writes into the projections folder (" + holder.holder() +
                                                 "): a reconstruction can start once that run has ended.");
}

}  // namespace

namespace {

namespace fs = boost::filesystem;

// Wherever the start buttons wait for the user, the panel says why in the
// window, naming the files at fault, and says what to do that will work: a
// new run keeps an image no record lists, so that image is to be deleted; a
// run killed outright is told as the unfinished run it was.
TEST_F(ReconstructionInfoWidgetTest, ThePanelNamesTheFilesAtFaultAndWhatWillWork) {
  world.n = 4;
  world.Nrefs = world.Ndarks = 1;
  world.width = world.height = 8;
  const std::string folder = world.projectionsDirectory;
  QPushButton* volume = button("startVolumeReconstructionButton");
  const auto advice = [this] { return panel.findChild<QLabel*>("startAdviceLabel"); };
  ASSERT_NE(advice(), nullptr);
  const struct {
    const char* name;
    std::function<void()> plant;
    std::string says;
    const char* neverSays;
  } cases[] = {
      {"an image no record lists beside a whole series",
       [&] {
         runs::test::fakeRun(world, folder, 1.0f, runs::SeriesEnd::Whole);
         fs::copy_file(folder + "/proj_0000.tif", folder + "/proj_0500.tif");
       },
       "The projections folder " + folder + " holds 1 image(s) of the series' names that the record of its series "
                                             "does not list (proj_0500.tif), left by an earlier run or copied in. "
                                             "Delete them, then start the reconstruction again.",
       "run the simulation again"},
      {"an interrupted run beside an image no record lists",
       [&] {
         runs::test::fakeRun(world, folder, 1.0f, runs::SeriesEnd::Interrupted, 2);
         fs::copy_file(folder + "/proj_0000.tif", folder + "/proj_0500.tif");
       },
       " Delete proj_0500.tif, which no record lists and a new run would keep, then run the simulation again in the "
       "Projections tab.",
       " Please run the simulation again"},
      {"a run killed outright",
       [&] { runs::test::killedRun(world, folder, 1.0f, 1, 3); },
       " radiographs of the run of ",
       "earlier run"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    c.plant();
    listAgain();
    EXPECT_FALSE(volume->isEnabled());
    const std::string tip = volume->toolTip().toStdString(), said = advice()->text().toStdString();
    EXPECT_EQ(said, tip);
    EXPECT_TRUE(advice()->isVisibleTo(&panel));
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_EQ(said.find(c.neverSays), std::string::npos) << said;
  }
  const std::string killed = advice()->text().toStdString();
  EXPECT_NE(killed.find("3 radiographs of the run of "), std::string::npos) << killed;
  EXPECT_NE(killed.find("; the run did not finish (its program was ended)."), std::string::npos) << killed;

  fs::remove_all(folder);
  runs::test::fakeRun(world, folder, 1.0f, runs::SeriesEnd::Whole);
  listAgain();
  EXPECT_TRUE(volume->isEnabled());
  EXPECT_FALSE(advice()->isVisibleTo(&panel)) << "nothing to do";
}

}  // namespace
