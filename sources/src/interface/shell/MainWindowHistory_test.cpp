// The undo history of the main window, the reactions to changes of the set-up
// (modified mark, deletion of stale results) and the keyboard shortcuts.

#include "interface/testing/EventWait.h"
#include "interface/shell/ProjectWindowTestSupport_test.h"

#include "common/core/Log.h"
#include "common/testsupport/ChildLockHolder.h"
#include "common/image/ImageFileUtils.h"
#include "common/image/MemoryImage.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/shell/AdvancedSettingsDialog.h"
#include "interface/tabs/projection/ProjectionWidget.h"
#include "interface/viewers/scene3d/Viewer3D_V2.h"
#include "interface/widgets/SpinBox.h"
#include "interface/worldWidget/SceneTreeWidget.h"
#include "interface/worldWidget/SceneWidget.h"
#include "runs/PreviewRecord.h"
#include "interface/testing/QtPrinters.h"
#include "runs/SeriesTestSupport_test.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QImage>
#include <QTabBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace {

using kvr::test::FakeDialogs;

class History : public kvr::test::ProjectWindowTest {
protected:
  void SetUp() override {
    ProjectWindowTest::SetUp();
    if (IsSkipped()) return;
    openProject(file);
    ASSERT_TRUE(world().projectLoaded);
    ASSERT_EQ(history().size(), 1u);
  }

  Ui::MainWindow& ui() { return MainWindowProbe::ui(*window); }
  std::int64_t historyIndex() const { return MainWindowProbe::historyIndex(*window); }
  // An edit that only marks the project modified: the distance written
  // behind the document's back, then a switch of the program's changed
  // through it.
  void edit(double d0) {
    world().d0 = d0;
    WorldAccessor::change(world(), [](World& w) { w.NdrawnPhotons += 1; });
  }
  // Edits and records at once, as the state timer would.
  void recordState(double d0) {
    world().d0 = d0;
    window->saveStateInHistory();
  }
  bool snapshotTaken(std::size_t states) {
    return waitFor([&] { return history().size() == states; });
  }
  void addCube() {
    SampleComponent component;
    component.objectSample.meshes.emplace("cube_1mm.stl", kvr::test::builtInMesh("cube_1mm.stl"));
    world().sampleComponents.push_back(component);
  }

  // Result files in the project's three folders.
  QString projection() const { return folder + "/projections/proj_0000.tif"; }
  QString reconstruction() const { return folder + "/reconstructions/rec_4x3x2.raw"; }
  QString temporary() const { return folder + "/tmp/processedProjs_4x3x2.raw"; }
  void makeResults() {
    for (const QString& path : {projection(), reconstruction(), temporary()}) touch(path);
    for (const QString& made : {reconstruction(), temporary()})
      runs::test::vouchFor((made + ".key").toStdString(), {made.toStdString()}, {projection().toStdString()});
    recordProjection();
  }
  // The same results over a whole series of the set-up as it is, its run's
  // record saying so, as another program's run leaves them: the set-up is
  // changed through the document (its state's digests are the series'), the
  // folder looked at again, and the change to come finds them made from it.
  void makeResultsOfTheSetUp() {
    WorldAccessor::change(world(), [](World& w) {
      w.n = 1;
      w.Nrefs = w.Ndarks = 0;
      w.width = 4;
      w.height = 3;
    });
    ProjectDocument& document = MainWindowProbe::document(*window);
    document.endGesture();
    kvr::test::deliverPostedEvents();
    ASSERT_TRUE(waitFor([&] { return !runState().busy(); }));
    runs::test::fakeRun(world(), (folder + "/projections").toStdString(), 1.0f, runs::SeriesEnd::Whole);
    for (const QString& path : {reconstruction(), temporary()}) touch(path);
    for (const QString& made : {reconstruction(), temporary()})
      runs::test::vouchFor((made + ".key").toStdString(), {made.toStdString()}, {projection().toStdString()});
    ProjectionFileState& files = document.projectionFiles();
    files.refresh();
    ASSERT_TRUE(waitFor([&] { return !files.listingUnderWay() && files.computedFrom(world()) == true; }));
  }
  // The record of the series beside the projection, vouching for it.
  void recordProjection() {
    runs::test::vouchFor((folder + "/projections/series.key").toStdString(), {projection().toStdString()});
  }
  // A complete series of stored radiographs of the project's detector size.
  void makeRadiographs() {
    world().n = 1;
    world().Nrefs = 0;
    world().Ndarks = 0;
    world().width = 4;
    world().height = 3;
    auto image = allocateMemoryImage(ImageDataType::Float32, 4, 3, 1);
    QDir().mkpath(folder + "/projections");
    writeToTiffFile(projection().toStdString(), *image);
    recordProjection();
    ASSERT_TRUE(world().hasProjectionFiles());
  }
};

