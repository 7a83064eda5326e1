// The projection tab: the set-up figures and their colours, the preview of
// the current set-up on the real renderer, and the display of stored images.

#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <vector>

#include "common/core/Log.h"
#include "common/image/ImageFileUtils.h"
#include "interface/tabs/projection/ProjectionInfoWidget.h"
#include "interface/tabs/projection/ProjectionStatusBarWidget.h"
#include "interface/tabs/projection/ProjectionTabTestSupport_test.h"
#include "common/testsupport/Watchdog.h"
#include "runs/SeriesTestSupport_test.h"
#include "runs/PreviewRecord.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/testing/ErrorLines.h"
#include "interface/testing/EventWait.h"
#include "interface/testing/Gate.h"
#include "interface/testing/QtPrinters.h"
#include "interface/viewers/image/HistogramWidget.h"
#include "interface/viewers/image/ImageViewer.h"
#include "interface/widgets/SpinBox.h"
#include "interface/workers/RendererWorker.h"
#include "world/ResultFiles.h"
#include "runs/SetupFigures.h"

namespace {

using projectiontab::test::ProjectionTabTest;
namespace pj = projection;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A float image of w x h voxels, all of `value`, as a TIFF file.
void writeUniformTiff(const std::string& path, int w, int h, float value) {
  std::vector<float> voxels(static_cast<size_t>(w * h), value);
  writeToTiffFile(path, *wrapMemoryImage(voxels.data(), w, h, 1));
}

// `count` images of 4 x 4 pixels in `dir`, image i all of value i; their stems.
std::vector<std::string> writeImageSeries(const kvr::test::TempDir& dir, const std::string& prefix, int count) {
  std::vector<std::string> stems;
  for (int i = 0; i < count; ++i) {
    stems.push_back(dir.file(prefix + std::to_string(i)));
    writeUniformTiff(stems.back() + ".tif", 4, 4, static_cast<float>(i));
  }
  return stems;
}

float firstVoxel(const MemoryImagePtr& image) { return static_cast<const float*>(image->data)[0]; }

Spectrum spectrumOf(const World& world) {
  Spectrum spectrum;
  spectrum.init(world);
  return spectrum;
}

TEST(ProjectionFigures, MeanCountsHueFollowsTheMarginBelowSaturationAndTheDarkLevel) {
  struct Case {
    double saturation, mean, deviation, hue;
  };
  const Case cases[] = {
      {1000, 900, 30, 0.14},    // margin 0.04
      {1000, 1000, 0, 0.0},     // margin 0: red
      {1000, 1100, 0, 0.0},     // saturating
      {1000, 500, 10, 0.35},    // wide margin
      {1000, 890, 5, 0.35},     // margin exactly 0.1
      {0, 0, 0, 0.0},           // no saturation level reads as saturating
      {1000, nan, 10, 0.0},
      {1000, 1.4476e-15, 0, 0.0},  // a blocked beam: every image at the dark level
      {1000, 0.49, 0, 0.0},
      {1000, 0.5, 0, 0.35},    // half a count rounds above the dark level
  };
  for (const Case& c : cases) {
    runs::FlatFieldLevel level;
    level.saturation = c.saturation;
    level.counts = c.mean;
    level.deviation = c.deviation;
    EXPECT_NEAR(pj::meanCountsHue(level), c.hue, 1e-12)
        << c.saturation << " " << c.mean << " " << c.deviation;
  }
}

TEST(ProjectionFigures, NoiseHueFromGreenAtTwoPercentToRedAtSix) {
  const std::pair<double, double> cases[] = {{0.5, 0.35}, {2.0, 0.35}, {4.0, 0.175}, {5.0, 0.0875},
                                             {6.0, 0.0},  {50.0, 0.0}, {nan, 0.0}};
  for (const auto& [percent, hue] : cases) EXPECT_NEAR(pj::noiseHue(percent), hue, 1e-12) << percent;
}

TEST(ProjectionFigures, DeliveredSaturationOfSummedAndAveragedFrames) {
  World world;
  world.detector.screen.maxCount = 1000.0;
  struct Case {
    int accumulation;
    bool averaged;
    double level;
  };
  for (const Case& c : {Case{1, false, 1000.0}, Case{4, false, 4000.0}, Case{4, true, 1000.0}}) {
    world.accumulation = c.accumulation;
    world.averageAccumulation = c.averaged;
    EXPECT_EQ(pj::deliveredSaturation(world), c.level) << c.accumulation << (c.averaged ? " averaged" : " summed");
  }
}

TEST(ProjectionFigures, FirstUnloadedObjectNamesComponentOrSubComponent) {
  World world;
  SampleComponent component;
  component.name = "Body";
  auto loaded = std::make_shared<Mesh>();
  loaded->loaded = true;
  component.objectSample.addMesh("body.stl", loaded);
  SampleSubComponent sub;
  sub.name = "Body_Inclusion";
  sub.objectSample.addMesh("inclusion.stl", std::make_shared<Mesh>());
  component.sampleSubComponents.push_back(sub);
  world.sampleComponents.push_back(component);
  EXPECT_EQ(pj::firstUnloadedObject(world), "Body_Inclusion");
  world.sampleComponents[0].sampleSubComponents[0].objectSample.meshes.begin()->second->loaded = true;
  EXPECT_EQ(pj::firstUnloadedObject(world), "");
}

// The figures' colours through the tab: the margin is taken from the
// saturation of the delivered image, maxCount alone for averaged frames.
TEST_F(ProjectionTabTest, FiguresColourTheMeanAgainstTheDeliveredSaturation) {
  world.detector.screen.maxCount = 1000.0;
  world.accumulation = 4;
  QSignalSpy adu(tab.get(), &ProjectionWidget::ADUChanged);
  QSignalSpy flux(tab.get(), &ProjectionWidget::fluxChanged);
  QSignalSpy filtered(tab.get(), &ProjectionWidget::filteredFluxChanged);
  // The figures of the noise model made from that set-up, without a dark level.
  const auto figures = [this](bool averaged) {
    world.averageAccumulation = averaged;
    auto noise = std::make_shared<Noise>();
    noise->counts = 900.0f;
    noise->countsNoise = 30.0f;
    noise->rawFlux = 5000.0f;
    noise->filteredFlux = 4000.0f;
    noise->darkOffset = noise->darkCurrent = 0.0f;
    noise->accumulation = world.accumulation;
    noise->averageAccumulation = averaged;
    noise->maxCount = float(pj::deliveredSaturation(world));
    return noise;
  };
  tab->onDataLoaded(1, spectrumOf(world), figures(false));  // 4000 counts: wide margin
  tab->onDataLoaded(2, spectrumOf(world), figures(true));   // 1000 counts: margin 0.04

  ASSERT_EQ(adu.count(), 2);
  EXPECT_NEAR(adu[0][1].value<QColor>().hsvHueF(), 0.35, 0.005);
  EXPECT_NEAR(adu[1][1].value<QColor>().hsvHueF(), 0.14, 0.005);
  EXPECT_DOUBLE_EQ(adu[1][0].toDouble(), 900.0);
  EXPECT_NEAR(adu[1][2].toDouble(), 30.0 * 100.0 / 900.0, 1e-9);
  // 3.3 % of noise: between green and red.
  EXPECT_NEAR(adu[1][3].value<QColor>().hsvHueF(), 0.35 * (1.0 - (100.0 / 30.0 - 2.0) * 0.25), 0.005);
  EXPECT_DOUBLE_EQ(flux[1][0].toDouble(), 5000.0);
  EXPECT_DOUBLE_EQ(filtered[1][0].toDouble(), 4000.0);
}

TEST_F(ProjectionTabTest, FiguresOfAnOlderJobNeverReplaceNewerOnes) {
  QSignalSpy adu(tab.get(), &ProjectionWidget::ADUChanged);
  auto newer = std::make_shared<Noise>();
  newer->counts = 2000.0f;
  auto older = std::make_shared<Noise>();
  older->counts = 1000.0f;
  tab->onDataLoaded(5, spectrumOf(world), newer);
  tab->onDataLoaded(4, spectrumOf(world), older);
  tab->onDataError(3, "stale failure");  // no box: the fake would fail the test
  ASSERT_EQ(adu.count(), 1);
  EXPECT_DOUBLE_EQ(adu[0][0].toDouble(), 2000.0);
}

// The figures the project document makes of a set-up (its spectrum, then the
// noise model on it), shown: one 20 keV band, so every detected photon has
// the line's energy; the counts are positive and finite.
TEST_F(ProjectionTabTest, TheFiguresOfTheSetUpAreShown) {
  QSignalSpy adu(tab.get(), &ProjectionWidget::ADUChanged);
  QSignalSpy energy(tab.get(), &ProjectionWidget::meanEnergyChanged);
  QSignalSpy filtered(tab.get(), &ProjectionWidget::filteredFluxChanged);
  const Spectrum spectrum = runs::setupSpectrum(world);
  const NoisePtr noise = runs::setupNoise(world, spectrum);
  ASSERT_TRUE(noise);
  EXPECT_FALSE(noise->useGpu);
  tab->onDataLoaded(1, spectrum, noise);
  ASSERT_EQ(adu.count(), 1);
  EXPECT_TRUE(adu[0][0].toDouble() > 0.0 && std::isfinite(adu[0][0].toDouble())) << adu[0][0].toDouble();
  EXPECT_NEAR(energy[0][0].toDouble(), render::test::lineEnergy, 1.0);
  EXPECT_GT(filtered[0][0].toDouble(), 0.0);
}

// The tab computes no figures of its own: loading the World starts nothing,
// and a set-up the document could not compute is said in one box.
TEST_F(ProjectionTabTest, FailingSetUpShowsOneErrorBox) {
  world.filters = {{"Qq2", 0.001, 1000.0}};
  // The preview of such a set-up fails too, in a box of its own, as soon as
  // its error is thrown.
  world.autoPreview = false;
  QSignalSpy adu(tab.get(), &ProjectionWidget::ADUChanged);
  tab->loadWorld();
  QTest::qWait(50);
  EXPECT_TRUE(dialogs.asked().empty());
  try {
    runs::setupSpectrum(world);
    FAIL() << "a filter of an unknown formula let the spectrum be computed";
  } catch (const std::exception& e) {
    dialogs.answerMessageBox(QMessageBox::Ok);
    tab->onDataError(1, QString::fromStdString(e.what()));
  }
  ASSERT_EQ(dialogs.asked().size(), 1u);
  EXPECT_TRUE(dialogs.asked()[0].text.startsWith("Error: ")) << dialogs.asked()[0].text.toStdString();
  EXPECT_TRUE(dialogs.asked()[0].text.contains("Qq2")) << dialogs.asked()[0].text.toStdString();
  EXPECT_EQ(adu.count(), 0);
}

TEST_F(ProjectionTabTest, PreviewWritesTheImageOfTheModeAndShowsIt) {
  QSignalSpy shown(tab.get(), &ProjectionWidget::newProjection);
  tab->makePreview();
  EXPECT_TRUE(tab->_isActive());
  EXPECT_EQ(tab->viewer()->message(), "Loading...");
  ASSERT_TRUE(idle());
  EXPECT_EQ(tab->renderersStarted(), 1);
  EXPECT_TRUE(exists(inProject("preview_proj_0000.tif")));
  ASSERT_EQ(shown.count(), 1);
  const MemoryImagePtr image = tab->viewer()->image();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->sizeX, 16u);
  // The sphere stands in the middle of the beam: the centre gets fewer counts than a corner.
  const float* voxels = static_cast<const float*>(image->data);
  EXPECT_LT(voxels[8 * 16 + 8], voxels[0]);
  EXPECT_EQ(tab->statusBar()->unit, World::getRenderUnit(World::proj));
}

