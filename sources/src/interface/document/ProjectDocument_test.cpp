// The project document without a window: what each kind of change does
// (stale results, automatic geometry, modified mark, state debounce, the
// views told), the settling of the debounce into one state and one preview,
// and undo and redo.

#include "interface/document/ProjectDocument.h"
#include "interface/document/HistoryTestSupport_test.h"
#include "runs/SeriesText.h"
#include "common/image/InputKinds.h"
#include "common/image/MadeFrom.h"
#include "world/DigestThreads_test.h"
#include "world/SetUpLooks.h"

#include "interface/bus/WorldAccessor.h"
#include "interface/testing/EventWait.h"
#include "interface/testing/FakeDialogs.h"
#include "interface/testing/QtPrinters.h"
#include "interface/testing/ThreadsSeen.h"
#include "runs/SeriesTestSupport_test.h"
#include "common/testsupport/Watchdog.h"
#include "interface/testing/Gate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using Applied = WorldAccessor::Applied;

struct FakeClock {
  std::chrono::steady_clock::time_point now{};
  Debounce::Clock clock() {
    return [this] { return now; };
  }
  void advance(int ms) { now += std::chrono::milliseconds(ms); }
};

// A document with an open project whose result folders are empty temporary folders.
class Document : public ::testing::Test {
protected:
  Document() {
    World& w = doc.world();
    w.projectLoaded = true;
    w.projectDirectory = folder.path().toStdString();
    w.projectionsDirectory = folder.path().toStdString() + "/projections/";
    w.reconstructionDirectory = folder.path().toStdString() + "/reconstructions/";
    w.width = 17;
    w.volumeSize_x = 1;
    doc.recordState();
    doc.setModified(false);
  }
  ~Document() override { doc.waitForRemovals(5000); }

  QTemporaryDir folder;
  FakeClock time;
  ProjectDocument doc{time.clock()};
};

// The change the views were told at that emission of ProjectDocument::changed.
document::Change told(const QSignalSpy& changes, int i) { return changes.at(i).at(0).value<document::Change>(); }

// Every signal that tells what a notification did, counted, and the
// removals it asked of the run state, by kind.
struct Spies {
  explicit Spies(ProjectDocument& doc)
      : doc(doc),
        figuresBefore(doc.figuresNumber()),
        changed(&doc, &ProjectDocument::changed),
        preview(&doc, &ProjectDocument::previewRequested) {
    QObject::connect(&doc.runState(), &RunState::removalStarted, &changed,
                     [this](ResultKind kind) { removals.push_back(kind); });
  }
  int removed(ResultKind kind) const { return int(std::count(removals.begin(), removals.end(), kind)); }
  // What the i-th change told asks of the tabs.
  document::Reaction tabs(int i) const { return told(changed, i).reaction; }
  // The i-th change told brings the preview page forward, the series being stale.
  bool stale(int i) const { return tabs(i).previewPage && !told(changed, i).seriesCurrent; }
  // The set-up's figures asked for again since.
  int figures() const { return int(doc.figuresNumber() - figuresBefore); }
  ProjectDocument& doc;
  std::uint64_t figuresBefore;
  QSignalSpy changed, preview;
  std::vector<ResultKind> removals;
};

struct ChangeCase {
  const char* name;
  WorldAccessor::Edit edit;
  bool projections, reconstructions, preprocessing, geometry, figures, reconstructionSettings, stale, preview;
  bool modified = true;  // something the project file holds changed
};

const ChangeCase kChanges[] = {
    // name, edit, deleted: projections, reconstructions, preprocessing;
    // automatic geometry, figures, reconstruction settings, preview page, a
    // preview once the state settles
    // (The automatic geometry the radiographs bring along is a change of the
    // reconstruction's settings.)
    {"radiograph parameter", [](World& w) { w.source.voltage += 1000; }, true, true, true, true, true, true, true,
     true},
    {"scene geometry", [](World& w) { w.d1 += 0.01; }, true, true, true, true, true, true, true, true},
    {"projection count", [](World& w) { w.n += 1; }, true, true, true, true, true, true, true, true},
    {"reconstruction", [](World& w) { w.doPaganin = !w.doPaganin; }, false, true, true, false, false, true, false,
     false},
    {"reconstruction geometry", [](World& w) { w.volumeSize_y += 1; }, false, true, false, false, false, true, false,
     false},
    {"Monte Carlo", [](World& w) { w.Nparticles += 1; }, false, false, false, false, false, false, false, false},
    {"drawn photons", [](World& w) { w.NdrawnPhotons += 1; }, false, false, false, false, false, false, false, false},
    {"colour or opacity", [](World& w) { w.sampleComponents[0].objectSample.color.a += 0.1f; }, false, false, false,
     false, false, false, false, false},
    // Looks of the 3-D view alone: nothing to save.
    {"display mode", [](World& w) { w.sampleComponents[0].objectSample.displayMode = 2; }, false, false, false, false,
     false, false, false, false, false},
    {"visibility", [](World& w) { w.sampleComponents[0].objectSample.visible = false; }, false, false, false, false,
     false, false, false, false, false},
    {"rename", [](World& w) { w.sampleComponents[0].name += "x"; }, false, false, false, false, false, false, false,
     false},
    {"catalogue name", [](World& w) { w.detector.name += "x"; }, false, false, false, false, false, false, false,
     false},
};

class DocumentWithABody : public Document {
protected:
  DocumentWithABody() {
    doc.world().sampleComponents.push_back(SampleComponent{});
    doc.clearHistory();
    doc.recordState();
  }
};

TEST_F(DocumentWithABody, EachChangeDeletesMarksStartsTheTimerAndTellsTheViews) {
  for (const ChangeCase& c : kChanges) {
    SCOPED_TRACE(c.name);
    // The case before's removals have ended: one still waiting would take this one's.
    ASSERT_TRUE(doc.waitForRemovals(5000));
    doc.world().volumeSize_x = 1;
    doc.setModified(false);
    doc.clearHistory();
    doc.recordState();
    Spies spies(doc);

    EXPECT_EQ(doc.change(c.edit).applied, Applied::Done);

    ASSERT_EQ(spies.changed.count(), 1) << "the views are told once";
    EXPECT_FALSE(told(spies.changed, 0).step);
    EXPECT_EQ(spies.removed(ResultKind::Projections), c.projections ? 1 : 0);
    EXPECT_EQ(spies.removed(ResultKind::Reconstructions), c.reconstructions ? 1 : 0);
    EXPECT_EQ(spies.removed(ResultKind::Temporary), c.preprocessing ? 1 : 0);
    EXPECT_EQ(doc.world().volumeSize_x, c.geometry ? 17 : 1);
    EXPECT_EQ(doc.isModified(), c.modified);
    EXPECT_TRUE(doc.stateTimer()->isActive());
    EXPECT_EQ(spies.figures(), c.figures ? 1 : 0);
    EXPECT_EQ(spies.tabs(0).reconstructionSettings, c.reconstructionSettings);
    EXPECT_EQ(spies.stale(0), c.stale);
    // Every change is a state of its own once the editing pauses; one that
    // changes the radiographs asks for one preview, the others none (an
    // appearance edit leaves the radiograph as it was).
    EXPECT_EQ(spies.preview.count(), 0);
    time.advance(ProjectDocument::kStateDelayMs);
    doc.settleState();
    EXPECT_EQ(spies.preview.count(), c.preview ? 1 : 0);
    EXPECT_EQ(doc.history().size(), 2u);
  }
}

// The same entry chosen again, a value typed again: nothing is marked,
// recorded, deleted or told, and the World is as it was.
TEST_F(DocumentWithABody, AnEditThatChangesNothingDoesNothing) {
  doc.setModified(false);
  Spies spies(doc);
  const World before = doc.world();
  EXPECT_EQ(doc.change([v = before.source.voltage](World& w) { w.source.voltage = v; }).applied, Applied::Unchanged);
  EXPECT_EQ(doc.change([](World&) {}).applied, Applied::Unchanged);
  EXPECT_FALSE(doc.isModified());
  EXPECT_FALSE(doc.stateTimer()->isActive());
  EXPECT_EQ(spies.changed.count() + spies.figures(), 0);
  EXPECT_TRUE(spies.removals.empty());
  EXPECT_EQ(doc.history().size(), 1u);
}