TEST_F(History, QuickEditsMakeOneStateAndAPauseMakesAnother) {
  edit(0.5);
  edit(0.6);
  edit(0.7);
  ASSERT_TRUE(snapshotTaken(2));
  QTest::qWait(700);
  EXPECT_EQ(history().size(), 2u);
  EXPECT_DOUBLE_EQ(history().back().values.d0, 0.7);
  edit(0.8);
  ASSERT_TRUE(snapshotTaken(3));
  EXPECT_DOUBLE_EQ(history().back().values.d0, 0.8);
  EXPECT_EQ(historyIndex(), 2);
}

// An undone state differs from the project file: it is offered for saving.
TEST_F(History, UndoMarksTheProjectModified) {
  recordState(0.5);
  MainWindowProbe::save(*window);
  ASSERT_TRUE(saved());
  window->undo();
  EXPECT_FALSE(saved());
  EXPECT_EQ(window->windowTitle(), "scan.vexa* - Pelorix 1.4.12");
}

// A rename or a hidden object with the same object count: the tree shows
// the restored names and eye icons all the same. The photon tracks drawn in
// one state (a preview's) are not the other state's: they go at each step.
TEST_F(History, TheTreeAndTheTracksFollowTheWorldAfterEveryUndoAndRedo) {
  SceneWidget* scene = ui().sceneWidget;
  QTreeWidget* tree = scene->sceneTreeWidget;
  const auto item = [scene] { return scene->sceneTreeWidget->findComponentItem(0); };
  // The eye of the tree's second column.
  const auto eye = [](QTreeWidgetItem* it) { return it->icon(1).pixmap(16).toImage(); };
  Viewer3D_V2& viewer = *ui().viewer3dWidget;
  const auto drawTracks = [&viewer] {
    for (int i = 0; i < 3; ++i) {
      viewer.drawSegment({0.0f, 0.0f, 0.0f}, {0.001f * static_cast<float>(i), 0.0f, 0.01f}, {1.0f, 1.0f, 0.0f});
      viewer.drawPoint({0.001f * static_cast<float>(i), 0.0f, 0.01f}, {0.0f, 1.0f, 0.0f});
    }
  };
  const auto tracks = [&viewer] {
    return std::pair{viewer.photonTracks().segmentCount(), viewer.photonTracks().pointCount()};
  };
  const std::pair<std::size_t, std::size_t> none{0, 0};
  addCube();
  world().sampleComponents[0].name = "before";
  window->saveStateInHistory();
  scene->updateTree();
  ASSERT_NE(item(), nullptr);
  const QImage shown = eye(item());
  world().sampleComponents[0].name = "after";
  world().getObjectSample(0).visible = false;
  world().d0 = 0.5;
  window->saveStateInHistory();
  scene->updateTree();
  ASSERT_EQ(item()->text(0), "after");
  const QImage hidden = eye(item());
  ASSERT_NE(shown, hidden);

  drawTracks();
  ASSERT_EQ(tracks(), std::pair(std::size_t{3}, std::size_t{3}));
  window->undo();
  EXPECT_EQ(item()->text(0), "before");
  EXPECT_EQ(eye(item()), shown);
  EXPECT_EQ(tracks(), none) << "the tracks of the state undone";
  drawTracks();
  window->redo();
  EXPECT_EQ(item()->text(0), "after");
  EXPECT_EQ(eye(item()), hidden);
  EXPECT_EQ(tracks(), none) << "the tracks of the state redone";
  EXPECT_GT(tree->topLevelItemCount(), 0);
}