// Another project opened in the same World: the image of the first one goes,
// with its histogram, contrast window and pixel read-out; the new project's
// missing preview is computed when the tab comes into sight with previews
// automatic, however long it takes (the computation is held meanwhile, and
// the panel's requests for the missing file come during it), and otherwise
// named as missing, never replaced by the old image.
TEST_F(ProjectionTabTest, AnotherProjectShowsOnlyItsOwnPreview) {
  const struct {
    bool autoPreview;
    bool computed;
  } cases[] = {{true, true}, {false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.autoPreview ? "auto refresh" : "no auto refresh");
    tab->makePreview();
    ASSERT_TRUE(idle());
    ASSERT_TRUE(tab->viewer()->image());
    HistogramWidget* histogram = tab->findChild<HistogramWidget*>("histogramWidget");
    ASSERT_NE(histogram, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !histogram->histogram().first.empty(); }, kvr::test::kPatientMs));
    tab->statusBar()->setPixelValue(3, 4, 1234.0f);

    kvr::test::TempDir other;
    world = projectiontab::test::sphereProject(other);
    world.autoPreview = c.autoPreview;
    const int started = tab->renderersStarted();
    QSignalSpy shown(tab.get(), &ProjectionWidget::newProjection);
    kvr::test::Gate computing;
    QObject context;
    QObject::connect(tab.get(), &ProjectionWidget::rendererCreated, &context,
                     [&computing](RendererWorker* worker) { worker->setHold([&computing] { computing.wait(); }); });
    tab->hide();
    tab->loadWorld();
    EXPECT_FALSE(tab->viewer()->image()) << "the previous project's image is still shown";
    EXPECT_TRUE(histogram->histogram().first.empty()) << "the previous project's histogram is still shown";
    EXPECT_EQ(histogram->lowLine(), 0.0);
    EXPECT_EQ(histogram->highLine(), 0.0);
    EXPECT_TRUE(tab->statusBar()->findChild<QLineEdit*>("valueLineEdit")->text().isEmpty());
    EXPECT_EQ(tab->renderersStarted(), started) << "a preview started out of sight";
    tab->show();
    const std::string preview = other.file("preview_proj_0000");
    // The stored preview's record is read off the window's thread first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->previewCheckRunning(); }, kvr::test::kPatientMs));
    EXPECT_EQ(tab->renderersStarted(), started + (c.computed ? 1 : 0));
    for (int i = 0; i < 2; ++i) {
      emit tab->panel()->onSimulationImageChanged(preview);
      // The request has had its turn (reads start at most every interval).
      ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->imageReadRunning(); }, kvr::test::kPatientMs));
      if (c.computed) {
        EXPECT_EQ(tab->viewer()->message(), "Loading...") << "while the preview is computed";
      }
    }
    computing.open();
    ASSERT_TRUE(idle());
    EXPECT_EQ(exists(preview + ".tif"), c.computed);
    EXPECT_EQ(shown.count(), c.computed ? 1 : 0);
    EXPECT_EQ(bool(tab->viewer()->image()), c.computed);
    EXPECT_EQ(tab->viewer()->message().startsWith("No preview of this set-up yet."), !c.computed)
        << tab->viewer()->message().toStdString();
    world = projectiontab::test::sphereProject(project);
  }
}