// The spectrum is computed once per change that stales it, by the document,
// off this thread, and published for whoever shows it; what stops it is said
// once, when it is known.
TEST_F(DocumentWithABody, TheSpectrumIsComputedOncePerChangeOffThisThreadAndItsFailureSaid) {
  QSignalSpy failed(&doc, &ProjectDocument::figuresFailed);
  const int before = doc.spectrumComputationsStarted();
  // This test program loads no element data: no spectrum can be computed.
  doc.change([](World& w) { w.n += 1; });
  EXPECT_TRUE(doc.spectrumPending());
  EXPECT_TRUE(doc.setupSpectrum().pending);
  ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() == 1; }, kvr::test::kPatientMs));
  EXPECT_FALSE(doc.spectrumPending());
  EXPECT_EQ(doc.spectrum(), nullptr);
  EXPECT_FALSE(doc.spectrumError().isEmpty());
  EXPECT_EQ(doc.spectrumComputationsStarted() - before, 1);
  doc.change([](World& w) { w.Nparticles += 1; });  // no figure depends on it
  doc.change([](World& w) { w.sampleComponents[0].objectSample.color.a = 0.2f; });
  doc.change([](World& w) { w.sampleComponents[0].name = "ball"; });
  EXPECT_FALSE(doc.spectrumPending());
  EXPECT_EQ(doc.spectrumComputationsStarted() - before, 1);
  doc.change([](World& w) { w.source.voltage += 1000; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() == 2; }, kvr::test::kPatientMs));
  EXPECT_EQ(doc.spectrumComputationsStarted() - before, 2);
}

// A spectrum that a newer change makes stale is cancelled: one whose cost
// grows with the set-up gives way at once, and only the newest is shown.
TEST_F(DocumentWithABody, ANewerChangeCancelsTheSpectrumOfTheStateBefore) {
  ProjectDocument::FigureComputations computations;
  computations.spectrum = [](const World& world, const RunControl& control) -> std::optional<Spectrum> {
    if (world.width != 1) return Spectrum();
    // Does not end by itself: only a cancel stops it.
    while (!control.isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return std::nullopt;
  };
  computations.noise = [](const World&, const Spectrum&) -> NoisePtr { return std::make_shared<Noise>(); };
  doc.setFigureComputations(computations);
  QSignalSpy ready(&doc, &ProjectDocument::spectrumReady);
  QSignalSpy failed(&doc, &ProjectDocument::figuresFailed);
  const int before = doc.spectrumComputationsStarted();
  doc.change([](World& w) { w.width = 1; });
  EXPECT_EQ(doc.spectrumComputationsStarted() - before, 1);
  doc.change([](World& w) { w.width = 2; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() == 1; }, kvr::test::kPatientMs))
      << "the spectrum of the state before was not cancelled";
  EXPECT_EQ(doc.spectrumComputationsStarted() - before, 2);
  EXPECT_NE(doc.spectrum(), nullptr);
  EXPECT_FALSE(doc.spectrumPending());
  EXPECT_EQ(failed.count(), 0) << "a cancelled spectrum is no failure";
}

// The advanced settings edit the World with no project open: the edit is
// made, and nothing may react, neither a preview of an empty set-up nor a
// mark or a deletion.
TEST_F(DocumentWithABody, WithoutAnOpenProjectNothingReacts) {
  doc.world().projectLoaded = false;
  for (const ChangeCase& c : kChanges) {
    SCOPED_TRACE(c.name);
    Spies spies(doc);
    EXPECT_EQ(doc.change(c.edit).applied, Applied::Done);
    EXPECT_EQ(spies.changed.count(), 1) << "the views show the World, project or not";
    time.advance(10 * ProjectDocument::kStateDelayMs);
    doc.settleState();
    EXPECT_EQ(spies.figures(), 0);
    EXPECT_EQ(spies.preview.count(), 0);
    EXPECT_TRUE(spies.removals.empty());
    EXPECT_FALSE(spies.tabs(0).previewPage || spies.tabs(0).reconstructionSettings) << "the tabs show no project";
    EXPECT_FALSE(doc.isModified());
    EXPECT_FALSE(doc.stateTimer()->isActive());
    EXPECT_EQ(doc.history().size(), 1u);
  }
}

TEST_F(Document, ABurstOfEditsIsOneStateAndOnePreviewOfTheNewestSetUp) {
  QSignalSpy preview(&doc, &ProjectDocument::previewRequested);
  double seenD0 = 0.0;
  QObject::connect(&doc, &ProjectDocument::previewRequested, [&] { seenD0 = doc.world().d0; });
  for (const double d0 : {0.5, 0.6, 0.7}) {
    doc.change([d0](World& w) { w.d0 = d0; });
    time.advance(200);
    doc.settleState();  // the timer looking again too early
  }
  EXPECT_EQ(preview.count(), 0);
  EXPECT_TRUE(doc.stateTimer()->isActive()) << "it looks again once the rest of the delay has passed";
  EXPECT_LE(doc.stateTimer()->interval(), 300);
  time.advance(300);
  doc.settleState();
  EXPECT_EQ(preview.count(), 1);
  EXPECT_DOUBLE_EQ(seenD0, 0.7);
  ASSERT_EQ(doc.history().size(), 2u);
  EXPECT_DOUBLE_EQ(doc.history().back().values.d0, 0.7);
  doc.settleState();
  EXPECT_EQ(preview.count(), 1) << "once";

  doc.world().autoPreview = false;
  doc.change([](World& w) { w.d0 = 0.8; });
  time.advance(ProjectDocument::kStateDelayMs);
  doc.settleState();
  EXPECT_EQ(preview.count(), 1) << "the automatic preview is off";
  EXPECT_EQ(doc.history().size(), 3u);
}

// A drag that holds the history is one state however long it pauses; the
// state is the drag's last step, recorded the delay after the drag lets go,
// with one preview.
TEST_F(Document, AHeldGestureIsOneStateRecordedOnceItLetsGo) {
  QSignalSpy preview(&doc, &ProjectDocument::previewRequested);
  doc.holdHistory(true);
  for (const double d0 : {0.5, 0.6, 0.7}) {
    doc.change([d0](World& w) { w.d0 = d0; });
    time.advance(3 * ProjectDocument::kStateDelayMs);  // the hand keeps still
    doc.settleState();
  }
  EXPECT_EQ(doc.history().size(), 1u);
  EXPECT_EQ(preview.count(), 0);
  doc.holdHistory(false);
  EXPECT_TRUE(doc.stateTimer()->isActive());
  doc.settleState();
  EXPECT_EQ(doc.history().size(), 1u) << "the delay counts from the release";
  time.advance(ProjectDocument::kStateDelayMs);
  doc.settleState();
  ASSERT_EQ(doc.history().size(), 2u);
  EXPECT_DOUBLE_EQ(doc.history().back().values.d0, 0.7);
  EXPECT_EQ(preview.count(), 1);

  // Let go without a change: nothing to record. A closed project holds nothing.
  doc.holdHistory(true);
  doc.holdHistory(false);
  EXPECT_FALSE(doc.stateTimer()->isActive());
  doc.holdHistory(true);
  doc.clearHistory();
  doc.recordState();
  doc.change([](World& w) { w.d0 = 0.8; });
  time.advance(ProjectDocument::kStateDelayMs);
  doc.settleState();
  EXPECT_EQ(doc.history().size(), 2u);
}