TEST_F(History, UndoWithStoredRadiographsAsksFirst) {
  recordState(0.5);
  makeRadiographs();
  {
    FakeDialogs fake;
    fake.answerMessageBox(QMessageBox::Cancel, "Simulation already generated");
    window->undo();
  }
  EXPECT_DOUBLE_EQ(world().d0, 0.5);
  EXPECT_EQ(historyIndex(), 1);
  EXPECT_TRUE(QFileInfo::exists(projection()));
  {
    FakeDialogs fake;
    fake.answerMessageBox(QMessageBox::Ok, "Simulation already generated");
    window->undo();
  }
  EXPECT_DOUBLE_EQ(world().d0, 0.42);
  EXPECT_TRUE(waitFor([this] { return !QFileInfo::exists(projection()); }));
}

// A removal waits while a run holds the folders; the window it was asked of
// waits for it in turn, so no removal thread outlives the window (at the
// program's end it would delete files and log under torn-down statics).
TEST_F(History, ClosingWaitsForARemovalStillRunning) {
  makeResults();
  setRunning(true);
  MainWindowProbe::document(*window).deleteResults(ResultKind::Projections);
  std::thread runEnds([mark = std::make_shared<RunState::RunMark>(std::move(runMark))] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    mark->release();
  });
  window.reset();
  const bool goneWhenClosed = !QFileInfo::exists(projection());
  runEnds.join();
  EXPECT_TRUE(goneWhenClosed);
}

TEST_F(History, UndoAndRedoDoNothingWhileARunIsInProgress) {
  recordState(0.5);
  setRunning(true);
  window->undo();
  EXPECT_DOUBLE_EQ(world().d0, 0.5);
  setRunning(false);

  emit ui().projectionTab->processing();  // a run of the tab disables the scene editor
  window->undo();
  EXPECT_DOUBLE_EQ(world().d0, 0.5);
  emit ui().projectionTab->finished();
  window->undo();
  EXPECT_DOUBLE_EQ(world().d0, 0.42);
}

// The open project's one gate, on the real window: what the folders hold is
// looked at when a change is made, not when the project was opened; a closed
// project has nothing a change could delete; undo of a look asks nothing.
class WindowGate : public History {
protected:
  void SetUp() override {
    History::SetUp();
    if (IsSkipped()) return;
    world().autoPreview = false;
  }
  QStringList series() const {
    return {folder + "/projections/proj_0000.tif", folder + "/projections/ref_0000.tif",
            folder + "/projections/dark_0000.tif"};
  }
  // Written by another program (the console program, a copy) after the open,
  // with the series' record it leaves.
  void writeSeriesFromOutside() {
    std::vector<std::string> images;
    for (const QString& path : series()) {
      touch(path);
      images.push_back(path.toStdString());
    }
    runs::test::vouchFor((folder + "/projections/series.key").toStdString(), images);
  }
  bool seriesThere() const {
    for (const QString& path : series())
      if (!QFileInfo::exists(path)) return false;
    return true;
  }
  QCheckBox& noiseSwitch(AdvancedSettingsDialog& dialog) {
    return *dialog.findChild<QCheckBox*>("disableNoiseCheckBox");
  }
};

TEST_F(WindowGate, ASeriesWrittenAfterTheOpenIsAskedAboutAtTheNextEdit) {
  writeSeriesFromOutside();
  AdvancedSettingsDialog dialog(&world(), window.get());
  const bool before = world().disableNoise;
  {
    FakeDialogs fake;
    fake.answerMessageBox(QMessageBox::Cancel, "Simulation already generated");
    noiseSwitch(dialog).click();
    EXPECT_EQ(fake.asked().size(), 1u);
  }
  EXPECT_EQ(world().disableNoise, before);
  EXPECT_EQ(noiseSwitch(dialog).isChecked(), before) << "the switch shows the World again";
  ASSERT_TRUE(MainWindowProbe::document(*window).waitForRemovals(5000));
  EXPECT_TRUE(seriesThere());
}