// A stored preview that is not of the set-up on show.
class StoredPreviewTest : public ProjectionTabTest {
protected:
  // Loads the World again and asks for its stored preview: one is computed
  // when previews are automatic, otherwise the viewer says why it shows
  // none. Returns the count of renderers started before.
  int expectRefusedOnLoad(const std::string& preview, bool autoPreview) {
    world.autoPreview = autoPreview;
    const int started = tab->renderersStarted();
    tab->loadWorld();
    emit tab->panel()->onSimulationImageChanged(preview);
    EXPECT_TRUE(idle());
    EXPECT_EQ(tab->renderersStarted(), started + (autoPreview ? 1 : 0));
    EXPECT_EQ(bool(tab->viewer()->image()), autoPreview);
    if (!autoPreview)
      EXPECT_TRUE(tab->viewer()->message().startsWith("The stored preview was computed for another set-up"))
          << tab->viewer()->message().toStdString();
    return started;
  }
};

// A crash after an edit: the preview on disk was computed for the edit (the
// sphere twice as dense), the project opens as it was saved. That preview is
// not shown as the project's: with previews automatic one of the project is
// computed, otherwise the viewer says why it shows none. The set-up it was
// made from shows it again, without computing.
TEST_F(StoredPreviewTest, APreviewOfAnEditLostInACrashIsNotShownAsTheProjects) {
  const std::string preview = inProject("preview_proj_0000");
  double& density = world.sampleComponents[0].objectSample.density;
  const double saved = density;
  for (const bool autoPreview : {false, true}) {
    SCOPED_TRACE(autoPreview ? "auto refresh" : "no auto refresh");
    density = 2.0 * saved;
    tab->makePreview();
    ASSERT_TRUE(idle());
    ASSERT_TRUE(tab->viewer()->image());

    density = saved;
    const int started = expectRefusedOnLoad(preview, autoPreview);
    if (!autoPreview) {
      density = 2.0 * saved;
      tab->showImage(preview);
      ASSERT_TRUE(idle());
      EXPECT_TRUE(tab->viewer()->image()) << "the preview of the set-up it was made from";
      EXPECT_EQ(tab->renderersStarted(), started);
    }
  }
}

