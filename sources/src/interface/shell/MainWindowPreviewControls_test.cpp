// The projection tab's controls on the real window: every one that writes the
// set-up does so through the project document (the modified mark, the
// project file, the undo history), and the tab follows what the document
// says of the stored series.

#include "interface/shell/ProjectWindowTestSupport_test.h"

#include "interface/bus/WorldAccessor.h"
#include "interface/tabs/projection/ProjectionWidget.h"
#include "interface/viewers/scene3d/Viewer3dHeaderWidget.h"
#include "interface/widgets/SpinBox.h"
#include "runs/SeriesRecord.h"
#include "runs/SeriesTestSupport_test.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonDocument>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using kvr::test::FakeDialogs;

class PreviewControls : public kvr::test::ProjectWindowTest {
protected:
  void SetUp() override {
    ProjectWindowTest::SetUp();
    if (IsSkipped()) return;
    // No preview computed behind the checks: the switch is one of the controls.
    writeProject(file, 0.42, {}, [](World& w) { w.autoPreview = false; });
    openProject(file);
    ASSERT_TRUE(world().projectLoaded);
    MainWindowProbe::save(*window);
    ASSERT_TRUE(saved());
  }

public:
  ProjectionWidget& tab() { return *MainWindowProbe::ui(*window).projectionTab; }
  template <class Control>
  Control& control(const char* name) {
    Control* found = tab().findChild<Control*>(name);
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
  QJsonObject savedFile() const { return QJsonDocument::fromJson(contentOf(file)).object(); }
  std::int64_t historyIndex() const { return MainWindowProbe::historyIndex(*window); }
  // The state after `index` is recorded and is the current one.
  bool recordedAfter(std::int64_t index) {
    return waitFor([&] { return historyIndex() == index + 1 && history().size() == std::size_t(index + 2); });
  }
  // The digests of the state shown are taken (off the window's thread), and
  // what they tell of the stored series has reached the tab.
  bool digestsTaken() {
    return waitFor([this] { return !MainWindowProbe::document(*window).stateDigests().busy(); });
  }
};

// The set-up's switch and angle are saved with the project: changed, the
// project is modified and the file holds them once saved. Which image the
// preview shows is this session's choice: the file holds none (a full run,
// of either program, renders its series whatever it is), so nothing is left
// to save. Each is one undo step, and the panel shows the state undone.
TEST_F(PreviewControls, EachControlIsOneChangeOfTheDocument) {
  const struct {
    const char* name;
    std::function<void(PreviewControls&)> use;
    std::function<double(const World&)> value;
    std::function<double(PreviewControls&)> shown;  // what the panel shows
    const char* fileKey;                            // null: not in the project file
  } cases[] = {
      {"automatic preview",
       [](PreviewControls& t) { t.control<QCheckBox>("autoPreviewCheckBox").click(); },
       [](const World& w) { return double(w.autoPreview); },
       [](PreviewControls& t) { return double(t.control<QCheckBox>("autoPreviewCheckBox").isChecked()); },
       "autoPreview"},
      {"preview angle", [](PreviewControls& t) { t.control<SpinBox>("previewAngleSpinBox").setValue(45.0, true); },
       [](const World& w) { return double(w.previewAngle); },
       [](PreviewControls& t) { return t.control<SpinBox>("previewAngleSpinBox").value(); }, "previewAngle"},
      {"image shown",
       [](PreviewControls& t) { t.control<QComboBox>("renderModeComboBox").setCurrentIndex(World::attenuation); },
       [](const World& w) { return double(w.renderMode); },
       [](PreviewControls& t) { return double(t.control<QComboBox>("renderModeComboBox").currentIndex()); }, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MainWindowProbe::save(*window);
    const double before = c.value(world());
    const std::int64_t index = historyIndex();
    c.use(*this);
    const double after = c.value(world());
    ASSERT_NE(after, before);
    EXPECT_EQ(saved(), c.fileKey == nullptr);
    ASSERT_TRUE(recordedAfter(index));

    MainWindowProbe::save(*window);
    const QJsonObject written = savedFile();
    if (c.fileKey)
      EXPECT_EQ(written.value(c.fileKey).toVariant().toDouble(), after);
    else
      EXPECT_FALSE(written.contains("renderMode"));

    window->undo();
    EXPECT_EQ(c.value(world()), before);
    EXPECT_EQ(c.shown(*this), before);
    EXPECT_EQ(saved(), c.fileKey == nullptr) << "a state other than the file's is offered for saving";
  }
}

// A run's images are radiographs, whatever the preview showed: the switch
// to them is a change of the document too, and leaves nothing to save.
TEST_F(PreviewControls, TheRunShowsRadiographsWithoutMarkingTheProject) {
  control<QComboBox>("renderModeComboBox").setCurrentIndex(World::flat);
  ASSERT_EQ(world().renderMode, World::flat);
  world().n = 1;
  world().Nrefs = world().Ndarks = 0;
  world().width = world().height = 4;
  MainWindowProbe::save(*window);
  control<QPushButton>("runSimulationButton").click();
  EXPECT_EQ(world().renderMode, World::proj);
  EXPECT_EQ(control<QComboBox>("renderModeComboBox").currentIndex(), int(World::proj));
  EXPECT_TRUE(saved());
  ASSERT_TRUE(waitFor([&] { return !window->isWorkRunning() && tab().isShowingSimulation(); }));
  EXPECT_TRUE(saved());
}

// Browsing the stored projections picks one of them, and the 3-D view's
// stage turns with it; it is no edit of the preview's angle, which the
// project keeps, and to which the stage turns back when the preview shows
// again (here after a change of the number of projections, which leaves the
// scene as drawn).
TEST_F(PreviewControls, BrowsingTheStoredProjectionsKeepsThePreviewAngle) {
  const std::int64_t opened = historyIndex();
  ASSERT_EQ(WorldAccessor::change(world(),
                                  [](World& w) {
                                    w.n = 4;
                                    w.Nrefs = w.Ndarks = 1;
                                    w.width = w.height = 4;
                                    w.previewAngle = 10.0f;
                                  }),
            WorldAccessor::Applied::Done);
  ASSERT_TRUE(recordedAfter(opened));
  MainWindowProbe::save(*window);
  runs::test::fakeRun(world(), world().projectionsDirectory, 1.0f, runs::SeriesEnd::Whole);
  MainWindowProbe::document(*window).lookAtFolders();
  ASSERT_TRUE(waitFor([&] { return tab().isShowingSimulation(); }));
  ASSERT_TRUE(digestsTaken());
  const std::size_t states = history().size();
  MainWindowProbe::save(*window);

  control<SpinBox>("simulationImageSpinBox").setValue(2, true);
  EXPECT_DOUBLE_EQ(control<SpinBox>("simulationAngleSpinBox").value(), 180.0);
  EXPECT_FLOAT_EQ(world().previewAngle, 10.0f);
  EXPECT_TRUE(saved());
  EXPECT_FALSE(MainWindowProbe::document(*window).stateTimer()->isActive()) << "a state is on its way";
  EXPECT_EQ(history().size(), states);
  ASSERT_TRUE(MainWindowProbe::viewer3dAvailable(*window));
  const auto* stage = MainWindowProbe::viewer3dHeader(*window)->findChild<QDoubleSpinBox*>("previewAngleSpinBox");
  EXPECT_DOUBLE_EQ(stage->value(), 180.0);

  FakeDialogs replace;
  replace.answerMessageBox(QMessageBox::Ok, "Simulation already generated");
  ASSERT_EQ(WorldAccessor::change(world(), [](World& w) { w.n += 1; }), WorldAccessor::Applied::Done);
  EXPECT_FALSE(tab().isShowingSimulation());
  EXPECT_DOUBLE_EQ(stage->value(), 10.0);
}

// A project whose file names no projections folder: the folder chosen at the
// run is the one the run writes into and the one the file names, without
// another save; undo keeps it.
TEST_F(PreviewControls, TheFolderChosenForARunIsSavedWithTheProject) {
  writeProject(file, 0.42, {}, [](World& w) {
    w.projectionsDirectory.clear();
    w.n = 1;
    w.Nrefs = w.Ndarks = 0;
    w.width = w.height = 4;
    w.autoPreview = false;
  });
  openProject(file);
  ASSERT_TRUE(world().projectionsDirectory.empty());
  const QString chosen = folder + "/chosen";
  ASSERT_TRUE(QDir().mkpath(chosen));
  const std::size_t states = history().size();

  FakeDialogs dialogs;
  dialogs.answerExistingFolder(chosen, "Select projections directory");
  control<QPushButton>("runSimulationButton").click();
  ASSERT_TRUE(waitFor([&] { return !window->isWorkRunning() && QFileInfo::exists(chosen + "/proj_0000.tif"); }));
  EXPECT_EQ(world().projectionsDirectory, chosen.toStdString());
  EXPECT_TRUE(saved());
  EXPECT_EQ(savedFile().value("projectionsDirectory").toString(), "chosen");
  EXPECT_EQ(history().size(), states) << "undo keeps the folders: no state to step back to";
  window->undo();
  EXPECT_EQ(world().projectionsDirectory, chosen.toStdString());
}

// The series on disk is of the set-up saved, the pages were edited before
// it was written (the console program rendered the file): it stays, of
// another set-up, and the tab shows the preview after each edit. Typing the
// set-up back makes a whole series the set-up's again: the tab shows it as
// soon as the state's digests are taken, from the listing it has, and the
// question of the next edit is about it. A series that its record does not
// vouch for as whole is shown as the set-up's by no edit.
TEST_F(PreviewControls, TypingTheSetUpBackShowsItsSeriesAtOnce) {
  const struct {
    const char* name;
    runs::SeriesEnd end;
    bool recorded;
    bool shown;
  } cases[] = {
      {"whole", runs::SeriesEnd::Whole, true, true},
      {"interrupted", runs::SeriesEnd::Interrupted, true, false},
      {"without a record", runs::SeriesEnd::Whole, false, false},
  };
  world().n = 2;
  world().Nrefs = world().Ndarks = 1;
  world().width = world().height = 4;
  const double voltage = world().source.voltage;
  const auto setVoltage = [this](double volts) {
    return WorldAccessor::change(world(), [volts](World& w) { w.source.voltage = volts; });
  };
  ProjectDocument& document = MainWindowProbe::document(*window);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world().projectionsDirectory = (folder + "/projections_" + QString::number(int(&c - cases))).toStdString();
    setVoltage(voltage);  // the set-up of the rows before
    MainWindowProbe::save(*window);
    const World onFile = world();
    document.endGesture();
    ASSERT_EQ(setVoltage(voltage + 10000), WorldAccessor::Applied::Done);
    ASSERT_TRUE(document.waitForRemovals(5000));
    // The removal's end reaches the window before the console program
    // writes, as it would: the folder is looked at once the series is there.
    ASSERT_TRUE(waitFor([&] { return !runState().busy(); }));
    runs::test::fakeRun(onFile, world().projectionsDirectory, 1.0f, c.end, -1, c.recorded);
    document.lookAtFolders();
    ASSERT_TRUE(waitFor([&] {
      return document.projectionFiles().listingFor(world()) && !document.projectionFiles().listingUnderWay();
    }));

    FakeDialogs none;
    ASSERT_EQ(setVoltage(voltage + 20000), WorldAccessor::Applied::Done);
    EXPECT_FALSE(tab().isShowingSimulation()) << "a third set-up's preview";
    ASSERT_EQ(setVoltage(voltage), WorldAccessor::Applied::Done);
    ASSERT_TRUE(digestsTaken());
    // The verdict the digests bring reaches the tab through the window's queue.
    if (c.shown) {
      EXPECT_TRUE(waitFor([&] { return tab().isShowingSimulation(); }));
    } else {
      kvr::test::deliverPostedEvents();
      EXPECT_FALSE(tab().isShowingSimulation());
    }
    EXPECT_TRUE(none.asked().empty()) << none.askedTitles().join(", ").toStdString();
    if (!c.shown) continue;

    FakeDialogs keep;
    keep.answerMessageBox(QMessageBox::Cancel, "Simulation already generated");
    document.endGesture();
    EXPECT_EQ(setVoltage(voltage + 20000), WorldAccessor::Applied::Declined);
    EXPECT_TRUE(tab().isShowingSimulation());
  }
}

}  // namespace