// The console program renders the saved file while the pages are edited:
// saving the pages makes them the project's set-up and deletes nothing. The
// series stays, said to be of another set-up, until a run replaces it after
// its own question.
TEST_F(WindowGate, ASaveOverASeriesOfAnotherSetUpDeletesNothing) {
  world().n = 2;
  world().Nrefs = world().Ndarks = 1;
  world().width = world().height = 4;
  MainWindowProbe::save(*window);
  const World onFile = world();
  WorldAccessor::change(world(), [](World& w) { w.source.voltage += 10000; });
  ASSERT_FALSE(saved());
  ASSERT_TRUE(MainWindowProbe::document(*window).waitForRemovals(5000));
  runs::test::fakeRun(onFile, world().projectionsDirectory, 1.0f, runs::SeriesEnd::Whole);

  FakeDialogs none;
  MainWindowProbe::save(*window);
  EXPECT_TRUE(none.asked().empty()) << none.askedTitles().join(", ").toStdString();
  EXPECT_TRUE(saved());
  ASSERT_TRUE(MainWindowProbe::document(*window).waitForRemovals(5000));
  EXPECT_TRUE(seriesThere());
  EXPECT_TRUE(runs::seriesCheck(world().projectionsDirectory, world()).otherSetUp);
}

// A console run writes into the project's projections folder: an edit
// through the window that would delete them is refused naming the run,
// without a question, and nothing of the run's is deleted; so is undo.
TEST_F(WindowGate, AnEditIsRefusedWhileAnotherProgramsRunHoldsTheFolder) {
  writeSeriesFromOutside();
  const QString part = folder + "/projections/proj_0001.tif.4242-1.part";
  touch(part);
  AdvancedSettingsDialog dialog(&world(), window.get());
  const bool before = world().disableNoise;
  kvr::test::ChildLockHolder run((folder + "/projections").toStdString());
  {
    FakeDialogs fake;
    noiseSwitch(dialog).click();
    EXPECT_TRUE(fake.asked().empty()) << fake.askedTitles().join(", ").toStdString();
  }
  EXPECT_EQ(world().disableNoise, before);
  EXPECT_EQ(noiseSwitch(dialog).isChecked(), before) << "the switch shows the World again";
  const QString said = window->statusBar()->currentMessage();
  EXPECT_TRUE(said.contains(QString::fromStdString(run.holder()))) << said.toStdString();
  EXPECT_TRUE(said.contains(folder + "/projections")) << said.toStdString();
  ASSERT_TRUE(MainWindowProbe::document(*window).waitForRemovals(5000));
  EXPECT_TRUE(seriesThere());
  EXPECT_TRUE(QFileInfo::exists(part));
}

// After the project closed (a refused or failed Open leaves none open), the
// dialog edits a World whose folders belong to no open project: nothing is
// asked, nothing is deleted.
TEST_F(WindowGate, WithoutAnOpenProjectTheSwitchesAskNothing) {
  ASSERT_TRUE(window->closeProject());
  writeSeriesFromOutside();
  AdvancedSettingsDialog dialog(&world(), window.get());
  FakeDialogs fake;
  noiseSwitch(dialog).click();
  EXPECT_TRUE(fake.asked().empty()) << fake.askedTitles().join(", ").toStdString();
  ASSERT_TRUE(MainWindowProbe::document(*window).waitForRemovals(5000));
  EXPECT_TRUE(seriesThere());
}

// An opacity change and its undo touch no result: no question, no removal.
TEST_F(WindowGate, UndoOfAnOpacityChangeKeepsTheStoredRadiographsWithoutAQuestion) {
  SampleComponent component;
  component.name = "sphere";
  world().sampleComponents.push_back(component);
  window->saveStateInHistory();
  writeSeriesFromOutside();
  WorldAccessor::change(world(), [](World& w) { w.sampleComponents[0].objectSample.color.a = 0.3f; });
  window->saveStateInHistory();

  // A preview's tracks: a look changes nothing they show.
  Viewer3D_V2& viewer = *ui().viewer3dWidget;
  viewer.drawSegment({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.01f}, {1.0f, 1.0f, 0.0f});

  FakeDialogs fake;
  window->undo();
  EXPECT_FLOAT_EQ(world().sampleComponents[0].objectSample.color.a, 0.5f);
  window->redo();
  EXPECT_FLOAT_EQ(world().sampleComponents[0].objectSample.color.a, 0.3f);
  EXPECT_TRUE(fake.asked().empty()) << fake.askedTitles().join(", ").toStdString();
  EXPECT_EQ(viewer.photonTracks().segmentCount(), 1u) << "the tracks stay";
  ASSERT_TRUE(MainWindowProbe::document(*window).waitForRemovals(5000));
  EXPECT_TRUE(seriesThere());
}