// The preview's record forged to name /dev/zero: a link at the image's name
// of the device's size and time, which only a digest could tell from the
// preview. The record is read off the window's thread and never reads the
// device: the link is no preview of the set-up.
TEST_F(StoredPreviewTest, APreviewRecordNamingADeviceHoldsNothing) {
  const kvr::test::Watchdog watchdog("the projection tab over a preview record naming /dev/zero");
  const std::string preview = inProject("preview_proj_0000");
  for (const bool autoPreview : {false, true}) {
    SCOPED_TRACE(autoPreview ? "auto refresh" : "no auto refresh");
    tab->makePreview();
    ASSERT_TRUE(idle());
    runs::test::forgeListedFile(preview + ".tif.key", preview + ".tif", [](const std::string& at) {
      boost::filesystem::create_symlink("/dev/zero", at);
    });
    expectRefusedOnLoad(preview, autoPreview);
    EXPECT_EQ(boost::filesystem::is_symlink(preview + ".tif"), !autoPreview) << "the preview replaces the link";
  }
}

// Results deleted under the viewer (a removal after an edit, the clean-up
// before a run, another program): the view of the deleted image clears and
// says why; an image still on disk stays.
TEST_F(ProjectionTabTest, AViewWhoseFileIsDeletedClearsAndSaysWhy) {
  const std::string stem = inProject("preview_proj_0000");
  tab->makePreview();
  ASSERT_TRUE(idle());
  ASSERT_TRUE(tab->viewer()->image());
  HistogramWidget* histogram = tab->findChild<HistogramWidget*>("histogramWidget");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !histogram->histogram().first.empty(); }, kvr::test::kPatientMs));
  QSignalSpy done(&runState, &RunState::removalsDone);
  runState.remove(ResultKind::Projections, world.projectionsDirectory);  // not the preview's folder
  ASSERT_TRUE(done.wait(kvr::test::kPatientMs));
  EXPECT_TRUE(tab->viewer()->image()) << "its file is still there";

  boost::filesystem::remove(stem + ".tif");
  runState.remove(ResultKind::Temporary, world.temporaryDirectory());
  ASSERT_TRUE(done.wait(kvr::test::kPatientMs));
  EXPECT_FALSE(tab->viewer()->image());
  EXPECT_EQ(tab->viewer()->message(), QString::fromStdString("The image shown has been deleted:\n" + stem + ".tif"));
  EXPECT_TRUE(histogram->histogram().first.empty());
}