// A project opened owes its preview until a view of it comes into sight; one
// request covers it, and a preview asked for since the open (an edit's) was
// that one. Without automatic previews, or with no project open, none.
TEST_F(Document, AnOpenedProjectAsksForItsPreviewOnceAViewOfItIsInSight) {
  const struct {
    const char* name;
    bool autoPreview;
    bool loaded;
    bool editedFirst;
    int requests;
  } cases[] = {
      {"a view in sight after the open", true, true, false, 1},
      {"an edit's preview came first", true, true, true, 1},
      {"previews not automatic", false, true, false, 0},
      {"no project open", true, false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World opened = doc.world();
    opened.autoPreview = c.autoPreview;
    opened.projectLoaded = c.loaded;
    doc.assignWorld(opened);
    QSignalSpy preview(&doc, &ProjectDocument::previewRequested);
    if (c.editedFirst) {
      doc.change([](World& w) { w.d0 += 0.1; });
      time.advance(ProjectDocument::kStateDelayMs);
      doc.settleState();
    }
    for (int sight = 0; sight < 3; ++sight) doc.previewInSight();  // the tab, the 3-D view, the tab again
    EXPECT_EQ(preview.count(), c.requests);
    EXPECT_EQ(doc.owesPreview(), c.requests == 0 && !c.editedFirst);
  }
  doc.world().projectLoaded = true;
  doc.close();
  QSignalSpy afterClose(&doc, &ProjectDocument::previewRequested);
  doc.previewInSight();
  EXPECT_EQ(afterClose.count(), 0) << "a closed project's preview";
}

TEST_F(Document, UndoAndRedoRestoreStatesKeepTheLocationAndTellTheViews) {
  doc.world().d0 = 0.5;
  doc.recordState();
  doc.world().d0 = 0.6;
  doc.recordState();
  const std::string projections = doc.world().projectionsDirectory;
  doc.history().front().values.projectionsDirectory = "/elsewhere/";  // recorded before a Save as
  Spies spies(doc);
  doc.setModified(false);

  EXPECT_TRUE(doc.stepHistory(-1));
  EXPECT_DOUBLE_EQ(doc.world().d0, 0.5);
  EXPECT_TRUE(doc.stepHistory(-1));
  EXPECT_EQ(doc.world().projectionsDirectory, projections);
  EXPECT_FALSE(doc.stepHistory(-1)) << "the oldest";
  EXPECT_TRUE(doc.stepHistory(+1));
  EXPECT_DOUBLE_EQ(doc.world().d0, 0.5);
  ASSERT_EQ(spies.changed.count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(told(spies.changed, i).step) << i;
    EXPECT_FALSE(told(spies.changed, i).looksAlone()) << i;
  }
  EXPECT_TRUE(doc.isModified());

  QSignalSpy refused(&doc, &ProjectDocument::changeRefused);
  // A run starts once the removals the steps asked for have ended.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !doc.runState().busy(); }, kvr::test::kPatientMs));
  RunState::RunMark run = doc.runState().tryStartRun();
  ASSERT_TRUE(run);
  EXPECT_FALSE(doc.stepHistory(+1)) << "a run works on the World as it is";
  EXPECT_EQ(refused.count(), 1) << "and the status bar says why";
  run.release();
  EXPECT_TRUE(doc.stepHistory(+1));
}

// What the last load found describes the file, not a state: no state keeps
// it, and a step keeps what the World holds now, nothing once a save wrote
// the values as read.
TEST_F(Document, UndoKeepsWhatTheLastLoadFound) {
  doc.world().conversions["d0"] = recordjson::Conversion{"\"1\"", "a number", "0"};
  doc.world().readFaults["n"] = "n = -3: a number of images must be 0 or more.";
  doc.recordState();
  EXPECT_TRUE(doc.history().back().values.conversions.empty());
  EXPECT_TRUE(doc.history().back().values.readFaults.empty());
  doc.change([](World& w) { w.d0 = 0.7; });
  doc.recordState();

  ASSERT_TRUE(doc.stepHistory(-1));
  EXPECT_EQ(doc.world().conversions.count("d0"), 1u);
  EXPECT_EQ(doc.world().readFaults.count("n"), 1u);
  doc.world().conversions.clear();  // as a save does
  ASSERT_TRUE(doc.stepHistory(+1));
  EXPECT_DOUBLE_EQ(doc.world().d0, 0.7);
  EXPECT_TRUE(doc.world().conversions.empty()) << "the file holds the values as read now";
}

// The folders watched are the World's wherever they are set: by an open, a
// new place of the results, a close.
TEST_F(Document, TheWatchedFoldersFollowTheWorldsPlace) {
  World opened = doc.world();
  doc.assignWorld(World());
  EXPECT_TRUE(doc.folderWatch().folders().isEmpty()) << "no project open";
  doc.assignWorld(opened);
  const auto watching = [](const QString& project) {
    return QStringList({QDir::cleanPath(project + "/projections"), QDir::cleanPath(project + "/reconstructions")});
  };
  EXPECT_EQ(doc.folderWatch().folders(), watching(folder.path()));
  QTemporaryDir elsewhere;
  doc.placeResultsIn(elsewhere.path().toStdString());
  EXPECT_EQ(doc.folderWatch().folders(), watching(elsewhere.path()));
  EXPECT_TRUE(doc.world().projectLoaded);
  doc.close();
  EXPECT_FALSE(doc.world().projectLoaded);
  EXPECT_TRUE(doc.folderWatch().folders().isEmpty());
  EXPECT_TRUE(doc.history().empty()) << "no state of a closed project";
}

// A document whose projections and reconstruction folders hold results.
class DocumentWithResults : public Document {
protected:
  DocumentWithResults() {
    for (const char* name : {"projections/proj_0000.tif", "projections/ref_0000.tif", "projections/dark_0000.tif",
                             "reconstructions/rec_4x3x2.raw"})
      write(name);
    runs::test::vouchFor(path("projections/series.key"), {path("projections/proj_0000.tif"),
                                                          path("projections/ref_0000.tif"),
                                                          path("projections/dark_0000.tif")});
    runs::test::vouchFor(path("reconstructions/rec_4x3x2.raw.key"), {path("reconstructions/rec_4x3x2.raw")},
                         {path("projections/proj_0000.tif")});
  }
  std::string path(const QString& name) const { return (folder.path() + "/" + name).toStdString(); }
  void write(const QString& name) {
    QDir().mkpath(QFileInfo(folder.path() + "/" + name).path());
    QFile out(folder.path() + "/" + name);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  }
  bool has(const QString& name) const { return QFileInfo::exists(folder.path() + "/" + name); }
  void settleRemovals() { ASSERT_TRUE(doc.waitForRemovals(5000)); }
};

// Colour, opacity, display mode, visibility and names make nothing stale:
// undoing them asks nothing, deletes nothing and computes no preview.
TEST_F(DocumentWithResults, UndoOfALookChangeAsksNothingAndKeepsTheResults) {
  doc.world().sampleComponents.push_back(SampleComponent{});
  doc.recordState();
  doc.change([](World& w) { w.sampleComponents[0].objectSample.color.a = 0.2f; });
  time.advance(ProjectDocument::kStateDelayMs);
  doc.settleState();
  kvr::test::FakeDialogs fake;
  Spies spies(doc);

  ASSERT_TRUE(doc.stepHistory(-1));
  EXPECT_FLOAT_EQ(doc.world().sampleComponents[0].objectSample.color.a, 0.5f);
  ASSERT_TRUE(doc.stepHistory(+1));
  settleRemovals();
  EXPECT_TRUE(fake.asked().empty()) << fake.askedTitles().join(", ").toStdString();
  EXPECT_EQ(spies.preview.count(), 0);
  EXPECT_TRUE(spies.removals.empty());
  ASSERT_EQ(spies.changed.count(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(told(spies.changed, i).step && told(spies.changed, i).looksAlone()) << i;
  EXPECT_TRUE(has("projections/proj_0000.tif"));
  EXPECT_TRUE(has("reconstructions/rec_4x3x2.raw"));

  // Looks go on during a run; a step that would make its images stale does not.
  QSignalSpy refused(&doc, &ProjectDocument::changeRefused);
  RunState::RunMark run = doc.runState().tryStartRun();
  EXPECT_TRUE(doc.stepHistory(-1));
  EXPECT_EQ(refused.count(), 0);
}

// The project file holds no display mode and no visibility: undoing and
// redoing them leave the mark as the save left it, and the views follow.
TEST_F(DocumentWithABody, UndoOfADisplayModeOrVisibilityLeavesTheMark) {
  for (const WorldAccessor::Edit& edit : std::initializer_list<WorldAccessor::Edit>{
           [](World& w) { w.sampleComponents[0].objectSample.displayMode = 1; },
           [](World& w) { w.sampleComponents[0].objectSample.visible = false; }}) {
    doc.clearHistory();
    doc.recordState();
    ASSERT_EQ(doc.change(edit).applied, Applied::Done);
    time.advance(ProjectDocument::kStateDelayMs);
    doc.settleState();
    ASSERT_EQ(doc.history().size(), 2u) << "a state of its own";
    doc.setModified(false);  // saved
    Spies spies(doc);

    ASSERT_TRUE(doc.stepHistory(-1));
    EXPECT_FALSE(doc.isModified());
    ASSERT_TRUE(doc.stepHistory(+1));
    EXPECT_FALSE(doc.isModified());
    ASSERT_EQ(spies.changed.count(), 2);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(told(spies.changed, i).looksAlone()) << i;
  }
}

// An edit and the step of the history that undoes it tell the views the
// scene's parts that differ alike: an added part is one object more, its undo
// one object less at the same place; a recoloured part is that part's colour
// either way.
TEST_F(DocumentWithABody, AnEditAndItsUndoTellTheSamePartsOfTheScene) {
  const struct {
    const char* name;
    WorldAccessor::Edit edit;
    document::ReplacedObjects edited, undone;
    std::vector<document::PartChange> parts;
  } cases[] = {
      {"a part added", [](World& w) { w.sampleComponents.push_back(SampleComponent{}); }, {1, 0, 1}, {1, 1, 0}, {}},
      {"the part recoloured", [](World& w) { w.sampleComponents[0].objectSample.color.r = 0.1f; }, {}, {},
       {{{0, -1}, document::kColour}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    doc.clearHistory();
    doc.recordState();
    Spies spies(doc);
    ASSERT_EQ(doc.change(c.edit).applied, Applied::Done);
    ASSERT_TRUE(doc.stepHistory(-1));
    ASSERT_EQ(spies.changed.count(), 2);
    const document::Change edit = told(spies.changed, 0);
    const document::Change undo = told(spies.changed, 1);
    EXPECT_FALSE(edit.step);
    EXPECT_TRUE(undo.step);
    EXPECT_TRUE(edit.scene.replaced == c.edited);
    EXPECT_TRUE(undo.scene.replaced == c.undone);
    EXPECT_EQ(edit.scene.parts, c.parts);
    EXPECT_EQ(undo.scene.parts, c.parts);
  }
}

// Undo of an edit that made the results stale asks as the edit did: No keeps
// the state and the files, Ok restores and deletes.
TEST_F(DocumentWithResults, UndoOfADensityChangeAsksOnceAndOnlyOkDeletes) {
  doc.world().sampleComponents.push_back(SampleComponent{});
  doc.recordState();
  doc.world().sampleComponents[0].objectSample.density = 2000;
  doc.recordState();
  {
    kvr::test::FakeDialogs fake;
    fake.answerMessageBox(QMessageBox::Cancel, "Simulation already generated");
    EXPECT_FALSE(doc.stepHistory(-1));
    EXPECT_DOUBLE_EQ(doc.world().sampleComponents[0].objectSample.density, 2000);
    EXPECT_EQ(doc.historyIndex(), 2);
  }
  EXPECT_TRUE(has("projections/proj_0000.tif"));
  kvr::test::FakeDialogs fake;
  fake.answerMessageBox(QMessageBox::Ok, "Simulation already generated");
  EXPECT_TRUE(doc.stepHistory(-1));
  settleRemovals();
  EXPECT_FALSE(has("projections/proj_0000.tif"));
  EXPECT_FALSE(has("reconstructions/rec_4x3x2.raw"));
}

// The scatter settings make stale only the merged series and what was
// reconstructed from it; the drawn photons of a preview make nothing stale.
TEST_F(DocumentWithResults, AScatterSettingDeletesTheMergedSeriesAndItsReconstructionsOnly) {
  for (const char* name : {"projections/proj_0000x17x1.raw", "projections/MCS_scatter_filtered_0000.tif"})
    write(name);
  runs::test::vouchFor(path("projections/scatterMerge_17x1.key"), {path("projections/proj_0000x17x1.raw")},
                       {path("projections/MCS_scatter_filtered_0000.tif")}, "scatter images");
  kvr::test::FakeDialogs fake;
  EXPECT_EQ(doc.change([](World& w) { w.NdrawnPhotons = 7; }).applied, Applied::Done);
  settleRemovals();
  EXPECT_TRUE(fake.asked().empty()) << "nothing stale";
  EXPECT_TRUE(has("projections/proj_0000x17x1.raw"));

  fake.answerMessageBox(QMessageBox::Ok, "Scatter already simulated");
  EXPECT_EQ(doc.change([](World& w) { w.Nparticles = 2000000; }).applied, Applied::Done);
  settleRemovals();
  EXPECT_EQ(fake.asked().size(), 1u);
  EXPECT_FALSE(has("projections/proj_0000x17x1.raw"));
  EXPECT_FALSE(has("projections/MCS_scatter_filtered_0000.tif"));
  EXPECT_FALSE(has("reconstructions/rec_4x3x2.raw"));
  EXPECT_TRUE(has("projections/proj_0000.tif"));
  EXPECT_TRUE(has("projections/ref_0000.tif"));
}

// During a run a change that would make its images stale is refused and the
// status bar is told why; a reconstruction setting is not the run's.
TEST_F(DocumentWithResults, ARadiographChangeDuringARunIsRefusedWithItsReason) {
  kvr::test::FakeDialogs fake;
  QSignalSpy refused(&doc, &ProjectDocument::changeRefused);
  const World before = doc.world();
  RunState::RunMark run = doc.runState().tryStartRun();
  EXPECT_EQ(doc.change([](World& w) { w.source.voltage += 1000; }).applied, Applied::Refused);
  EXPECT_EQ(doc.change([](World& w) { w.Nparticles += 1; }).applied, Applied::Refused);
  ASSERT_EQ(refused.count(), 2);
  EXPECT_TRUE(refused.at(0).at(0).toString().contains("simulation runs"));
  EXPECT_EQ(doc.world().source.voltage, before.source.voltage);
  EXPECT_EQ(doc.world().Nparticles, before.Nparticles);
  fake.answerMessageBox(QMessageBox::Cancel, "Reconstruction(s) already generated");
  EXPECT_EQ(doc.change([](World& w) { w.doPaganin = !w.doPaganin; }).applied, Applied::Declined);
  EXPECT_EQ(refused.count(), 2);
  EXPECT_TRUE(doc.change([](World& w) { w.autoPreview = !w.autoPreview; }).applied == Applied::Done)
      << "a switch of the program's goes on";
  run.release();

  // A reconstruction reads the radiographs and writes the volume.
  RunState::RunMark reconstruction = doc.runState().tryStartReconstruction();
  ASSERT_TRUE(reconstruction);
  EXPECT_EQ(doc.change([](World& w) { w.source.voltage += 1000; }).applied, Applied::Refused);
  EXPECT_EQ(doc.change([](World& w) { w.doPaganin = !w.doPaganin; }).applied, Applied::Refused);
  ASSERT_EQ(refused.count(), 4);
  EXPECT_TRUE(refused.at(3).at(0).toString().contains("reconstruction runs"));
}

// Removals run on threads of their own, each waiting while a run holds the
// folders; once the last has ended the document says so, once.
TEST_F(Document, RemovalsDoneComesOnceTheLastRemovalHasEnded) {
  const QString projection = folder.path() + "/projections/proj_0000.tif";
  const QString reconstruction = folder.path() + "/reconstructions/rec_4x3x2.raw";
  QDir().mkpath(folder.path() + "/projections");
  QDir().mkpath(folder.path() + "/reconstructions");
  for (const QString& path : {projection, reconstruction}) {
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  }
  runs::test::vouchFor((folder.path() + "/projections/series.key").toStdString(), {projection.toStdString()});
  runs::test::vouchFor((reconstruction + ".key").toStdString(), {reconstruction.toStdString()},
                       {projection.toStdString()});
  QSignalSpy done(&doc, &ProjectDocument::removalsDone);
  RunState::RunMark run = doc.runState().tryStartRun();
  doc.deleteResults(ResultKind::Projections);
  doc.deleteResults(ResultKind::Reconstructions);
  EXPECT_FALSE(done.wait(300)) << "the removals wait for the run";
  EXPECT_TRUE(QFileInfo::exists(projection));
  run.release();
  ASSERT_TRUE(done.wait(kvr::test::kPatientMs));
  QCoreApplication::processEvents();
  EXPECT_EQ(done.count(), 1);
  EXPECT_FALSE(QFileInfo::exists(projection));
  EXPECT_FALSE(QFileInfo::exists(reconstruction));
}

// Dragging the voltage slider: fifty notifications while the first removal of
// projections runs start one more of each kind at most, and the folder ends
// clean, images written while the first ran included.
TEST_F(Document, ABurstOfChangesStartsAtMostTwoRemovalsOfAKindAndEndsClean) {
  QDir().mkpath(folder.path() + "/projections");
  QDir().mkpath(folder.path() + "/reconstructions");
  const auto write = [](const QString& path) {
    QFile out(path);
    return out.open(QIODevice::WriteOnly);
  };
  const QString projections = folder.path() + "/projections/";
  // Results beside the records a removal would go by (the folder not listed yet: their names tell).
  for (const QString& name : {projections + "proj_0000.tif", projections + "series.key",
                              folder.path() + "/reconstructions/rec_4x3x2.raw",
                              folder.path() + "/reconstructions/rec_4x3x2.raw.key"})
    ASSERT_TRUE(write(name));
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
  };
  auto gate = std::make_shared<Gate>();
  auto begun = std::make_shared<std::array<std::atomic<int>, 3>>();
  for (auto& count : *begun) count = 0;
  // What goes is the records' affair (runs::vouchedFor): here only how many
  // removals run.
  doc.runState().setRemoval([gate, begun](const std::string& dir, ResultKind kind, const RemovalProgress&) {
    const int order = ++(*begun)[static_cast<std::size_t>(kind)];
    if (kind == ResultKind::Projections && order == 1) {
      std::unique_lock<std::mutex> lock(gate->mutex);
      gate->opened.wait(lock, [&] { return gate->open; });
    }
    RemovalReport report;
    report.folder = dir;
    return report;
  });
  ProjectDocument::FigureComputations quick;
  quick.spectrum = [](const World&, const RunControl&) { return Spectrum(); };
  quick.noise = [](const World&, const Spectrum&) -> NoisePtr { return std::make_shared<Noise>(); };
  doc.setFigureComputations(quick);
  QSignalSpy done(&doc, &ProjectDocument::removalsDone);
  kvr::test::FakeDialogs fake;
  fake.answerMessageBox(QMessageBox::Ok, "Simulation already generated");
  const auto step = [this](int volts) { doc.change([volts](World& w) { w.source.voltage = volts; }); };

  step(50000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return (*begun)[0] == 1; }, kvr::test::kPatientMs));
  for (int volts = 51000; volts < 100000; volts += 1000) step(volts);
  EXPECT_EQ(fake.asked().size(), 1u) << "one drag, one question";
  ASSERT_TRUE(write(projections + "proj_0001.tif")) << "written while the first removal runs";
  {
    const std::lock_guard<std::mutex> lock(gate->mutex);
    gate->open = true;
  }
  gate->opened.notify_all();
  ASSERT_TRUE(done.wait(kvr::test::kPatientMs));
  QCoreApplication::processEvents();
  EXPECT_EQ(done.count(), 1);
  for (std::size_t kind = 0; kind < begun->size(); ++kind) {
    EXPECT_GE((*begun)[kind], 1) << "kind " << kind;
    EXPECT_LE((*begun)[kind], 2) << "kind " << kind;
  }
  EXPECT_EQ((*begun)[0], 2) << "the one waiting while the first ran";
  EXPECT_TRUE(doc.runState().failures().isEmpty());
  EXPECT_FALSE(doc.runState().busy());
}

TEST_F(Document, TheHistoryKeepsTheNewestHundredStatesAndUndoStopsAtTheOldest) {
  doc.world().d0 = 0.42;
  doc.clearHistory();
  doc.recordState();
  for (int i = 1; i <= 100; ++i) {
    doc.world().d0 = 1.0 + i;
    doc.recordState();
  }
  ASSERT_EQ(doc.history().size(), static_cast<std::size_t>(ProjectDocument::kHistoryLimit));
  EXPECT_DOUBLE_EQ(doc.history().front().values.d0, 2.0);  // the first state and state 1 went
  EXPECT_EQ(doc.historyIndex(), 99);
  for (int i = 0; i < 105; ++i) doc.stepHistory(-1);
  EXPECT_EQ(doc.historyIndex(), 0);
  EXPECT_DOUBLE_EQ(doc.world().d0, 2.0);
}

// The heap this process has in use, in bytes; 0 where the allocator does not
// tell (the address sanitizer's).
double heapInUse() {
  const struct mallinfo2 info = ::mallinfo2();
  return double(info.uordblks + info.hblkhd);
}

// A part's names may be megabytes each (a value of megabytes where a name is
// expected): a state holds what its edit changed and shares the rest, so
// that thirty edits of the other values of such a part, of another part and
// of the set-up take less than the open did, and every step gives back its
// state whole.
TEST_F(Document, UndoStatesShareTheNamesAndPartsTheirEditsLeftAlone) {
  const std::string big(std::size_t(12) << 20, 'n');
  SampleComponent longPart;
  longPart.name = big;
  longPart.sampleSubComponents.resize(2);
  longPart.sampleSubComponents[0].name = big + "#1";
  longPart.sampleSubComponents[1].name = big + "#2";
  SampleComponent small;
  small.name = "small";
  const double before = heapInUse();
  if (before <= 0.0) GTEST_SKIP() << "the allocator does not tell what it holds";
  doc.world().sampleComponents = {longPart, small};
  doc.clearHistory();
  doc.recordState();
  const auto digested = [&] { return QTest::qWaitFor([&] { return !doc.stateDigests().busy(); }, kvr::test::kPatientMs); };
  ASSERT_TRUE(digested());
  const double opened = heapInUse() - before;

  const std::vector<std::pair<const char*, WorldAccessor::Edit>> edits = {
      {"the long part moved", [](World& w) { w.sampleComponents[0].translate(0.001, 0.0, 0.0); }},
      {"its sub-component recoloured", [](World& w) { w.sampleComponents[0].sampleSubComponents[0].objectSample.color.r += 0.01f; }},
      {"its density", [](World& w) { w.sampleComponents[0].objectSample.density += 1.0; }},
      {"the other part hidden or shown", [](World& w) { w.sampleComponents[1].objectSample.visible = !w.sampleComponents[1].objectSample.visible; }},
      {"the other part renamed", [](World& w) { w.sampleComponents[1].name += "x"; }},
      {"the distance to the source", [](World& w) { w.d0 += 0.001; }},
  };
  // The states the first edits made, kept without the long names (the same
  // in every state) so that they weigh nothing in the heap measured.
  const auto withoutLongNames = [](World w) {
    std::string().swap(w.sampleComponents[0].name);
    for (SampleSubComponent& sub : w.sampleComponents[0].sampleSubComponents) std::string().swap(sub.name);
    return w;
  };
  const auto withLongNames = [&big](World w) {
    w.sampleComponents[0].name = big;
    w.sampleComponents[0].sampleSubComponents[0].name = big + "#1";
    w.sampleComponents[0].sampleSubComponents[1].name = big + "#2";
    return w;
  };
  std::vector<World> made{withoutLongNames(doc.world())};
  for (int i = 0; i < 30; ++i) {
    const auto& [name, edit] = edits[std::size_t(i) % edits.size()];
    ASSERT_EQ(doc.change(edit).applied, Applied::Done) << name;
    doc.recordState();
    if (i < int(edits.size())) made.push_back(withoutLongNames(doc.world()));
    ASSERT_TRUE(digested());
  }
  const double grown = heapInUse() - before;
  EXPECT_TRUE(grown <= 2.0 * opened) << "thirty edits took the heap from " << opened / 1e6 << " MB to " << grown / 1e6
                                     << " MB";
  for (const document::State& state : doc.history()) {
    const document::State& first = doc.history().front();
    EXPECT_EQ(state.parts()[0].name, first.parts()[0].name) << "the long name is held once";
    EXPECT_EQ(state.parts()[0].subNames, first.parts()[0].subNames);
    EXPECT_EQ(state.filters(), first.filters());
  }

  // The states made first, each whole again: back to the open, then forward.
  for (int i = 0; i < 30 - int(edits.size()); ++i) ASSERT_TRUE(doc.stepHistory(-1));
  for (std::size_t i = made.size(); i-- > 0;) {
    SCOPED_TRACE(i);
    const World& w = doc.world();
    ASSERT_EQ(w.sampleComponents.size(), 2u);
    EXPECT_TRUE(document::differenceBetween(withLongNames(made[i]), w).none());
    EXPECT_TRUE(w.sampleComponents[0].sampleSubComponents[1].name == big + "#2");
    EXPECT_EQ(w.sampleComponents[1].name, made[i].sampleComponents[1].name);
    if (i > 0) ASSERT_TRUE(doc.stepHistory(-1));
  }
  EXPECT_FALSE(doc.stepHistory(-1)) << "the open is the oldest state";
  ASSERT_TRUE(doc.stepHistory(+1));
  EXPECT_TRUE(document::differenceBetween(withLongNames(made[1]), doc.world()).none());
}

TEST_F(Document, ANewStateAfterAnUndoDropsTheRedoStates) {
  doc.world().d0 = 0.42;
  doc.clearHistory();
  for (const double d0 : {0.42, 0.5, 0.6}) {
    doc.world().d0 = d0;
    doc.recordState();
  }
  doc.stepHistory(-1);
  doc.stepHistory(-1);
  EXPECT_FALSE(doc.stepHistory(-1));
  EXPECT_DOUBLE_EQ(doc.world().d0, 0.42);
  doc.stepHistory(+1);
  EXPECT_DOUBLE_EQ(doc.world().d0, 0.5);
  doc.world().d0 = 0.9;
  doc.recordState();
  EXPECT_FALSE(doc.stepHistory(+1)) << "0.6 went";
  EXPECT_EQ(doc.history().size(), 3u);
  doc.stepHistory(-1);
  EXPECT_DOUBLE_EQ(doc.world().d0, 0.5);
  doc.stepHistory(+1);
  EXPECT_DOUBLE_EQ(doc.world().d0, 0.9);
}

// Ctrl+Z pressed within an edit's pause: the edit is a state of its own,
// undone by that one step and redone by the next; an edit within its pause
// after an undo drops the states that were to redo.
TEST_F(Document, AStepWithinAnEditsPauseStartsFromTheEdit) {
  doc.world().d0 = 0.42;
  doc.world().autoPreview = true;
  doc.clearHistory();
  doc.recordState();
  QSignalSpy preview(&doc, &ProjectDocument::previewRequested);
  doc.change([](World& w) { w.d0 = 0.5; });
  ASSERT_TRUE(doc.stateTimer()->isActive());

  EXPECT_TRUE(doc.stepHistory(-1));
  EXPECT_DOUBLE_EQ(doc.world().d0, 0.42);
  EXPECT_EQ(doc.history().size(), 2u);
  EXPECT_EQ(preview.count(), 1) << "one preview, of the state restored: none of the edit left";
  EXPECT_FALSE(doc.stateTimer()->isActive()) << "the edit is recorded once, not again after the step";
  EXPECT_TRUE(doc.stepHistory(+1));
  EXPECT_DOUBLE_EQ(doc.world().d0, 0.5);

  doc.world().d0 = 0.6;
  doc.recordState();
  doc.stepHistory(-1);
  doc.change([](World& w) { w.d0 = 0.9; });
  EXPECT_FALSE(doc.stepHistory(+1)) << "0.6 went";
  EXPECT_DOUBLE_EQ(doc.world().d0, 0.9);
  EXPECT_TRUE(doc.stepHistory(-1));
  EXPECT_DOUBLE_EQ(doc.world().d0, 0.5);
}

// Noise models that wait for the test's word, each noting the set-up it was
// made for (its width) and giving that width back as its counts.
struct HeldNoise {
  std::atomic<bool> released{false};
  std::mutex mutex;
  std::vector<int> widths;
  kvr::test::ThreadsSeen threads;
  std::atomic<bool> failing{false};

  ProjectDocument::FigureComputations computations() {
    ProjectDocument::FigureComputations c;
    c.spectrum = [](const World&, const RunControl&) { return Spectrum(); };
    c.noise = [this](const World& world, const Spectrum&) {
      threads.noteCurrent();
      for (int i = 0; i < 60000 && !released; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      {
        const std::lock_guard<std::mutex> lock(mutex);
        widths.push_back(world.width);
      }
      if (failing) throw std::runtime_error("no such screen");
      auto noise = std::make_shared<Noise>();
      noise->counts = static_cast<float>(world.width);
      return noise;
    };
    return c;
  }
  // Every model the document has begun has been made and its end taken by the document.
  bool allEnded(const ProjectDocument& doc) {
    return threads.allDeleted(static_cast<std::size_t>(doc.noiseComputationsStarted()));
  }
  std::vector<int> seen() {
    const std::lock_guard<std::mutex> lock(mutex);
    return widths;
  }
};

// Dragging the voltage slider is a burst of changes: of the spectra and of
// the noise models one computation runs, the newest request waits in one
// place, and only the newest set-up's figures are published.
TEST_F(Document, ABurstOfChangesMakesAtMostTwoNoiseModelsTheLastOfTheNewestSetUp) {
  HeldNoise held;
  doc.setFigureComputations(held.computations());
  QSignalSpy ready(&doc, &ProjectDocument::figuresReady);
  const int spectraBefore = doc.spectrumComputationsStarted();
  doc.change([](World& w) { w.width = 1; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return doc.noiseComputationsStarted() == 1; }, kvr::test::kPatientMs));
  for (int width = 2; width <= 30; ++width) {
    doc.change([width](World& w) { w.width = width; });
    EXPECT_EQ(doc.figures(), nullptr) << "figures of an older set-up are on show";
  }
  EXPECT_LE(doc.spectrumComputationsStarted() - spectraBefore, 2) << "a spectrum per change of the burst";
  EXPECT_EQ(doc.noiseComputationsStarted(), 1);
  held.released = true;
  ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() == 1 && held.allEnded(doc); }, kvr::test::kPatientMs));
  EXPECT_EQ(ready.count(), 1) << "the first set-up's figures were published";
  EXPECT_LE(doc.spectrumComputationsStarted() - spectraBefore, 3);
  EXPECT_EQ(doc.noiseComputationsStarted(), 2);
  EXPECT_EQ(held.seen(), (std::vector<int>{1, 30}));
  ASSERT_NE(doc.figures(), nullptr);
  ASSERT_TRUE(doc.figures()->noise);
  EXPECT_FLOAT_EQ(doc.figures()->noise->counts, 30.0f);

  // A quiet change afterwards is one computation of its own.
  doc.change([](World& w) { w.width = 31; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() == 2; }, kvr::test::kPatientMs));
  EXPECT_EQ(doc.noiseComputationsStarted(), 3);
  EXPECT_FLOAT_EQ(doc.figures()->noise->counts, 31.0f);
}