using Reactions = History;

TEST_F(Reactions, EachChangeDeletesTheResultsItMakesStale) {
  const struct {
    const char* name;
    WorldAccessor::Edit edit;
    bool projections, reconstructions, temporary;
  } cases[] = {
      {"radiograph parameters", [](World& w) { w.source.voltage += 1000; }, true, true, true},
      {"projection count", [](World& w) { w.n += 1; }, true, true, true},
      {"reconstruction parameters", [](World& w) { w.doPaganin = !w.doPaganin; }, false, true, true},
      {"reconstruction geometry", [](World& w) { w.volumeSize_z += 1; }, false, true, false},
      {"Monte Carlo parameters", [](World& w) { w.Nparticles += 1; }, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(makeResultsOfTheSetUp());
    MainWindowProbe::save(*window);
    // Each change is a gesture of its own: the stored results are asked about.
    MainWindowProbe::document(*window).endGesture();
    FakeDialogs fake;
    if (c.reconstructions) fake.answerMessageBox(QMessageBox::Ok);
    EXPECT_EQ(WorldAccessor::change(world(), c.edit), WorldAccessor::Applied::Done);
    EXPECT_FALSE(saved());
    // Deletions run on threads of their own: every one asked, expected or
    // not, has ended.
    kvr::test::deliverPostedEvents();
    EXPECT_TRUE(waitFor([&] { return !runState().busy(); }));
    EXPECT_NE(QFileInfo::exists(projection()), c.projections);
    EXPECT_NE(QFileInfo::exists(reconstruction()), c.reconstructions);
    EXPECT_NE(QFileInfo::exists(temporary()), c.temporary);
  }
}

// Names, colours and opacity are saved with the project: the project is
// modified (closing asks). Display modes and visibility are not: nothing is
// left to save. Each change is an undo step of its own.
TEST_F(Reactions, RenamesAndColoursAreChangesOfTheProjectDisplayModesOnlyUndoSteps) {
  addCube();
  window->saveStateInHistory();
  const struct {
    const char* name;
    WorldAccessor::Edit edit;
    bool modified;
  } cases[] = {
      {"rename", [](World& w) { w.sampleComponents[0].name += "x"; }, true},
      {"colour or opacity", [](World& w) { w.sampleComponents[0].objectSample.color.a *= 0.5f; }, true},
      {"display mode", [](World& w) { w.sampleComponents[0].objectSample.displayMode = 1; }, false},
      {"visibility",
       [](World& w) { w.sampleComponents[0].objectSample.visible = !w.sampleComponents[0].objectSample.visible; },
       false},
  };
  std::size_t states = history().size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MainWindowProbe::save(*window);
    ASSERT_TRUE(saved());
    EXPECT_EQ(WorldAccessor::change(world(), c.edit), WorldAccessor::Applied::Done);
    EXPECT_EQ(saved(), !c.modified);
    EXPECT_EQ(window->windowTitle(), c.modified ? "scan.vexa* - Pelorix 1.4.12" : "scan.vexa - Pelorix 1.4.12");
    EXPECT_TRUE(snapshotTaken(++states));
    if (!c.modified) continue;
    FakeDialogs fake;
    fake.answerMessageBox(QMessageBox::Cancel);
    EXPECT_FALSE(window->closeProject());
    EXPECT_EQ(fake.asked().size(), 1u);
  }
}

