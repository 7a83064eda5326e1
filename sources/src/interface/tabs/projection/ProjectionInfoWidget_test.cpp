// The projection control panel: render modes by key, progress texts,
// contrast locks across quantities, the refresh rule, the results page and
// the choice of a projection by angle, and the validation display.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QCursor>
#include <QApplication>
#include <QToolTip>
#include <QTranslator>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

#include <signal.h>

#include "common/image/ImageFileUtils.h"
#include "common/testsupport/ChildLockHolder.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/document/ProjectDocument.h"
#include "runs/SeriesTestSupport_test.h"
#include "world/SetUpLooks.h"
#include "interface/tabs/projection/ProjectionPanelTestSupport_test.h"
#include "interface/testing/EventWait.h"
#include "interface/testing/FakeDialogs.h"
#include "interface/testing/Gate.h"
#include "interface/testing/QtPrinters.h"
#include "interface/viewers/image/HistogramWidget.h"
#include "interface/widgets/SpinBox.h"

namespace {

using ProjectionInfoWidgetTest = panel::test::PanelTest;

TEST_F(ProjectionInfoWidgetTest, ElevenRenderModesCarryTheirKeys) {
  const QStringList texts = {"Radio", "Flat", "Dark", "Attenuation", "Phase shift", "Interaction length",
                             "Nbr surfaces crossed", "MCS - All", "MCS - Direct", "MCS - Scatter",
                             "MCS - Scatter smoothed"};
  const QStringList keys = {"proj", "flat", "dark", "attenuation", "phaseShift", "intersectionLength",
                            "nbrFaceCrossed", "MCS_total", "MCS_direct", "MCS_scatter", "MCS_scatter_filtered"};
  auto* box = child<QComboBox>("renderModeComboBox");
  ASSERT_EQ(box->count(), World::renderModeCount);
  for (int i = 0; i < box->count(); ++i) {
    EXPECT_EQ(box->itemText(i), texts[i]);
    EXPECT_EQ(box->itemData(i, Qt::UserRole).toString(), keys[i]);
    box->setCurrentIndex(i);
    EXPECT_EQ(panel.renderMode(), World::RenderMode(i));
  }
  panel.setRenderMode(World::phaseShift);
  EXPECT_EQ(box->currentIndex(), 4);
  // Before a World: the stop button and the preview page.
  EXPECT_EQ(child<QStackedWidget>("stackedRunStopButton")->currentIndex(), 1);
  EXPECT_EQ(child<QStackedWidget>("stackedSimuForm")->currentIndex(), 0);
  EXPECT_EQ(child<QSlider>("previewAngleSlider")->maximum(), 100000);
}

TEST_F(ProjectionInfoWidgetTest, ProgressShowsTheRunningPageWithTheTimeLeft) {
  bind();
  struct Case {
    double seconds;
    QString second;
  };
  const Case cases[] = {
      {0, ""},
      {-1, ""},
      {59.9, "Time remaining: 59 seconds"},
      {60, "Time remaining: 60 seconds"},
      {61, "Time remaining: 1 minute 1 second"},
      {3600, "Time remaining: 60 minutes 0 seconds"},
      {3601, "Time remaining: 1 hour 0 minutes 1 second"},
      {1e12, "Time remaining: 596523 hours 14 minutes 7 seconds"},
  };
  auto* label = child<QLabel>("simulationProgressionLabel");
  for (const Case& c : cases) {
    WorldAccessor::notifySimulationProgress("Computing projections", 50.7, c.seconds);
    EXPECT_EQ(label->text(), "Computing projections\n" + c.second) << c.seconds;
  }
  EXPECT_EQ(child<QProgressBar>("simulationProgressionBar")->value(), 50);
  EXPECT_EQ(child<QStackedWidget>("stackedRunStopButton")->currentIndex(), 1);
  EXPECT_EQ(child<QStackedWidget>("stackedSimuForm")->currentIndex(), 1);
  EXPECT_FALSE(panel.isShowingSimulation());
  // Not a Monte Carlo image: nothing to show again.
  EXPECT_TRUE(imageNames.empty());
}

TEST_F(ProjectionInfoWidgetTest, MonteCarloProgressShowsItsPreviewImageAgain) {
  world.renderMode = World::MCS_scatter;
  bind();
  WorldAccessor::notifySimulationProgress("Simulating photons", 10, 5);
  ASSERT_EQ(imageNames.size(), 1u);
  EXPECT_EQ(imageNames[0], project.file("preview_MCS_scatter_0000"));
}

TEST_F(ProjectionInfoWidgetTest, ContrastLocksReleasedOnlyAcrossQuantities) {
  bind();
  QObject::connect(&panel, &ProjectionInfoWidget::renderModeChanged, &listener,
                   [this](int mode) { world.renderMode = World::RenderMode(mode); });
  auto* histogram = child<HistogramWidget>("histogramWidget");
  auto lock = [&] {
    histogram->lockMinButton->setChecked(true);
    histogram->lockMaxButton->setChecked(true);
    ASSERT_TRUE(histogram->lockMin && histogram->lockMax);
  };
  lock();
  panel.setRenderMode(World::flat);
  EXPECT_TRUE(histogram->lockMin && histogram->lockMax);
  EXPECT_TRUE(histogram->lockMinButton->isChecked() && histogram->lockMaxButton->isChecked());

  panel.setRenderMode(World::proj);
  lock();
  panel.setRenderMode(World::attenuation);
  EXPECT_FALSE(histogram->lockMin || histogram->lockMax);
  EXPECT_FALSE(histogram->lockMinButton->isChecked() || histogram->lockMaxButton->isChecked());
  EXPECT_EQ(world.renderMode, World::attenuation);
}

TEST_F(ProjectionInfoWidgetTest, RefreshInAMonteCarloModeGoesBackToTheRadiograph) {
  bind();
  panel.setRenderMode(World::MCS_scatter);
  QSignalSpy modes(&panel, &ProjectionInfoWidget::renderModeChanged);
  QSignalSpy refreshes(&panel, &ProjectionInfoWidget::onRefreshPreview);
  auto* refresh = child<QPushButton>("refreshPreviewButton");
  refresh->click();
  ASSERT_EQ(modes.count(), 1);
  EXPECT_EQ(modes[0][0].toInt(), 0);
  EXPECT_EQ(refreshes.count(), 0);
  EXPECT_EQ(panel.renderMode(), World::proj);

  refresh->click();
  EXPECT_EQ(refreshes.count(), 1);
  EXPECT_EQ(modes.count(), 1);
}

TEST_F(ProjectionInfoWidgetTest, ResultsPageOffersEveryProjectionOfTheScan) {
  showResults(0, 360, 300);
  auto* angle = child<SpinBox>("simulationAngleSpinBox");
  auto* image = child<SpinBox>("simulationImageSpinBox");
  auto* slider = child<QSlider>("simulationImageSlider");
  EXPECT_TRUE(panel.isShowingSimulation());
  EXPECT_EQ(child<QStackedWidget>("stackedSimuForm")->currentIndex(), 2);
  EXPECT_EQ(child<QStackedWidget>("stackedRunStopButton")->currentIndex(), 0);
  EXPECT_EQ(angle->minimum(), 0.0);
  EXPECT_NEAR(angle->maximum(), 358.8, 1e-9);
  EXPECT_NEAR(angle->singleStep(), 1.2, 1e-9);
  EXPECT_EQ(image->minimum(), 0.0);
  EXPECT_EQ(image->maximum(), 299.0);
  EXPECT_EQ(slider->minimum(), 0);
  EXPECT_EQ(slider->maximum(), 299);
  EXPECT_TRUE(imageNames.empty());

  panel.setSimulationAngle(5.9);
  EXPECT_EQ(image->value(), 4.0);
  EXPECT_EQ(slider->value(), 4);
  ASSERT_EQ(imageNames.size(), 1u);
  EXPECT_EQ(imageNames[0], projection("proj_0004"));

  // The image controls post the angle of their image.
  postedAngles.clear();
  slider->setValue(10);
  image->setValue(7, true);
  ASSERT_EQ(postedAngles.size(), 2u);
  EXPECT_NEAR(postedAngles[0], 12.0, 1e-9);
  EXPECT_NEAR(postedAngles[1], 8.4, 1e-9);
}

TEST_F(ProjectionInfoWidgetTest, ResultsPageOfASingleProjection) {
  showResults(30, 180, 1);
  auto* angle = child<SpinBox>("simulationAngleSpinBox");
  EXPECT_EQ(angle->minimum(), 30.0);
  EXPECT_EQ(angle->maximum(), 30.0);
  EXPECT_EQ(child<SpinBox>("simulationImageSpinBox")->maximum(), 0.0);
  EXPECT_EQ(child<QSlider>("simulationImageSlider")->maximum(), 0);
  panel.setSimulationAngle(30);
  EXPECT_EQ(imageNames, std::vector<std::string>{projection("proj_0000")});
}

// The main window stores the angle that the image controls post in the
// World's single-precision preview angle and hands that back: every image
// must come back as itself.
TEST_F(ProjectionInfoWidgetTest, EveryProjectionComesBackFromItsAngle) {
  struct Scan {
    double start, range;
  };
  for (const Scan scan : {Scan{0, 180}, Scan{0, 360}, Scan{-90, 200}, Scan{12.5, 90}}) {
    for (int n = 1; n <= 400; ++n) {
      for (int i = 0; i < n; ++i) {
        const float stored = static_cast<float>(scan.start + i * scan.range / n);
        ASSERT_EQ(projectionIndexAt(stored, scan.start, scan.range, n), i)
            << "start " << scan.start << " range " << scan.range << " n " << n << " image " << i;
      }
    }
  }
  // Through the panel, with the case that used to show image 10.
  showResults(0, 180, 14);
  auto* slider = child<QSlider>("simulationImageSlider");
  // Downwards from the last image, so that every move posts an angle.
  for (int i = 13; i >= 0; --i) {
    postedAngles.clear();
    slider->setValue(i);
    ASSERT_EQ(postedAngles.size(), 1u);
    imageNames.clear();
    panel.setSimulationAngle(static_cast<float>(postedAngles.back()));
    EXPECT_EQ(child<SpinBox>("simulationImageSpinBox")->value(), i);
    EXPECT_EQ(slider->value(), i);
    const std::string name = QString("proj_%1").arg(i, 4, 10, QChar('0')).toStdString();
    EXPECT_EQ(imageNames, std::vector<std::string>{projection(name)});
  }
}

TEST(ProjectionIndex, TypedAnglesAndAnglesOutsideTheScan) {
  EXPECT_EQ(projectionIndexAt(5.9, 0, 360, 300), 4);
  EXPECT_EQ(projectionIndexAt(1.19, 0, 360, 300), 0);
  EXPECT_EQ(projectionIndexAt(-10, 0, 360, 300), 0);
  EXPECT_EQ(projectionIndexAt(359.9, 0, 360, 300), 299);
  EXPECT_EQ(projectionIndexAt(720, 0, 360, 300), 299);
  // A scan without range: the nearest end.
  EXPECT_EQ(projectionIndexAt(10, 10, 0, 5), 0);
  EXPECT_EQ(projectionIndexAt(11, 10, 0, 5), 4);
  EXPECT_EQ(projectionIndexAt(9, 10, 0, 5), 0);
}

TEST_F(ProjectionInfoWidgetTest, StoredProjectionsOpenTheResultsPageAtTheFirstImage) {
  world.width = 4;
  world.height = 3;
  world.n = 3;
  world.Nrefs = 1;
  world.Ndarks = 1;
  boost::filesystem::create_directories(world.projectionsDirectory);
  MemoryImagePtr image = allocateMemoryImage(ImageDataType::Float32, 4, 3, 1);
  for (const char* name : {"proj_0000", "proj_0001", "proj_0002", "ref_0000", "dark_0000"})
    writeToTiffFile(projection(name) + ".tif", *image);
  panel.setWorld(&world);
  EXPECT_TRUE(panel.isShowingSimulation());
  EXPECT_EQ(child<QStackedWidget>("stackedSimuForm")->currentIndex(), 2);
  ASSERT_FALSE(imageNames.empty());
  EXPECT_EQ(imageNames.back(), projection("proj_0000"));
}

TEST_F(ProjectionInfoWidgetTest, WithoutProjectionsThePreviewPageShowsTheWorldsPreview) {
  world.previewAngle = 90.0f;
  world.renderMode = World::attenuation;
  world.autoPreview = false;
  panel.setWorld(&world);
  EXPECT_FALSE(panel.isShowingSimulation());
  EXPECT_EQ(child<QStackedWidget>("stackedRunStopButton")->currentIndex(), 0);
  EXPECT_EQ(child<QStackedWidget>("stackedSimuForm")->currentIndex(), 0);
  EXPECT_EQ(child<SpinBox>("previewAngleSpinBox")->value(), 90.0);
  EXPECT_EQ(child<QSlider>("previewAngleSlider")->value(), 25000);
  EXPECT_EQ(panel.renderMode(), World::attenuation);
  EXPECT_FALSE(child<QCheckBox>("autoPreviewCheckBox")->isChecked());
  ASSERT_FALSE(imageNames.empty());
  EXPECT_EQ(imageNames.back(), project.file("preview_attenuation_0000"));
}

TEST_F(ProjectionInfoWidgetTest, PreviewAngleControlsPostTheAngle) {
  bind();
  auto* slider = child<QSlider>("previewAngleSlider");
  auto* box = child<SpinBox>("previewAngleSpinBox");
  slider->setValue(50000);
  EXPECT_EQ(box->value(), 180.0);
  ASSERT_FALSE(postedAngles.empty());
  EXPECT_EQ(postedAngles.back(), 180.0);

  postedAngles.clear();
  box->setValue(45.0, true);
  EXPECT_EQ(slider->value(), 12500);
  EXPECT_EQ(postedAngles, std::vector<double>{45.0});

  postedAngles.clear();
  panel.setPreviewAngle(270.0);
  EXPECT_EQ(box->value(), 270.0);
  EXPECT_EQ(slider->value(), 75000);
  EXPECT_TRUE(postedAngles.empty());
}

TEST_F(ProjectionInfoWidgetTest, InvalidSetUpDisablesRunAndRefreshWithItsErrors) {
  world.sampleComponents.push_back(panel::test::faultyComponent("Ball"));
  bind();
  auto* run = child<QPushButton>("runSimulationButton");
  auto* refresh = child<QPushButton>("refreshPreviewButton");
  QString lines;
  for (const auto& e : world.getErrors()) lines += QString::fromStdString(e.second) + "\n";
  ASSERT_EQ(world.getErrors().size(), 2u);
  // The edit that made the set-up invalid, somewhere else in the window.
  const QPoint pointer = run->window()->mapToGlobal(QPoint(15, 15));
  QCursor::setPos(pointer);

  panel.updateButtons();
  EXPECT_FALSE(run->isEnabled());
  EXPECT_FALSE(refresh->isEnabled());
  EXPECT_EQ(run->toolTip(), "Run tomography simulation\n" + lines);
  EXPECT_EQ(refresh->toolTip(), "Refresh preview\n" + lines);
  const QString popUp = "Incorrect parameters:\n" + lines;
  EXPECT_TRUE(QTest::qWaitFor([&] { return QToolTip::text() == popUp; })) << QToolTip::text().toStdString();
  QWidget* tip = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("QTipLabel") && w->isVisible()) tip = w;
  ASSERT_NE(tip, nullptr);
  EXPECT_LT((tip->geometry().topLeft() - pointer).manhattanLength(), 60)
      << "the pop-up shows at the pointer, at " << tip->geometry().topLeft().x() << ", " << tip->geometry().topLeft().y();