// A noise model that cannot be made is said once; a spectrum that cannot be
// computed starts none, and the model still being made for the state before is not shown.
TEST_F(Document, AFailedFigureIsSaidAndNoStaleFigureIsShown) {
  HeldNoise held;
  held.released = true;
  held.failing = true;
  doc.setFigureComputations(held.computations());
  QSignalSpy ready(&doc, &ProjectDocument::figuresReady);
  QSignalSpy noiseFailed(&doc, &ProjectDocument::noiseFailed);
  doc.change([](World& w) { w.n += 1; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return noiseFailed.count() == 1; }, kvr::test::kPatientMs));
  EXPECT_EQ(noiseFailed[0][0].toString(), "no such screen");
  EXPECT_EQ(ready.count(), 0);
  EXPECT_EQ(doc.figures(), nullptr);

  held.failing = false;
  held.released = false;
  ProjectDocument::FigureComputations c = held.computations();
  doc.setFigureComputations(c);
  doc.change([](World& w) { w.n += 1; });
  // A model starts for this state once its spectrum is there.
  ASSERT_TRUE(QTest::qWaitFor([&] { return doc.noiseComputationsStarted() == 2; }, kvr::test::kPatientMs));
  c.spectrum = [](const World&, const RunControl&) -> std::optional<Spectrum> {
    throw std::runtime_error("no element data");
  };
  doc.setFigureComputations(c);
  QSignalSpy spectrumFailed(&doc, &ProjectDocument::figuresFailed);
  doc.change([](World& w) { w.n += 1; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return spectrumFailed.count() == 1; }, kvr::test::kPatientMs));
  EXPECT_EQ(spectrumFailed[0][0].toString(), "no element data");
  held.released = true;
  ASSERT_TRUE(QTest::qWaitFor([&] { return held.allEnded(doc); }, kvr::test::kPatientMs));
  EXPECT_EQ(held.seen().size(), 2u);
  EXPECT_EQ(doc.noiseComputationsStarted(), 2);
  EXPECT_EQ(ready.count(), 0) << "the model of the state before the failing one was published";
  EXPECT_EQ(doc.figures(), nullptr);
}