// The preview is one radiograph at the preview angle: a change of how many a
// full run takes leaves it as it is, on the projection tab and on the 3-D
// view's detector screen, and computes nothing; a change of what it shows
// takes it off the screen and computes the new one.
TEST_F(Reactions, TheNumberOfProjectionsLeavesThePreviewAndTheScreenAsTheyAre) {
  ASSERT_TRUE(MainWindowProbe::viewer3dAvailable(*window));
  ProjectionWidget& tab = *ui().projectionTab;
  const Viewer3D_V2& viewer = *ui().viewer3dWidget;
  world().autoPreview = true;
  tab.makePreview();
  ASSERT_TRUE(waitFor([&] { return !window->isWorkRunning() && viewer.screenImage(); }, kvr::test::kPatientMs));
  const MemoryImagePtr preview = viewer.screenImage();
  const int rendered = tab.renderersStarted();
  // Settled: the state recorded, the stored preview's record read.
  const auto settled = [&](std::size_t states) {
    return waitFor([&] { return history().size() == states && !tab.previewCheckRunning() && !window->isWorkRunning(); },
                   kvr::test::kPatientMs);
  };

  WorldAccessor::change(world(), [](World& w) { w.n += 10; });
  EXPECT_EQ(viewer.screenImage(), preview) << "the screen was blanked";
  ASSERT_TRUE(settled(2));
  EXPECT_EQ(tab.renderersStarted(), rendered) << "the same preview was computed again";
  EXPECT_EQ(viewer.screenImage(), preview);
  EXPECT_EQ(tab.shownFile().toStdString(), runs::previewImagePath(world()));

  WorldAccessor::change(world(), [](World& w) { w.source.energy *= 1.5; });
  EXPECT_EQ(viewer.screenImage(), nullptr) << "the preview of another set-up stays on the screen";
  ASSERT_TRUE(settled(3));
  EXPECT_EQ(tab.renderersStarted(), rendered + 1);
  ASSERT_TRUE(waitFor([&] { return viewer.screenImage() != nullptr; }, kvr::test::kPatientMs));
  EXPECT_NE(viewer.screenImage(), preview);
}

TEST_F(Reactions, AChangeResetsTheCachedFilteredFlux) {
  world().cachedFilteredFlux = 1234.0;
  WorldAccessor::change(world(), [](World& w) { w.n += 1; });
  EXPECT_DOUBLE_EQ(world().cachedFilteredFlux, -1.0);
}

// The listing of the projections folder follows what writes there: a Monte
// Carlo preview (framed like a run) leaves it as it is; a run's renderer
// makes the projections count as gone, and its end lists the folder again.
TEST_F(Reactions, OnlyARunsRendererMakesTheProjectionsBeListedAgain) {
  makeRadiographs();
  ProjectionFileState& files = MainWindowProbe::document(*window).projectionFiles();
  const auto present = [&files, this] { return files.present(world()); };
  present();
  files.reread();  // a listing of the open may predate the radiographs
  ASSERT_TRUE(waitFor([&] { return present() == std::optional<bool>(true); }));
  QSignalSpy listed(&files, &ProjectionFileState::listed);

  ProjectionWidget* tab = ui().projectionTab;
  emit tab->processing();
  emit tab->finished();
  EXPECT_EQ(present(), std::optional<bool>(true)) << "no listing after a Monte Carlo preview";

  emit tab->processing();
  emit tab->projectionsWriting();
  EXPECT_EQ(present(), std::optional<bool>(false));
  emit tab->projectionsWritingEnded();
  emit tab->finished();
  EXPECT_EQ(present(), std::nullopt) << "being listed again";
  ASSERT_TRUE(waitFor([&] { return listed.count() == 1; }));
  EXPECT_EQ(present(), std::optional<bool>(true));
  EXPECT_EQ(listed.count(), 1);
}

// A removal waiting for a run deletes the files of the project it was asked
// for, not those of the project opened meanwhile.
TEST_F(Reactions, ADeletionAskedBeforeAnOpenDeletesTheOldProjectsFiles) {
  const QString otherFolder = projects.path() + "/other";
  const QString otherProjection = otherFolder + "/projections/proj_0000.tif";
  writeProject(otherFolder + "/other.vexa", 0.11);
  touch(otherProjection);
  runs::test::vouchFor((otherFolder + "/projections/series.key").toStdString(), {otherProjection.toStdString()});
  touch(projection());
  recordProjection();
  setRunning(true);
  MainWindowProbe::document(*window).deleteResults(ResultKind::Projections);

  FakeDialogs fake;
  fake.answerDialog(
      [](QDialog& box) {
        for (QAbstractButton* button : static_cast<QMessageBox&>(box).buttons()) button->click();
      },
      "closingWaitBox");
  answerLoading(fake);
  window->openProjectFile(otherFolder + "/other.vexa");
  ASSERT_DOUBLE_EQ(world().d0, 0.11);
  EXPECT_TRUE(runState().runInProgress());  // the run goes on whatever project is open

  setRunning(false);
  EXPECT_TRUE(waitFor([this] { return !QFileInfo::exists(projection()); }));
  // The removal has ended: it deletes nothing more.
  EXPECT_TRUE(waitFor([this] { return !runState().busy(); }));
  EXPECT_TRUE(QFileInfo::exists(otherProjection));
}