  // A preview that ends after the edit (its end is told later): the button
  // still says why it is off.
  panel.setPreviewRunning(true);
  EXPECT_EQ(refresh->toolTip(), "Cancel preview");
  panel.setPreviewRunning(false);
  EXPECT_EQ(refresh->toolTip(), "Refresh preview\n" + lines);

  world.sampleComponents.clear();
  panel.updateButtons();
  EXPECT_TRUE(run->isEnabled());
  EXPECT_TRUE(refresh->isEnabled());
  EXPECT_EQ(run->toolTip(), "Run tomography simulation");
  EXPECT_EQ(refresh->toolTip(), "Refresh preview");
  // The pop-up listing the mended errors goes.
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, kvr::test::kPatientMs))
      << QToolTip::text().toStdString();
}

// Errors mended before their pop-up is due: it never comes.
TEST_F(ProjectionInfoWidgetTest, ErrorsMendedAtOnceShowNoPopUp) {
  world.sampleComponents.push_back(panel::test::faultyComponent("Ball"));
  bind();
  panel.updateButtons();
  world.sampleComponents.clear();
  panel.updateButtons();
  QTest::qWait(300);
  EXPECT_FALSE(QToolTip::isVisible()) << QToolTip::text().toStdString();
}

TEST_F(ProjectionInfoWidgetTest, RunningPreviewAnimatesTheRefreshButtonUntilItEnds) {
  bind();
  auto* refresh = child<QPushButton>("refreshPreviewButton");
  // Each frame shown is a new icon.
  int frames = 0;
  qint64 shown = refresh->icon().cacheKey();
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (refresh->icon().cacheKey() == shown) return;
    shown = refresh->icon().cacheKey();
    ++frames;
  });
  watch.start(1);
  auto nextFrameWithin = [&](int ms) {
    const qint64 now = refresh->icon().cacheKey();
    return QTest::qWaitFor([&] { return refresh->icon().cacheKey() != now; }, ms);
  };
  const int framesPerPass = QMovie(":/commonDark/refresh.gif").frameCount();
  ASSERT_GT(framesPerPass, 1);
  panel.setPreviewRunning(true);
  EXPECT_EQ(refresh->toolTip(), "Cancel preview");
  EXPECT_TRUE(nextFrameWithin(kvr::test::kPatientMs));
  // More than one pass of the animation, and it goes on.
  EXPECT_TRUE(QTest::qWaitFor([&] { return frames > framesPerPass + 1; }, kvr::test::kPatientMs));
  EXPECT_TRUE(nextFrameWithin(kvr::test::kPatientMs));
  panel.setPreviewRunning(false);
  EXPECT_EQ(refresh->toolTip(), "Refresh preview");
  EXPECT_FALSE(nextFrameWithin(300));
}