// A document closing while a model is made waits for it; nothing is told to it afterwards.
TEST(DocumentFigures, ClosingWhileAModelIsMadeIsSafe) {
  HeldNoise held;
  QTemporaryDir folder;
  std::thread releaser;
  {
    ProjectDocument doc;
    doc.world().projectLoaded = true;
    doc.world().projectDirectory = folder.path().toStdString();
    doc.world().projectionsDirectory = folder.path().toStdString() + "/projections/";
    doc.world().reconstructionDirectory = folder.path().toStdString() + "/reconstructions/";
    doc.setFigureComputations(held.computations());
    doc.change([](World& w) { w.n += 1; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc.noiseComputationsStarted() == 1; }, kvr::test::kPatientMs));
    releaser = std::thread([&held] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      held.released = true;
    });
  }
  // The model had ended when the document went.
  EXPECT_EQ(held.seen().size(), 1u);
  releaser.join();
  // Its end, queued to the document before it went, is delivered to nobody.
  kvr::test::deliverPostedEvents();
}

}  // namespace

namespace {

// A series computed from another set-up than the pages show (the saved file
// rendered by the console program while the pages were edited) is not asked
// about by an edit: going back to its set-up, by undo or by typing the old
// value again, makes it match again and asks nothing; an edit away from the
// set-up it matches asks, and only Ok deletes it.
class DocumentOverASeries : public Document {
protected:
  DocumentOverASeries() {
    World& w = doc.world();
    w.n = 2;
    w.Nrefs = w.Ndarks = 1;
    w.height = 5;
    w.source.voltage = 80000;
    doc.clearHistory();
    doc.recordState();
  }
  // The folder listed again, off this thread, as the watch has it listed
  // once a console run has written it: until the listing finds the series
  // and the set-up's digest, taken off this thread too, tells it.
  void listFolder() {
    doc.projectionFiles().present(doc.world());
    doc.lookAtFolders();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
          ProjectionFileState& files = doc.projectionFiles();
          const ProjectionListing* listed = files.going(doc.world()) ? nullptr : files.listingFor(doc.world());
          return listed && listed->series.state.kind == SeriesState::Kind::Whole &&
                 files.computedFrom(doc.world()).has_value();
        },
        kvr::test::kPatientMs));
  }
  void setVoltage(double volts) {
    EXPECT_EQ(doc.change([volts](World& w) { w.source.voltage = volts; }).applied, Applied::Done);
    time.advance(ProjectDocument::kStateDelayMs);
    doc.settleState();
  }
  bool seriesThere() const {
    return QFile::exists(QString::fromStdString(doc.world().projectionsDirectory) + "/proj_0000.tif");
  }
  // A whole series of `world` in the projections folder, as the console
  // program renders a saved file.
  void render(const World& world) {
    runs::test::fakeRun(world, doc.world().projectionsDirectory, 1.0f, runs::SeriesEnd::Whole);
  }
  World otherSetUp() const {
    World other = doc.world();
    other.source.voltage += 20000;
    return other;
  }
};