// Brackets the texts of the image's unit (the World's, in QObject) and of the
// figures under it, so that a text left in the earlier language shows.
class UnitBrackets : public QTranslator {
public:
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char*, int) const override {
    const QByteArray where = context;
    return where == "QObject" || where == "ProjectionStatusBarWidget" ? QString("[%1]").arg(source) : QString();
  }
};

// A language chosen while an image is on show: the colour scale's unit and
// the figures' units follow it, the figures keep their values.
TEST_F(ProjectionTabTest, TheUnitsOnShowFollowTheLanguage) {
  const Spectrum spectrum = runs::setupSpectrum(world);
  tab->onDataLoaded(1, spectrum, runs::setupNoise(world, spectrum));
  tab->makePreview();
  ASSERT_TRUE(idle());
  ASSERT_TRUE(QTest::qWaitFor([&] { return tab->viewer()->image() != nullptr; }, kvr::test::kPatientMs));
  const QString label = tab->viewer()->colorScale->axis()->label();
  auto* mean = tab->findChild<QLineEdit*>("radioMeanLineEdit");
  const QString figure = mean->text().section(' ', 0, 0);
  ASSERT_FALSE(label.isEmpty());
  ASSERT_FALSE(figure.isEmpty());
  UnitBrackets language;
  QCoreApplication::installTranslator(&language);
  QCoreApplication::processEvents();
  QCoreApplication::removeTranslator(&language);
  EXPECT_EQ(tab->viewer()->colorScale->axis()->label(), "[" + label + "]");
  EXPECT_EQ(mean->text(), figure + "[ counts]");
  QCoreApplication::processEvents();
}

// Typing a Min beyond the Max collapses the window onto the Max: the image
// takes that window, a threshold, as the fields show it.
TEST_F(ProjectionTabTest, TheImageTakesTheContrastTheFieldsShow) {
  tab->makePreview();
  ASSERT_TRUE(idle());
  HistogramWidget* histogram = tab->findChild<HistogramWidget*>("histogramWidget");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !histogram->histogram().first.empty(); }, kvr::test::kPatientMs));
  const double low = histogram->lowLine(), high = histogram->highLine();
  ASSERT_LT(low, high);
  const float middle = static_cast<float>((low + high) / 2);
  histogram->setContrastLines(low, middle);
  histogram->lowValueSpinBox()->setValue(low + (high - low) * 0.75);
  const QCPRange shown = tab->viewer()->colorScale->dataRange();
  EXPECT_FLOAT_EQ(shown.lower, middle);
  EXPECT_GT(shown.upper, shown.lower);
  EXPECT_LT(shown.upper - shown.lower, 1e-3 * std::abs(shown.lower) + 1e-20);
  // The lines, and the fields with them, are the window the image takes.
  EXPECT_FLOAT_EQ(histogram->lowLine(), shown.lower);
  EXPECT_FLOAT_EQ(histogram->highLine(), shown.upper);
  EXPECT_EQ(histogram->lowValueSpinBox()->text(), histogram->highValueSpinBox()->text());
}