// The window's keys work whatever has the focus: each holder of the focus,
// as the user leaves it, passes Ctrl+Z, Ctrl+Y and Ctrl+S on to the window.
class Shortcuts : public History {
protected:
  void SetUp() override {
    History::SetUp();
    if (IsSkipped()) return;
    showActive();
    // The acquisition page, whose field shows the distance the steps change.
    SceneTreeWidget& tree = *ui().sceneWidget->sceneTreeWidget;
    tree.setCurrentItem(tree.topLevelItem(0), 0, QItemSelectionModel::ClearAndSelect);
    kvr::test::deliverPostedEvents();
  }
  SpinBox* distanceField() { return ui().sceneWidget->findChild<SpinBox*>("sourceSampleDistanceSpinBox"); }
};

TEST_F(Shortcuts, ControlKeysWorkWhateverHasTheFocus) {
  const struct {
    const char* name;
    std::function<QWidget*(Ui::MainWindow&)> holder;
    const char* className;
  } cases[] = {
      {"the scene tree", [](Ui::MainWindow& ui) { return ui.sceneWidget->sceneTreeWidget; }, "SceneTreeWidget"},
      {"a number field whose value was taken",
       [](Ui::MainWindow& ui) { return ui.sceneWidget->findChild<SpinBox*>("sourceSampleDistanceSpinBox"); },
       "SpinBox"},
      {"the 3-D view", [](Ui::MainWindow& ui) { return ui.viewer3dWidget; }, "Viewer3D_V2"},
      {"the tab bar", [](Ui::MainWindow& ui) { return ui.tabWidget->tabBar(); }, "QTabBar"},
  };
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);  // the line names a class: the developer's
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    recordState(0.5);
    focusOn(c.holder(ui()));
    kvr::log::CaptureSink log;

    press(Qt::Key_Z);
    EXPECT_DOUBLE_EQ(world().d0, 0.42);
    EXPECT_TRUE(log.contains(std::string("Key pressed: 90   in class: ") + c.className));
    press(Qt::Key_Y);
    EXPECT_DOUBLE_EQ(world().d0, 0.5);

    const QByteArray before = contentOf(file);
    press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(saved());
    EXPECT_EQ(contentOf(file), before);
    press(Qt::Key_S);
    MainWindowProbe::finishSaves(*window);
    EXPECT_TRUE(saved());
    EXPECT_DOUBLE_EQ(QJsonDocument::fromJson(contentOf(file)).object().value("d0").toDouble(), 0.5);
    // The next holder starts from the file's state.
    window->undo();
    MainWindowProbe::save(*window);
  }
}

// A number field being typed in takes back its own typing first; once the
// text typed is gone, the field shows the set-up's value and Ctrl+Z undoes
// the set-up.
TEST_F(Shortcuts, ANumberFieldBeingTypedInUndoesItsTypingFirst) {
  // The page is built again at each step: the field is found anew.
  ASSERT_NE(distanceField(), nullptr);
  focusOn(distanceField());
  const QString opened = distanceField()->text();
  typeValue(distanceField(), "500 mm");
  ASSERT_DOUBLE_EQ(world().d0, 0.5);
  ASSERT_TRUE(snapshotTaken(2));
  const QString taken = distanceField()->text();
  QTest::keyClick(distanceField(), Qt::Key_End);
  QTest::keyClicks(distanceField(), "9");
  ASSERT_NE(distanceField()->text(), taken);

  press(Qt::Key_Z);
  EXPECT_EQ(distanceField()->text(), taken) << "the typing taken back";
  EXPECT_DOUBLE_EQ(world().d0, 0.5) << "the set-up undone under the typing";
  EXPECT_EQ(historyIndex(), 1);
  press(Qt::Key_Z);
  EXPECT_DOUBLE_EQ(world().d0, 0.42);
  EXPECT_EQ(historyIndex(), 0);
  EXPECT_EQ(distanceField()->text(), opened);
  press(Qt::Key_Y);
  EXPECT_DOUBLE_EQ(world().d0, 0.5);
  EXPECT_EQ(distanceField()->text(), taken);
}

}  // namespace