TEST_F(DocumentOverASeries, BackToTheSeriesSetUpAsksNothingAndAwayFromItAsks) {
  const World saved = doc.world();
  setVoltage(90000);
  ASSERT_TRUE(doc.waitForRemovals(5000));
  runs::test::fakeRun(saved, saved.projectionsDirectory, 1.0f, runs::SeriesEnd::Whole);
  listFolder();
  {
    kvr::test::FakeDialogs none;
    setVoltage(100000);  // from one set-up of no series to another
    ASSERT_TRUE(doc.stepHistory(-1));
    ASSERT_TRUE(doc.stepHistory(-1));
    EXPECT_EQ(doc.world().source.voltage, 80000) << "the series' set-up by undo";
    EXPECT_TRUE(none.asked().empty()) << none.askedTitles().join(", ").toStdString();
  }
  ASSERT_TRUE(doc.waitForRemovals(5000));
  EXPECT_TRUE(seriesThere());
  {
    kvr::test::FakeDialogs fake;
    fake.answerMessageBox(QMessageBox::Cancel, "Simulation already generated");
    EXPECT_FALSE(doc.stepHistory(+1)) << "away from the set-up the series matches: asked";
    EXPECT_EQ(fake.asked().size(), 1u);
    EXPECT_EQ(doc.world().source.voltage, 80000);
  }
  // Typed: away with Ok, then another series of the console's, then back.
  {
    kvr::test::FakeDialogs fake;
    fake.answerMessageBox(QMessageBox::Ok, "Simulation already generated");
    doc.endGesture();
    setVoltage(90000);
    EXPECT_EQ(fake.asked().size(), 1u);
  }
  ASSERT_TRUE(doc.waitForRemovals(5000));
  EXPECT_FALSE(seriesThere());
  runs::test::fakeRun(saved, saved.projectionsDirectory, 1.0f, runs::SeriesEnd::Whole);
  listFolder();
  kvr::test::FakeDialogs none;
  doc.endGesture();
  setVoltage(80000);
  EXPECT_TRUE(none.asked().empty()) << none.askedTitles().join(", ").toStdString();
  ASSERT_TRUE(doc.waitForRemovals(5000));
  EXPECT_TRUE(seriesThere());
}