// A set-up that can no longer be computed: the last preview is no preview of
// it; the viewer says so with the errors the run button lists, and shows a
// preview again once it is mended.
TEST_F(ProjectionTabTest, AnInvalidSetUpShowsItsErrorsInPlaceOfThePreview) {
  world.autoPreview = false;
  tab->makePreview();
  ASSERT_TRUE(idle());
  ASSERT_TRUE(tab->viewer()->image());
  world.sampleComponents.push_back(SampleComponent());
  world.sampleComponents.back().name = "Faulty";
  const auto errors = world.getErrors();
  ASSERT_FALSE(errors.empty());
  tab->panel()->updateButtons();
  EXPECT_FALSE(tab->viewer()->image());
  const QString message = tab->viewer()->message();
  EXPECT_TRUE(message.startsWith("The set-up cannot be computed:\n")) << message.toStdString();
  EXPECT_TRUE(message.contains(QString::fromStdString(errors.begin()->second))) << message.toStdString();

  world.sampleComponents.pop_back();
  tab->panel()->updateButtons();
  ASSERT_TRUE(idle());
  ASSERT_TRUE(QTest::qWaitFor([&] { return bool(tab->viewer()->image()); }, kvr::test::kPatientMs));
}

// A project opened without a preview to show: the viewer says why there is
// none and what to do, never that a file of ours is missing.
TEST_F(ProjectionTabTest, AProjectWithoutItsPreviewSaysWhy) {
  struct Case {
    const char* name;
    std::function<void(World&)> make;
    const char* says;
  };
  const Case cases[] = {
      // As a set-up needing more memory than the machine has: its errors, not the preview's file.
      {"set-up that cannot be computed",
       [](World& w) {
         w.sampleComponents.push_back(SampleComponent());
         w.sampleComponents.back().name = "Faulty";
       },
       "The set-up cannot be computed:\n"},
      {"preview not computed yet", [](World&) {}, "No preview of this set-up yet. Refresh the preview to compute it."},
      {"no Monte Carlo preview yet", [](World& w) { w.renderMode = World::MCS_total; },
       "No Monte Carlo preview of this set-up yet."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kvr::test::TempDir other;
    world = projectiontab::test::sphereProject(other);
    world.autoPreview = false;
    c.make(world);
    tab->loadWorld();
    ASSERT_TRUE(idle());
    QTest::qWait(ProjectionWidget::kImageReadIntervalMs + 50);
    ASSERT_TRUE(idle());
    EXPECT_FALSE(tab->viewer()->image());
    const QString message = tab->viewer()->message();
    EXPECT_TRUE(message.startsWith(c.says)) << message.toStdString();
    EXPECT_FALSE(message.contains("File doesn't exist")) << message.toStdString();
  }
  world = projectiontab::test::sphereProject(project);
}

TEST_F(ProjectionTabTest, MonteCarloModeShowsTheStoredImageWithoutComputing) {
  world.renderMode = World::MCS_total;
  const std::string stem = inProject("preview_MCS_total_0000");
  tab->makePreview();
  ASSERT_TRUE(idle());
  EXPECT_TRUE(tab->viewer()->message().startsWith("No Monte Carlo preview of this set-up yet."))
      << tab->viewer()->message().toStdString();

  // A scatter preview of another set-up is not shown as this one's.
  writeUniformTiff(stem + ".tif", 4, 4, 7.0f);
  QSignalSpy shown(tab.get(), &ProjectionWidget::newProjection);
  tab->makePreview();
  ASSERT_TRUE(idle());
  EXPECT_EQ(shown.count(), 0);
  EXPECT_TRUE(tab->viewer()->message().startsWith("The stored preview was computed for another set-up"));

  runs::recordMonteCarloPreview(world);  // as a scatter preview of this set-up leaves it
  tab->makePreview();
  ASSERT_TRUE(idle());
  ASSERT_EQ(shown.count(), 1);
  EXPECT_EQ(firstVoxel(tab->viewer()->image()), 7.0f);
  EXPECT_EQ(tab->renderersStarted(), 0);
}

TEST_F(ProjectionTabTest, NothingStartsForAFaultySetUpOrAMeshStillLoading) {
  World faulty = world;
  SampleComponent noMaterial;
  noMaterial.name = "Faulty";
  faulty.sampleComponents.push_back(noMaterial);
  World loading = world;
  loading.sampleComponents[0].objectSample.addMesh("still_reading.stl", std::make_shared<Mesh>());
  ASSERT_TRUE(loading.getErrors().empty());

  for (const World* setUp : {&faulty, &loading}) {
    world = *setUp;
    tab->makePreview();
    EXPECT_FALSE(tab->_isActive());
  }
  EXPECT_EQ(tab->renderersStarted(), 0);
  EXPECT_TRUE(dialogs.asked().empty());
}

TEST(ProjectionTab, PreviewWithoutWorldSaysSo) {
  kvr::test::FakeDialogs dialogs;
  dialogs.answerMessageBox(QMessageBox::Ok, "Preview error");
  kvr::log::CaptureSink log;
  ProjectionWidget tab;
  tab.makePreview();
  EXPECT_TRUE(log.contains("Couldn't process simulation, no simulation setup found."));
  EXPECT_EQ(tab.renderersStarted(), 0);
}

TEST_F(ProjectionTabTest, RefreshDuringAPreviewCancelsItAndStartsNone) {
  kvr::log::CaptureSink log;
  tab->makePreview();
  emit tab->panel()->onRefreshPreview();
  ASSERT_TRUE(idle());
  EXPECT_EQ(tab->renderersStarted(), 1);
  EXPECT_TRUE(log.contains("Simulation cancelled."));
  EXPECT_FALSE(exists(inProject("preview_proj_0000.tif")));
}

TEST_F(ProjectionTabTest, RenderModeChangeDuringAPreviewRunsOneNewPreview) {
  kvr::log::CaptureSink log;
  tab->makePreview();
  emit tab->panel()->renderModeChanged(World::attenuation);
  ASSERT_TRUE(QTest::qWaitFor([this] { return tab->renderersStarted() == 2; }, kvr::test::kPatientMs));
  ASSERT_TRUE(idle());
  EXPECT_EQ(world.renderMode, World::attenuation);
  EXPECT_TRUE(log.contains("Simulation already running. Cancel it and will re-run the makePreview when finished."));
  EXPECT_TRUE(exists(inProject("preview_attenuation_0000.tif")));
  EXPECT_EQ(tab->statusBar()->unit, World::getRenderUnit(World::attenuation));
}

TEST_F(ProjectionTabTest, ABurstOfEditsDuringAPreviewGivesOneReRun) {
  tab->makePreview();
  for (int edit = 0; edit < 5; ++edit) {
    world.previewAngle = 10.0f * static_cast<float>(edit);
    tab->makePreview();
  }
  ASSERT_TRUE(QTest::qWaitFor([this] { return tab->renderersStarted() == 2; }, kvr::test::kPatientMs));
  ASSERT_TRUE(idle());
  QTest::qWait(200);
  EXPECT_EQ(tab->renderersStarted(), 2);
  EXPECT_FALSE(tab->_isActive());
  EXPECT_TRUE(exists(inProject("preview_proj_0000.tif")));
}

TEST_F(ProjectionTabTest, FailedPreviewSaysSoInTheViewerTheLogAndABox) {
  world.projectDirectory = inProject("missing/folder");
  dialogs.answerMessageBox(QMessageBox::Ok, "Preview computation error");
  kvr::log::CaptureSink log;
  tab->makePreview();
  ASSERT_TRUE(idle());
  EXPECT_EQ(tab->viewer()->message(), "Error while computing preview image, please check the log file.");
  ASSERT_EQ(dialogs.asked().size(), 1u);
  const QString box = "Error while computing the preview:\n";
  ASSERT_TRUE(dialogs.asked()[0].text.startsWith(box));
  // Said once in the log, where it failed or by the tab.
  const std::string message = dialogs.asked()[0].text.mid(box.size()).toStdString();
  EXPECT_EQ(kvr::test::errorLinesSaying(log, message, "Error while computing the preview : "), 1) << message;
}

// A file of the user's at the preview's name, which no preview's record
// vouches for: the preview fails as any failed preview shows, naming the
// file, and the file keeps every byte.
TEST_F(ProjectionTabTest, AUsersFileAtThePreviewsNameFailsThePreviewAndIsKept) {
  const std::string users = inProject("preview_proj_0000.tif");
  kvr::test::writeFile(users, "the user's own file");
  dialogs.answerMessageBox(QMessageBox::Ok, "Preview computation error");
  tab->makePreview();
  ASSERT_TRUE(idle());
  EXPECT_EQ(tab->viewer()->message(), "Error while computing preview image, please check the log file.");
  ASSERT_EQ(dialogs.asked().size(), 1u);
  EXPECT_TRUE(dialogs.asked()[0].text.contains("preview_proj_0000.tif")) << dialogs.asked()[0].text.toStdString();
  EXPECT_EQ(kvr::test::readFile(users), "the user's own file");
}

TEST_F(ProjectionTabTest, QuickImageRequestsEndOnTheLastWithOneReaderAtATime) {
  const std::vector<std::string> stems = writeImageSeries(project, "image_", 10);
  QSignalSpy shown(tab.get(), &ProjectionWidget::newProjection);
  for (const std::string& stem : stems) tab->showImage(stem);
  ASSERT_TRUE(QTest::qWaitFor([&] { return tab->viewer()->image() && firstVoxel(tab->viewer()->image()) == 9.0f; },
                              kvr::test::kPatientMs));
  ASSERT_TRUE(idle());
  QTest::qWait(150);
  // The first request's read, then only the newest one.
  EXPECT_EQ(tab->imageReadsStarted(), 2);
  EXPECT_EQ(shown.count(), 2);
  EXPECT_EQ(firstVoxel(tab->viewer()->image()), 9.0f);
}

// A hidden tab still reads the run's images (the 3-D view shows them on its
// screen) but leaves its viewer alone until it shows, then plots the newest.
TEST_F(ProjectionTabTest, AHiddenTabPlotsNothingAndTheNewestImageOnceItShows) {
  tab->hide();
  ASSERT_TRUE(idle());
  const std::vector<std::string> stems = writeImageSeries(project, "run_", 4);
  QSignalSpy read(tab.get(), &ProjectionWidget::newProjection);
  QSignalSpy replots(tab->viewer()->plot, &QCustomPlot::afterReplot);
  for (const std::string& stem : stems) {
    const int before = read.count();
    tab->showImage(stem);
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.count() > before; }, kvr::test::kPatientMs)) << stem;
  }
  ASSERT_TRUE(idle());
  EXPECT_EQ(replots.count(), 0);
  EXPECT_FALSE(tab->viewer()->image()) << "the viewer was filled while hidden";

  tab->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return tab->viewer()->image() != nullptr; }, kvr::test::kPatientMs));
  EXPECT_EQ(firstVoxel(tab->viewer()->image()), 3.0f);
  EXPECT_TRUE(QTest::qWaitFor([&] { return replots.count() > 0; }, kvr::test::kPatientMs));
  EXPECT_EQ(tab->imageReadsStarted(), 4) << "showing plots the image read, it does not read it again";
}