TEST_F(ProjectionInfoWidgetTest, NoProjectOpenLeavesTheButtonsAsTheyAre) {
  world.projectLoaded = false;
  world.sampleComponents.push_back(panel::test::faultyComponent("Ball"));
  bind();
  auto* run = child<QPushButton>("runSimulationButton");
  run->setEnabled(false);
  run->setToolTip("as it was");
  panel.updateButtons();
  EXPECT_FALSE(run->isEnabled());
  EXPECT_EQ(run->toolTip(), "as it was");
  EXPECT_TRUE(child<QPushButton>("refreshPreviewButton")->isEnabled());
}

TEST_F(ProjectionInfoWidgetTest, ButtonsAndHistogramReachTheTabAndTheBus) {
  bind();
  QSignalSpy runs(&panel, &ProjectionInfoWidget::onRunSimulation);
  QSignalSpy stops(WorldAccessor::instance(), &WorldAccessor::onStopSimulation);
  QSignalSpy autoPreview(&panel, &ProjectionInfoWidget::onAutoPreviewChanged);
  QSignalSpy contrast(&panel, &ProjectionInfoWidget::onContrastChanged);
  child<QPushButton>("runSimulationButton")->click();
  child<QPushButton>("stopSimulationButton")->click();
  child<QCheckBox>("autoPreviewCheckBox")->click();
  emit child<HistogramWidget>("histogramWidget")->onContrastChanged(1.5, 2.5);
  EXPECT_EQ(runs.count(), 1);
  EXPECT_EQ(stops.count(), 1);
  ASSERT_EQ(autoPreview.count(), 1);
  EXPECT_EQ(autoPreview[0][0].toBool(), !world.autoPreview);
  ASSERT_EQ(contrast.count(), 1);
  EXPECT_EQ(contrast[0][1].toDouble(), 2.5);
}