// A distance typed away and back while the projections folder was empty,
// the saved file of the typed one then rendered by the console program:
// each state was digested when it was made, off this thread, though no
// series was there to tell it against; so the series is known to be one an
// undo brings back, and the undo makes it current, without a digest taken
// on this thread.
TEST_F(DocumentOverASeries, AStateMadeWhileTheFolderWasEmptyIsToldByItsDigestsLater) {
  const double opened = doc.world().d0;
  const auto typeDistance = [this](double d0) {
    EXPECT_EQ(doc.change([d0](World& w) { w.d0 = d0; }).applied, Applied::Done);
    time.advance(ProjectDocument::kStateDelayMs);
    doc.settleState();
  };
  World typed;
  {
    const setup::test::DigestThreads digests;
    kvr::test::FakeDialogs none;
    typeDistance(opened * 1.5);
    typed = doc.world();
    typeDistance(opened);
    EXPECT_TRUE(none.asked().empty());
    ASSERT_EQ(doc.history().size(), 3u);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !doc.stateDigests().busy(); }, kvr::test::kPatientMs));
    EXPECT_GE(digests.all(), 2);
    EXPECT_EQ(digests.here(), 0) << "a state's digests were taken on the window's thread";
  }
  render(typed);
  // A history of one state of yet another set-up, as a project opened so has.
  World other = typed;
  other.d0 = opened * 2.0;
  const document::ProjectHistory openedSo = document::test::historyOf({other});

  const setup::test::DigestThreads digests;
  listFolder();
  const ProjectionListing* listed = doc.projectionFiles().listingFor(doc.world());
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(doc.projectionFiles().reconstructionMismatch(doc.world()), runs::ReconstructionMismatch::Geometry);
  const std::optional<document::HistoryReach> reach = document::historyReach(doc.undoHistory(), listed->series);
  ASSERT_TRUE(reach.has_value());
  EXPECT_EQ(reach->steps, -1) << "one undo";
  const std::optional<document::HistoryReach> none = document::historyReach(openedSo, listed->series);
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->reached());

  ASSERT_TRUE(doc.stepHistory(-1));
  EXPECT_EQ(doc.world().d0, typed.d0);
  EXPECT_EQ(doc.projectionFiles().computedFrom(doc.world()), std::optional<bool>(true)) << "the state brings its digests";
  EXPECT_EQ(digests.here(), 0) << "a digest was taken on the window's thread";
}

// The console program replaces the series after the folder was listed: the
// listing, which read another run's record, does not decide; the difference
// does, and asks before the set-up's own series would go.
TEST_F(DocumentOverASeries, ASeriesRecordWrittenSinceTheListingIsNotJudgedByIt) {
  render(otherSetUp());
  listFolder();
  render(doc.world());  // not listed yet
  kvr::test::FakeDialogs fake;
  fake.answerMessageBox(QMessageBox::Cancel, "Simulation already generated");
  doc.endGesture();
  EXPECT_EQ(doc.change([](World& w) { w.source.voltage += 1000; }).applied, Applied::Declined);
  EXPECT_EQ(fake.asked().size(), 1u) << "the radiographs of the set-up shown would go";
  ASSERT_TRUE(doc.waitForRemovals(5000));
  EXPECT_TRUE(seriesThere());
}

// A volume the console program reconstructed from the saved file while the
// pages showed other reconstruction settings: going back to the file's
// settings asks nothing and keeps it; away from them asks. A volume written
// again after the folder was listed is not judged by that listing: the
// difference decides, and asks.
TEST_F(DocumentOverASeries, BackToTheSettingsOfAVolumeAsksNothingAndAwayFromThemAsks) {
  const World saved = doc.world();
  World phase = saved;
  phase.doPaganin = !phase.doPaganin;
  render(saved);
  listFolder();
  {
    kvr::test::FakeDialogs none;
    EXPECT_EQ(doc.change([](World& w) { w.doPaganin = !w.doPaganin; }).applied, Applied::Done);
    time.advance(ProjectDocument::kStateDelayMs);
    doc.settleState();
    EXPECT_TRUE(none.asked().empty()) << "no volume yet";
  }
  ASSERT_TRUE(doc.waitForRemovals(5000));
  const std::string volume = saved.reconstructionDirectory + "rec_4x5x4.raw";
  const auto reconstruct = [&](const World& with) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(saved.reconstructionDirectory)));
    QFile out(QString::fromStdString(volume));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(out.write(QByteArray(320, '\0')), 320);
    out.close();
    // Made from this project's radiographs, as a reconstruction records them.
    kvr::MadeFrom made;
    made.setting(runs::kReconstructionSetting, setup::reconstructionDigest(with))
        .input(kvr::inputs::kRadiographs, saved.projectionsDirectory + "/proj_0000.tif");
    kvr::writeRecord(kvr::recordPathOf(volume), made.output(volume));
  };
  // Listed again, off this thread, until the listing has the volume of those settings.
  const auto listVolume = [&](const World& with) {
    doc.projectionFiles().refresh();
    return QTest::qWaitFor(
        [&] {
          const ProjectionListing* listed = doc.projectionFiles().listingFor(doc.world());
          return listed && listed->volumes.size() == 1 &&
                 listed->volumes[0].madeWith == setup::reconstructionDigest(with);
        },
        kvr::test::kPatientMs);
  };
  const auto volumeThere = [&] { return QFile::exists(QString::fromStdString(volume)); };
  const auto redoAsks = [&] {
    kvr::test::FakeDialogs fake;
    fake.answerMessageBox(QMessageBox::Cancel, "Reconstruction(s) already generated");
    EXPECT_FALSE(doc.stepHistory(+1));
    return fake.asked().size() == 1u;
  };
  reconstruct(saved);
  ASSERT_TRUE(listVolume(saved));
  {
    kvr::test::FakeDialogs none;
    ASSERT_TRUE(doc.stepHistory(-1));
    EXPECT_EQ(doc.world().doPaganin, saved.doPaganin);
    EXPECT_TRUE(none.asked().empty()) << none.askedTitles().join(", ").toStdString();
  }
  ASSERT_TRUE(doc.waitForRemovals(5000));
  EXPECT_TRUE(volumeThere());
  EXPECT_TRUE(redoAsks()) << "away from the volume's settings";
  EXPECT_TRUE(volumeThere());

  // Listed as made with the other settings, then written again with these
  // ones: the listing no longer tells, the redo asks.
  reconstruct(phase);
  ASSERT_TRUE(listVolume(phase));
  // Written again until the file system tells the new file from the listed
  // one (its clock may not have ticked since).
  const std::vector<runs::VolumeFile> listed = doc.projectionFiles().listingFor(doc.world())->volumes;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        reconstruct(saved);
        return !runs::sameVolumes(listed, runs::listVolumes(saved.reconstructionDirectory));
      },
      kvr::test::kPatientMs));
  EXPECT_TRUE(redoAsks()) << "a volume written since the listing";
  EXPECT_TRUE(volumeThere());
}