// A run bringing images faster than the viewer should plot them: a bounded
// number of reads and replots, the last of the newest image.
TEST_F(ProjectionTabTest, ABurstOfImagesWhileShownGivesFewReplotsEndingOnTheNewest) {
  constexpr int kImages = 40;
  const std::vector<std::string> stems = writeImageSeries(project, "run_", kImages);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
  // The replots of the showing, before the burst's are counted.
  kvr::test::deliverPostedEvents();
  QSignalSpy replots(tab->viewer()->plot, &QCustomPlot::afterReplot);
  QElapsedTimer clock;
  clock.start();
  for (const std::string& stem : stems) {
    tab->showImage(stem);
    QTest::qWait(10);
  }
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return tab->viewer()->image() && firstVoxel(tab->viewer()->image()) == kImages - 1.0f; },
      kvr::test::kPatientMs));
  ASSERT_TRUE(idle());
  QTest::qWait(2 * ProjectionWidget::kImageReadIntervalMs);
  // One read per interval, plus the first; each read brings a few replots
  // (the image, the contrast lines of its histogram), not one per image.
  const int intervals = static_cast<int>(clock.elapsed() / ProjectionWidget::kImageReadIntervalMs) + 2;
  EXPECT_LE(tab->imageReadsStarted(), intervals);
  EXPECT_LT(tab->imageReadsStarted(), kImages / 4);
  EXPECT_LT(replots.count(), kImages / 2);
  EXPECT_EQ(firstVoxel(tab->viewer()->image()), kImages - 1.0f);
}