TEST_F(ProjectionInfoWidgetTest, SecondWorldIsRefusedAndTheFirstKept) {
  bind();
  World other;
  other.renderMode = World::dark;
  EXPECT_THROW(panel.setWorld(&other), std::runtime_error);
  world.renderMode = World::flat;
  panel.updateFromWorld();
  EXPECT_EQ(panel.renderMode(), World::flat);
}

}  // namespace

namespace {

// What the panel says of the projections folder, by what runs left there.
struct FolderCase {
  const char* name;
  std::function<void(World&, const std::string& folder)> make;
  int page;            // of stackedSimuForm: 0 preview, 1 running, 2 results
  const char* says;    // in seriesStateLabel; empty: the label is hidden
};

// A series of four radiographs, a reference and a dark image of 8 x 8 pixels.
class FolderPanel : public panel::test::PanelTest {
protected:
  void SetUp() override {
    PanelTest::SetUp();
    world.n = 4;
    world.Nrefs = 1;
    world.Ndarks = 1;
    world.width = world.height = 8;
  }
};

class PanelFolders : public FolderPanel, public ::testing::WithParamInterface<FolderCase> {};

World atVoltage(World w, double volts) {
  w.source.voltage = volts;
  return w;
}

// A whole run with scatter: its radiographs, then their merge.
void mergedRun(World& w, const std::string& folder) {
  w.scatterSimulationEnabled = true;
  runs::test::fakeRun(w, folder, 1.0f, runs::SeriesEnd::Whole);
  runs::test::fakeMerge(w, 0.5f);
}

const char* const kOtherMonteCarlo =
    "The scatter merged into these projections was computed with other Monte Carlo settings than the ones shown.";

TEST_P(PanelFolders, SayWhatTheFolderHolds) {
  GetParam().make(world, world.projectionsDirectory);
  bind();
  EXPECT_EQ(child<QStackedWidget>("stackedSimuForm")->currentIndex(), GetParam().page);
  auto* label = child<QLabel>("seriesStateLabel");
  const std::string says = GetParam().says;
  EXPECT_EQ(label->isVisibleTo(&panel), !says.empty()) << label->text().toStdString();
  EXPECT_NE(label->text().toStdString().find(says), std::string::npos) << label->text().toStdString();
  // The record's words are shown as they are, whoever wrote them.
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  // The projection choice names merged images of other Monte Carlo settings.
  const QString title = child<QGroupBox>("groupBox_2")->title();
  EXPECT_EQ(title.endsWith(", of other Monte Carlo settings"), says == kOtherMonteCarlo) << title.toStdString();
}

using runs::SeriesEnd;
using runs::test::fakeRun;

INSTANTIATE_TEST_SUITE_P(
    Runs, PanelFolders,
    ::testing::Values(
        FolderCase{"Whole", [](World& w, const std::string& f) { fakeRun(w, f, 1.0f, SeriesEnd::Whole); }, 2, ""},
        FolderCase{"WrittenByAnOlderVersion",
                   [](World& w, const std::string& f) { fakeRun(w, f, 1.0f, SeriesEnd::Whole, -1, false); }, 2, ""},
        // Re-run at 80 kV over a 60 kV series, stopped after two of four
        // radiographs: its record lists the two it had not written over yet.
        FolderCase{"InterruptedReRunOfEqualCount",
                   [](World& w, const std::string& f) {
                     fakeRun(atVoltage(w, 60000), f, 1.0f, SeriesEnd::Whole);
                     runs::test::replacingRun(atVoltage(w, 80000), f, 2.0f, 2, runs::test::RunEnding::Interrupted);
                   },
                   2, " at 80 kV, 2 of an earlier run; the run was interrupted."},
        // An image copied in: whose it is, nothing tells.
        FolderCase{"AnImageCopiedIn",
                   [](World& w, const std::string& f) {
                     fakeRun(w, f, 1.0f, SeriesEnd::Whole);
                     boost::filesystem::copy_file(f + "/proj_0000.tif", f + "/proj_0500.tif");
                   },
                   2, ", 1 that no record lists."},
        FolderCase{"ShorterReRun",
                   [](World& w, const std::string& f) {
                     fakeRun(w, f, 1.0f, SeriesEnd::Whole);
                     World shorter = w;
                     shorter.n = 2;
                     fakeRun(shorter, f, 2.0f, SeriesEnd::Whole);
                   },
                   2, "The projections folder holds no whole series: 2 radiographs of the run of "},
        // The pages changed since the run, and were not saved.
        FolderCase{"AnotherSetUp",
                   [](World& w, const std::string& f) {
                     fakeRun(w, f, 1.0f, SeriesEnd::Whole);
                     w.source.voltage += 10000;
                   },
                   2, "These projections were computed from another set-up than the one shown."},
        // Merged images, and the Monte Carlo settings changed since the merge
        // (not saved): they are of other settings, as a series of another
        // set-up is; a record of an earlier version vouches for none.
        FolderCase{"MergeOfTheSettingsShown", [](World& w, const std::string& f) { mergedRun(w, f); }, 2, ""},
        FolderCase{"MergeOfOtherPhotons",
                   [](World& w, const std::string& f) {
                     mergedRun(w, f);
                     w.Nparticles *= 2;
                   },
                   2, kOtherMonteCarlo},
        FolderCase{"MergeOfOtherScatterOrders",
                   [](World& w, const std::string& f) {
                     mergedRun(w, f);
                     w.maxScatter = 2;
                   },
                   2, kOtherMonteCarlo},
        FolderCase{"MergeOfAnEarlierVersion",
                   [](World& w, const std::string& f) {
                     mergedRun(w, f);
                     runs::test::forgetMergeSettings(w);
                   },
                   2, "The record of the merged projections does not say which Monte Carlo settings"},
        FolderCase{"InterruptedFirstRun",
                   [](World& w, const std::string& f) { fakeRun(w, f, 1.0f, SeriesEnd::Interrupted, 3); }, 0,
                   "3 radiographs of the run of "},
        // The record of an interrupted run written by someone else, with a
        // heading and a link in its words: they read as they stand.
        FolderCase{"MarkupInTheRecord",
                   [](World& w, const std::string& f) {
                     fakeRun(w, f, 1.0f, SeriesEnd::Interrupted, 3);
                     runs::test::setRecordSetting(runs::seriesRecordPath(f), "started", "<h1>big</h1>");
                     runs::test::setRecordSetting(runs::seriesRecordPath(f), "source", "<a href=\"x\">link</a>");
                   },
                   0, "3 radiographs of the run of <h1>big</h1> at <a href=\"x\">link</a>; the run was interrupted."}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

// The panel in French says what the folder holds in French: only the run's
// own words (its time, its source) stay as its record has them.
TEST_F(PanelFolders, SayWhatTheFolderHoldsInThePanelsLanguage) {
  QTranslator french;
  ASSERT_TRUE(french.load(QStringLiteral(PELORIX_RESOURCES_DIR "/i18n/fr.qm")));
  QCoreApplication::installTranslator(&french);
  fakeRun(atVoltage(world, 60000), world.projectionsDirectory, 1.0f, SeriesEnd::Whole);
  runs::test::replacingRun(atVoltage(world, 80000), world.projectionsDirectory, 2.0f, 2,
                           runs::test::RunEnding::Interrupted);
  boost::filesystem::copy_file(world.projectionsDirectory + "/proj_0000.tif",
                               world.projectionsDirectory + "/proj_0500.tif");
  bind();
  const QString said = child<QLabel>("seriesStateLabel")->text();
  QCoreApplication::removeTranslator(&french);
  EXPECT_TRUE(said.startsWith(QString::fromUtf8("Le dossier des projections ne contient pas de série complète : 2 "
                                                "radiographies de la simulation de ")))
      << said.toStdString();
  EXPECT_TRUE(said.endsWith(QString::fromUtf8(" à 80 kV, 2 d'une simulation précédente, 1 qu'aucun enregistrement ne "
                                              "répertorie\u00a0; la simulation a été interrompue.")))
      << said.toStdString();
}

// Our own run's progress takes the place of what the folder held before it
// (the series it replaces); the run's end shows what the folder holds then.
TEST_F(PanelFolders, OurRunsProgressHidesTheFoldersEarlierState) {
  fakeRun(world, world.projectionsDirectory, 1.0f, SeriesEnd::Whole);
  world.source.voltage += 10000;
  bind();
  auto* label = child<QLabel>("seriesStateLabel");
  ASSERT_TRUE(label->isVisibleTo(&panel));
  panel.setProgress(10, "Computing projections", 5);
  EXPECT_FALSE(label->isVisibleTo(&panel));
  followFolders();
  EXPECT_FALSE(label->isVisibleTo(&panel)) << "a listing during the run";
  panel.showSimulationPage();  // as the run ends
  EXPECT_EQ(child<QStackedWidget>("stackedSimuForm")->currentIndex(), 2);
  EXPECT_TRUE(label->isVisibleTo(&panel)) << label->text().toStdString();
}

// Another program's run: its progress on the running page, no run of ours
// meanwhile; once it has ended, the series it left.
TEST_F(PanelFolders, AnotherProgramsRunIsFollowedToItsEnd) {
  // Its record as it stands after its first image.
  runs::SeriesRecorder record(world, world.projectionsDirectory, "Pelorix_cmd");
  fakeRun(world, world.projectionsDirectory, 1.0f, SeriesEnd::Whole, 1, false);
  record.written(projection("proj_0000.tif"));
  auto holder = std::make_unique<kvr::test::ChildLockHolder>(world.projectionsDirectory);
  bind();
  EXPECT_EQ(child<QStackedWidget>("stackedSimuForm")->currentIndex(), 1);
  EXPECT_EQ(child<QLabel>("simulationProgressionLabel")->text().toStdString(),
            "Another program writes the projections: 1 of 6 images\n" + holder->holder());
  EXPECT_EQ(child<QProgressBar>("simulationProgressionBar")->value(), 16);
  EXPECT_FALSE(child<QPushButton>("runSimulationButton")->isEnabled());

  fakeRun(world, world.projectionsDirectory, 1.0f, SeriesEnd::Whole);
  holder->release();
  followFolders();
  EXPECT_EQ(child<QStackedWidget>("stackedSimuForm")->currentIndex(), 2);
  EXPECT_TRUE(panel.isShowingSimulation());
  EXPECT_FALSE(child<QLabel>("seriesStateLabel")->isVisibleTo(&panel));
  auto* run = child<QPushButton>("runSimulationButton");
  EXPECT_TRUE(run->isEnabled()) << "held by the other run only";
  EXPECT_EQ(run->toolTip(), "Run tomography simulation");
}

// The results page put up again for the folder and scan on show keeps the
// image the user chose there; a run's new series opens at the first image.
class ResultsShownAgain;

struct ShownAgainCase {
  const char* name;
  void (ResultsShownAgain::*again)();
  int image;  // on the results page afterwards
};

class ResultsShownAgain : public FolderPanel, public ::testing::WithParamInterface<ShownAgainCase> {
public:
  // The document's verdict, or a listing that comes after the page was named.
  void filesLookedAtAgain() { panel.updateFromFiles(); }

  // A listing made while another program held the folder, then the one
  // after it let go.
  void anotherProgramsRun() {
    runs::SeriesRecorder record(world, world.projectionsDirectory, "Pelorix_cmd");
    record.begin();
    kvr::test::ChildLockHolder holder(world.projectionsDirectory);
    followFolders();
    EXPECT_EQ(child<QStackedWidget>("stackedSimuForm")->currentIndex(), 1) << "the other program's run";
    fakeRun(world, world.projectionsDirectory, 1.0f, SeriesEnd::Whole);
    holder.release();
    followFolders();
  }

  void runsNewSeries() { panel.showNewResults(); }
};

TEST_P(ResultsShownAgain, KeepTheChosenImageForTheSameFolder) {
  fakeRun(world, world.projectionsDirectory, 1.0f, SeriesEnd::Whole);
  bind();
  ASSERT_TRUE(panel.isShowingSimulation());
  auto* image = child<SpinBox>("simulationImageSpinBox");
  image->setValue(2, true);
  ASSERT_EQ(postedAngles.size(), 1u);
  panel.setSimulationAngle(postedAngles.back());  // as the window hands the angle back
  postedAngles.clear();
  imageNames.clear();

  (this->*GetParam().again)();
  ASSERT_TRUE(panel.isShowingSimulation());
  if (!postedAngles.empty()) panel.setSimulationAngle(postedAngles.back());
  EXPECT_EQ(image->value(), GetParam().image);
  const double angle = world.startingAngle + GetParam().image * world.angleRange / world.n;
  EXPECT_NEAR(child<SpinBox>("simulationAngleSpinBox")->value(), angle, 0.01);
  ASSERT_FALSE(imageNames.empty());
  EXPECT_EQ(imageNames.back(), projection("proj_000" + std::to_string(GetParam().image)));
}

INSTANTIATE_TEST_SUITE_P(
    ProjectionInfoWidget, ResultsShownAgain,
    ::testing::Values(ShownAgainCase{"TheFilesLookedAtAgain", &ResultsShownAgain::filesLookedAtAgain, 2},
                      ShownAgainCase{"AListingAfterAnotherProgramsRun", &ResultsShownAgain::anotherProgramsRun, 2},
                      ShownAgainCase{"ARunsNewSeries", &ResultsShownAgain::runsNewSeries, 0}),
    [](const ::testing::TestParamInfo<ShownAgainCase>& info) { return std::string(info.param.name); });

// The same through the project's document, as the window has it: the watch
// of the folders and the listing off the window's thread free the Run button
// once the other program lets the folder go, whether it ends as a run does
// (its name file removed) or is killed outright (the name file stays).
class PanelOverADocument : public FolderPanel, public ::testing::WithParamInterface<bool> {};

TEST_P(PanelOverADocument, FreesTheRunButtonOnceAnotherProgramLetsTheFolderGo) {
  const bool killed = GetParam();
  ProjectDocument doc;
  boost::filesystem::create_directories(world.projectionsDirectory);
  doc.assignWorld(world);
  // As an open does: the state whose digests tell the series.
  doc.recordState();
  QObject::connect(&doc, &ProjectDocument::foldersChanged, &panel, [this] { panel.followFolders(); });
  panel.setProjectionFiles(&doc.projectionFiles());
  runs::SeriesRecorder record(world, world.projectionsDirectory, "Pelorix_cmd");
  record.begin();
  auto holder = std::make_unique<kvr::test::ChildLockHolder>(world.projectionsDirectory);
  panel.setWorld(&doc.world());
  auto* run = child<QPushButton>("runSimulationButton");
  auto* page = child<QStackedWidget>("stackedSimuForm");
  EXPECT_TRUE(QTest::qWaitFor([&] { return page->currentIndex() == 1; }, kvr::test::kPatientMs)) << "the other run's progress";
  EXPECT_FALSE(run->isEnabled());

  fakeRun(world, world.projectionsDirectory, 1.0f, SeriesEnd::Whole);
  if (killed) ::kill(holder->pid(), SIGKILL);
  holder->release();
  EXPECT_TRUE(QTest::qWaitFor([&] { return run->isEnabled(); }, kvr::test::kPatientMs)) << run->toolTip().toStdString();
  EXPECT_EQ(run->toolTip(), "Run tomography simulation");
  EXPECT_EQ(page->currentIndex(), 2) << "the series the other run left";
  doc.close();
}

INSTANTIATE_TEST_SUITE_P(Ends, PanelOverADocument, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Killed" : "AsARunEnds");
                         });

// The digests of the opened state come late (a busy machine), after the
// page was named by the listing. What happened meanwhile keeps its page: the
// digests say the series' line, and only the document's verdict on an
// edit's own state (seriesCurrent) brings the series forward; the panel
// keeps no verdict of its own. The panel follows the document as the window
// has it follow: an edit of the radiographs brings the preview page, or the
// series when the document tells it current.
struct LateDigestsCase {
  const char* name;
  std::function<void(ProjectDocument&, ProjectionInfoWidget&)> since;
  int page;           // of stackedSimuForm once the digests have come
  const char* says;   // in seriesStateLabel
};

void PrintTo(const LateDigestsCase& c, std::ostream* os) { *os << c.name; }

class PanelLateDigests : public FolderPanel, public ::testing::WithParamInterface<LateDigestsCase> {};

TEST_P(PanelLateDigests, SayTheLineAndLeaveThePageToTheDocument) {
  fakeRun(world, world.projectionsDirectory, 1.0f, SeriesEnd::Whole);
  const std::thread::id here = std::this_thread::get_id();
  kvr::test::Gate held;
  const setup::DigestHook before = setup::setDigestHook([&held, here] {
    if (std::this_thread::get_id() != here) held.wait();
  });
  ProjectDocument doc;
  doc.assignWorld(world);
  doc.recordState();  // as an open does: its digests are being taken
  QObject::connect(&doc, &ProjectDocument::changed, &panel, [this](const document::Change& change) {
    if (!change.reaction.previewPage) return;
    if (change.seriesCurrent)
      panel.updateFromFiles();
    else
      panel.showPreviewPage();
  });
  QObject::connect(&doc, &ProjectDocument::seriesCurrent, &panel, [this] { panel.updateFromFiles(); });
  panel.setProjectionFiles(&doc.projectionFiles());
  panel.setWorld(&doc.world());
  auto* page = child<QStackedWidget>("stackedSimuForm");
  const bool listed = QTest::qWaitFor([&] { return page->currentIndex() == 2; }, kvr::test::kPatientMs);
  EXPECT_TRUE(doc.stateDigests().busy()) << "the digests came with the listing";
  // A series not yet told by its digests is one of another set-up: no edit removes it.
  kvr::test::FakeDialogs none;
  GetParam().since(doc, panel);
  EXPECT_TRUE(none.asked().empty()) << none.askedTitles().join(", ").toStdString();
  held.open();
  const bool digested = QTest::qWaitFor([&] { return !doc.stateDigests().busy(); }, kvr::test::kPatientMs);
  setup::setDigestHook(before);
  ASSERT_TRUE(listed) << "the listing named no results page";
  ASSERT_TRUE(digested);
  QCoreApplication::processEvents();
  EXPECT_EQ(page->currentIndex(), GetParam().page);
  EXPECT_EQ(child<QLabel>("seriesStateLabel")->text().toStdString(), GetParam().says);
  doc.setProjectionTabRunning(false);
  doc.close();
}

const char* const kOtherSetUp = "These projections were computed from another set-up than the one shown.";

void setVoltage(ProjectDocument& doc, double volts) {
  doc.change([volts](World& w) { w.source.voltage = volts; });
}

INSTANTIATE_TEST_SUITE_P(
    SinceTheOpen, PanelLateDigests,
    ::testing::Values(
        LateDigestsCase{"NothingSince", [](ProjectDocument&, ProjectionInfoWidget&) {}, 2, ""},
        // The digests of the opened state come after the edit's page.
        LateDigestsCase{"AnEditBroughtThePreview",
                        [](ProjectDocument& doc, ProjectionInfoWidget&) {
                          setVoltage(doc, doc.world().source.voltage + 10000);
                        },
                        0, kOtherSetUp},
        // The edit's own state tells the series current: the document's verdict.
        LateDigestsCase{"TypedBackToTheSeriesSetUp",
                        [](ProjectDocument& doc, ProjectionInfoWidget&) {
                          const double volts = doc.world().source.voltage;
                          setVoltage(doc, volts + 10000);
                          setVoltage(doc, volts);
                        },
                        2, ""},
        // A Monte Carlo preview switches the image shown to its own, runs and
        // ends on the preview page, showing its image.
        LateDigestsCase{"AMonteCarloPreviewRan",
                        [](ProjectDocument& doc, ProjectionInfoWidget& panel) {
                          doc.change([](World& w) { w.renderMode = World::MCS_total; });
                          doc.setProjectionTabRunning(true);
                          panel.setProgress(50, "Monte Carlo Simulation (CPU)", 3);
                          panel.showPreviewPage();
                          doc.setProjectionTabRunning(false);
                        },
                        0, ""},
        LateDigestsCase{"ARunGoes",
                        [](ProjectDocument& doc, ProjectionInfoWidget& panel) {
                          doc.setProjectionTabRunning(true);
                          panel.setProgress(10, "Computing projections", 30);
                        },
                        1, ""}),
    [](const ::testing::TestParamInfo<LateDigestsCase>& info) { return std::string(info.param.name); });

}  // namespace