// The question an edit asks names only what its removal takes, as the
// removal rule itself lists it: an image copied in (no record vouches for
// it), before the folder is listed (its name beside no record) and after,
// and a volume its record no longer vouches for (replaced by hand since) are
// neither asked about nor deleted.
TEST_F(DocumentOverASeries, TheQuestionNamesOnlyWhatTheRemovalTakes) {
  const World shown = doc.world();
  const std::string projections = shown.projectionsDirectory, volume = shown.reconstructionDirectory + "rec_4x5x4.raw";
  const auto writeFile = [](const std::string& path, const QByteArray& bytes) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(QString::fromStdString(path)).path()));
    QFile out(QString::fromStdString(path));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(out.write(bytes), bytes.size());
  };
  const auto listed = [this] {
    doc.projectionFiles().present(doc.world());
    doc.lookAtFolders();
    return QTest::qWaitFor(
        [this] { return doc.projectionFiles().listingFor(doc.world()) && !doc.projectionFiles().listingUnderWay(); },
        kvr::test::kPatientMs);
  };
  const struct {
    const char* name;
    std::function<void()> plant;
    bool listFirst;
    WorldAccessor::Edit edit;
    std::string kept;
  } cases[] = {
      {"an image copied in, before the folder is listed", [&] { writeFile(projections + "proj_0500.tif", "x"); },
       false, [](World& w) { w.source.voltage += 1000; }, projections + "proj_0500.tif"},
      {"an image copied in, once the folder is listed", [&] { writeFile(projections + "proj_0500.tif", "x"); }, true,
       [](World& w) { w.source.voltage += 1000; }, projections + "proj_0500.tif"},
      {"a volume replaced by hand since its record, once listed",
       [&] {
         render(shown);
         writeFile(volume, QByteArray(320, '\0'));
         kvr::MadeFrom made;
         made.setting(runs::kReconstructionSetting, setup::reconstructionDigest(shown));
         made.input("radiographs", projections + "proj_0000.tif");
         kvr::writeRecord(kvr::recordPathOf(volume), made.output(volume));
         QFile::remove(QString::fromStdString(volume));
         writeFile(volume, QByteArray(320, 'u'));
       },
       true, [](World& w) { w.doPaganin = !w.doPaganin; }, volume},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(QString::fromStdString(projections)).removeRecursively();
    QDir(QString::fromStdString(shown.reconstructionDirectory)).removeRecursively();
    doc.world() = shown;
    c.plant();
    if (c.listFirst) ASSERT_TRUE(listed());
    kvr::test::FakeDialogs none;
    doc.endGesture();
    EXPECT_EQ(doc.change(c.edit).applied, Applied::Done);
    ASSERT_TRUE(doc.waitForRemovals(5000));
    EXPECT_TRUE(none.asked().empty()) << none.askedTitles().join(", ").toStdString();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(c.kept)));
  }
}

// The record of a series of another set-up forged to name a pipe, or a
// link to /dev/zero, at an image's name, of the recorded size and time: the
// listing reads nothing of it on this thread, and an edit waits on nothing.
// The folder no longer holds one whole run: nothing is asked, nothing goes.
TEST_F(DocumentOverASeries, AnEditOverARecordNamingAPipeOrADeviceHoldsNothing) {
  const struct {
    const char* name;
    std::function<void(const std::string&)> plant;
  } cases[] = {
      {"a pipe", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
      {"a link to /dev/zero", [](const std::string& at) { QFile::link("/dev/zero", QString::fromStdString(at)); }},
  };
  World& w = doc.world();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(QString::fromStdString(w.projectionsDirectory)).removeRecursively();
    render(otherSetUp());
    runs::test::plantListedImage(w.projectionsDirectory + "/proj_0001.tif", c.plant);
    const kvr::test::Watchdog watchdog(std::string("an edit over a series record naming ") + c.name);
    doc.projectionFiles().reread();
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc.projectionFiles().series(w).has_value(); }, kvr::test::kPatientMs));
    kvr::test::FakeDialogs none;
    doc.endGesture();
    setVoltage(w.source.voltage + 1000);
    EXPECT_TRUE(none.asked().empty()) << none.askedTitles().join(", ").toStdString();
    const std::optional<SeriesState> state = doc.projectionFiles().series(w);
    ASSERT_TRUE(state);
    const std::string said = runs::seriesStateText(*state);
    EXPECT_NE(said.find("1 changed since"), std::string::npos) << said;
    ASSERT_TRUE(doc.waitForRemovals(5000));
    EXPECT_TRUE(seriesThere());
  }
}

// A listing that does not come (a folder on a network drive that hangs): an
// edit decides without it, by the states before and after, and this thread
// waits for nothing; once the listing is there the records decide.
TEST_F(DocumentOverASeries, AnEditDecidesWithoutWaitingForTheListing) {
  render(doc.world());
  kvr::test::Gate reading;
  doc.projectionFiles().setLister([&reading](const std::string& folder) {
    reading.wait();
    return listProjectionFiles(folder);
  });
  doc.projectionFiles().reread();
  {
    const kvr::test::Watchdog watchdog("an edit while the projections folder is being read");
    kvr::test::FakeDialogs fake;
    fake.answerMessageBox(QMessageBox::Cancel, "Simulation already generated");
    EXPECT_EQ(doc.change([](World& w) { w.source.voltage += 1000; }).applied, Applied::Declined);
    EXPECT_EQ(fake.asked().size(), 1u) << "stored radiographs, by the states before and after";
  }
  QSignalSpy listed(&doc.projectionFiles(), &ProjectionFileState::listed);
  reading.open();
  ASSERT_TRUE(listed.wait(kvr::test::kPatientMs));
  EXPECT_TRUE(seriesThere());
}

// The set-up of the stored series typed back while the digests of its state
// are still being taken (a busy machine): the verdict that comes later brings
// the series forward only while the document is still at that state and
// nothing has taken the projection tab since. A Monte Carlo preview begun
// meanwhile switches the image shown to its own (a change) and runs: its
// page stays.
struct LateVerdictCase {
  const char* name;
  std::function<void(ProjectDocument&)> since;
  bool seriesForward;
};

void PrintTo(const LateVerdictCase& c, std::ostream* os) { *os << c.name; }

class LateVerdict : public DocumentOverASeries, public ::testing::WithParamInterface<LateVerdictCase> {};

TEST_P(LateVerdict, BringsTheSeriesForwardOnlyAtItsOwnStateWithNoRunBegunSince) {
  const World series = otherSetUp();
  render(series);
  listFolder();
  const std::thread::id here = std::this_thread::get_id();
  kvr::test::Gate held;
  const setup::DigestHook before = setup::setDigestHook([&held, here] {
    if (std::this_thread::get_id() != here) held.wait();
  });
  Spies spies(doc);
  QSignalSpy forward(&doc, &ProjectDocument::seriesCurrent);
  kvr::test::FakeDialogs none;
  EXPECT_EQ(doc.change([&series](World& w) { w.source.voltage = series.source.voltage; }).applied, Applied::Done);
  ASSERT_EQ(spies.changed.size(), 1);
  EXPECT_TRUE(spies.stale(0)) << "told current before its digests were taken";
  GetParam().since(doc);
  held.open();
  const bool digested = QTest::qWaitFor([this] { return !doc.stateDigests().busy(); }, kvr::test::kPatientMs);
  setup::setDigestHook(before);
  ASSERT_TRUE(digested);
  QCoreApplication::processEvents();
  EXPECT_EQ(forward.size(), GetParam().seriesForward ? 1 : 0);
  EXPECT_EQ(doc.projectionFiles().computedFrom(doc.world()), std::optional<bool>(true));
  EXPECT_TRUE(none.asked().empty()) << none.askedTitles().join(", ").toStdString();
  doc.setProjectionTabRunning(false);
}

INSTANTIATE_TEST_SUITE_P(
    SinceTheEdit, LateVerdict,
    ::testing::Values(
        LateVerdictCase{"NothingSince", [](ProjectDocument&) {}, true},
        LateVerdictCase{"ARunOrPreviewBegun", [](ProjectDocument& d) { d.setProjectionTabRunning(true); }, false},
        LateVerdictCase{"TheImageShownChanged",
                        [](ProjectDocument& d) { d.change([](World& w) { w.renderMode = World::MCS_total; }); },
                        false},
        // Away and back again: the earlier states' verdicts go, the newest
        // state's own (the same set-up) brings the series forward once.
        LateVerdictCase{"AwayAndBackAgain",
                        [](ProjectDocument& d) {
                          const double volts = d.world().source.voltage;
                          d.change([volts](World& w) { w.source.voltage = volts + 5000; });
                          d.change([volts](World& w) { w.source.voltage = volts; });
                        },
                        true},
        LateVerdictCase{"AMonteCarloPreviewBegun",
                        [](ProjectDocument& d) {
                          d.change([](World& w) { w.renderMode = World::MCS_total; });
                          d.setProjectionTabRunning(true);
                        },
                        false}),
    [](const ::testing::TestParamInfo<LateVerdictCase>& info) { return std::string(info.param.name); });

}  // namespace