TEST_F(ProjectionTabTest, UnreadableImageLeavesTheReadersMessage) {
  const std::string stem = inProject("broken");
  std::ofstream(stem + ".tif") << "not an image";
  tab->showImage(stem);
  ASSERT_TRUE(idle());
  EXPECT_FALSE(tab->viewer()->message().isEmpty());
  EXPECT_FALSE(tab->viewer()->image());
}

TEST_F(ProjectionTabTest, SecondSetWorldThrowsAndKeepsTheFirst) {
  World other = world;
  other.projectDirectory = inProject("other");
  EXPECT_THROW(tab->setWorld(&other), std::runtime_error);
  world.renderMode = World::MCS_total;
  tab->makePreview();
  EXPECT_TRUE(tab->viewer()->message().startsWith("No Monte Carlo preview of this set-up yet."))
      << tab->viewer()->message().toStdString();
}

TEST_F(ProjectionTabTest, SaturationHighlightUsesTheDeliveredLevel) {
  world.detector.screen.maxCount = 1000.0;
  world.accumulation = 3;
  tab->setHighlightSaturation(true);
  EXPECT_TRUE(tab->viewer()->highlightSaturation);
  EXPECT_EQ(tab->viewer()->saturationLevel, 3000.0);
  world.averageAccumulation = true;
  tab->setHighlightSaturation(false);
  EXPECT_FALSE(tab->viewer()->highlightSaturation);
  EXPECT_EQ(tab->viewer()->saturationLevel, 1000.0);
}

}  // namespace
