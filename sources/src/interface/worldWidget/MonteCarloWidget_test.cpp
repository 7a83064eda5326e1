// The scatter simulation settings page: each control against the World field
// it edits and the notification it sends, the guard of the two controls that
// make stored radiographs stale, the automatic blur and scaling, and the
// three buttons' requests on the bus.

#include "interface/worldWidget/MonteCarloWidget.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <boost/filesystem/operations.hpp>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "common/image/MadeFrom.h"
#include "common/testsupport/TempDir.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/widgets/SpinBox.h"
#include "interface/worldWidget/EditorTestSupport.h"
#include "world/elements/PeriodicTable.h"

namespace {

using kvr::test::field;
using kvr::test::typeInto;

// What the bus reports after one change to a setting that the scatter images depend on: a single
// entry, so a doubled notification fails the comparison too.
const QStringList kMcs{"scatter"};

// Tests prepare the World first and then call build(), because the page reads the World when it is
// constructed. The page is never shown on screen, which is why the tests ask for visibility
// relative to the page.
class MonteCarloPage : public kvr::test::EditorPageTest {
protected:
  std::unique_ptr<MonteCarloWidget> page;

  // Replaces the page of an earlier call and forgets what the bus heard so far, so that later
  // checks see only the test's own edits. References to widgets of the former page are invalid
  // afterwards.
  MonteCarloWidget& build() {
    page = std::make_unique<MonteCarloWidget>(&world);
    bus.clear();
    return *page;
  }
  // Looks the widget up by object name in the current page, so build() must have run.
  SpinBox& spin(const char* name) { return field<SpinBox>(*page, name); }
  QCheckBox& box(const char* name) { return field<QCheckBox>(*page, name); }
};

TEST_F(MonteCarloPage, FieldsWriteTheirWorldValueAndTellTheBus) {
  struct Case {
    const char* field;
    QString typed;
    std::function<double(const World&)> stored;
    double expected;
    // Cases that leave this out expect the scatter notification; the drawn photons override it
    // with an empty list.
    QStringList told = kMcs;
  };
  // With "Auto" on, the blur and scaling fields would be disabled and show computed values, so
  // both modes are switched off before the page is built.
  world.autoScaling = false;
  const Case cases[] = {
      {"NparticlesSpinBox", "25000000", [](const World& w) { return double(w.Nparticles); }, 25000000.0},
      // The photons drawn in the 3-D view make no scatter image.
      {"NpreviewParticlesSpinBox", "250", [](const World& w) { return double(w.NdrawnPhotons); }, 250.0, {}},
      {"seedSpinBox", "123456", [](const World& w) { return double(w.seed); }, 123456.0},
      {"scatterBlurSpinBox", "5 mm", [](const World& w) { return w.scatterBlur; }, 0.005},
      {"scatterScalingSpinBox", "2.5", [](const World& w) { return w.scaling; }, 2.5},
      {"maxScattersSpinBox", "12", [](const World& w) { return double(w.maxScatter); }, 12.0},
      {"maxScattersSpinBox", "-1", [](const World& w) { return double(w.maxScatter); }, -1.0},
  };
  world.autoScatterBlur = false;
  build();
  for (const Case& c : cases) {
    // Cleared for each case, so the list compared below belongs to this edit alone.
    bus.clear();
    typeInto(spin(c.field), c.typed);
    // The tolerance is relative: 25000000 may differ by 0.025 and 0.005 by 5e-12. The absolute
    // value keeps it positive for the expected -1.
    EXPECT_NEAR(c.stored(world), c.expected, std::abs(c.expected) * 1e-9) << c.field << " " << c.typed.toStdString();
    EXPECT_EQ(bus.emitted(), c.told) << c.field;
  }
  // 64-bit photon counts.
  bus.clear();
  // 5e11 lies under the field's limit of 1e12 but far over 2^32, so any 32-bit step between field
  // and World would change it.
  typeInto(spin("NparticlesSpinBox"), "5e11");
  EXPECT_EQ(world.Nparticles, 500000000000LL);
}

// 4294967295 is the largest unsigned 32-bit number and would turn into -1 as a signed one. Typing
// it checks the way into the World, and updateUI checks the way back to the field.
TEST_F(MonteCarloPage, SeedKeepsAllThirtyTwoBits) {
  build();
  typeInto(spin("seedSpinBox"), "4294967295");
  EXPECT_EQ(world.seed, 4294967295u);
  page->updateUI();
  EXPECT_EQ(spin("seedSpinBox").value(), 4294967295.0);
}

TEST_F(MonteCarloPage, SubsamplingAllowsUpToATenthOfTheProjections) {
  world.n = 300;
  world.angularSubsampling = 10;
  build();
  // 300 / 10 = 30.
  EXPECT_EQ(spin("angularSubsamplingSpinBox").maximum(), 30.0);
  typeInto(spin("angularSubsamplingSpinBox"), "3");
  EXPECT_EQ(world.angularSubsampling, 3);
  EXPECT_EQ(bus.emitted(), kMcs);
  // One above the maximum of 30: the World must keep the 3 typed before.
  typeInto(spin("angularSubsamplingSpinBox"), "31");
  EXPECT_EQ(world.angularSubsampling, 3);

  // Fewer than twenty projections: 1 is the only value the field offers.
  world.n = 9;
  // A stored step above the tenth widens the field, so the 3 left from above would raise the
  // maximum to 3. With 1 stored, 9 / 10 gives 0 in integer division, which is raised to 1.
  world.angularSubsampling = 1;
  build();
  typeInto(spin("angularSubsamplingSpinBox"), "5");
  EXPECT_EQ(world.angularSubsampling, 1);
}

// Each case puts one value into a new World and checks three things: the field shows it unchanged,
// the warning appears only where a text is named, and neither the field nor the bus reports
// anything.
TEST_F(MonteCarloPage, AStoredValueOutsideItsRangeIsShownWithAWarning) {
  struct Case {
    const char* field;
    std::function<void(World&)> store;
    double shown;
    const char* named;  // in the warning; empty when there is none
  };
  // The loop stores a subsampling of 10 before each case, which is where the 10 of the first four
  // comes from. With 36 projections the tenth is 3 and the field is widened to 10; with 300 it is
  // 30 and 10 fits anyway.
  const Case cases[] = {
      // The run takes any step of at least 1: a step above a tenth of the
      // projections is no fault, whatever the count.
      {"angularSubsamplingSpinBox", [](World& w) { w.n = 36; }, 10, ""},
      {"angularSubsamplingSpinBox", [](World& w) { w.n = 9; }, 10, ""},
      {"angularSubsamplingSpinBox", [](World& w) { w.n = 1; }, 10, ""},
      {"angularSubsamplingSpinBox", [](World& w) { w.n = 300; }, 10, ""},
      {"maxScattersSpinBox", [](World& w) { w.maxScatter = 5000; }, 5000, "Max scatters 5000 lies outside -1 to 1000"},
      {"NpreviewParticlesSpinBox", [](World& w) { w.NdrawnPhotons = 0; }, 0, "Number of drawn photons 0 lies outside"},
      {"scatterScalingSpinBox", [](World& w) { w.scaling = 0; }, 0, "Scatter scaling 0 lies outside"},
      // Computed from a beam that brings no photon: no value kept outside, what it means.
      {"scatterScalingSpinBox",
       [](World& w) {
         // With a flux of 0 the automatic factor is 0. Under "Auto" the field's range starts at 0
         // instead of the smallest float, so the 0 counts as inside the range and the page gives
         // the beam as the reason.
         w.autoScaling = true;
         w.cachedFilteredFlux = 0;
       },
       0, "The automatic scatter scaling is 0: the filtered beam brings no photon"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    // A new World for each case, so that no value stored by the case before can add a line to the
    // warning.
    world = World();
    // Off by default here, so the scaling field shows the stored factor and nothing has to be
    // computed; the last case turns it on again.
    world.autoScaling = false;
    world.angularSubsampling = 10;
    c.store(world);
    build();
    // Attached after the page is built, so it counts only complaints raised by the refill that
    // follows.
    QSignalSpy complaints(&spin(c.field), &SpinBox::showErrorTooltip);
    page->updateUI();
    EXPECT_EQ(spin(c.field).value(), c.shown);
    EXPECT_EQ(complaints.count(), 0) << "shown as it is, not clamped";
    const QLabel& warning = field<QLabel>(*page, "rangeWarningLabel");
    // isVisible() would be false for every widget of a page that isn't shown; isVisibleTo() tells
    // whether the label would appear with it.
    EXPECT_EQ(warning.isVisibleTo(page.get()), *c.named != '\0');
    EXPECT_TRUE(warning.text().contains(c.named)) << warning.text().toStdString();
    EXPECT_TRUE(bus.emitted().isEmpty());
  }
}

TEST_F(MonteCarloPage, AutoFieldsShowTheValuesTheRunUsesAndUntickingStartsFromThem) {
  PeriodicTable& table = PeriodicTable::getInstance(false);
  // The table is one instance shared by the whole test process, so it is loaded only if no earlier
  // test has done so.
  if (!table.isLoaded()) table.load(PELORIX_RESOURCES_DIR);
  world.resourcesDirectory = PELORIX_RESOURCES_DIR;
  world.d1 = 0.3;
  world.angularSubsampling = 1;  // within the fixture's two projections
  // What a project file holds while "Auto" is on.
  world.autoScatterBlur = true;
  // The stored 0 here and the stored 1 of the scaling differ from the computed values on purpose:
  // a page showing what is stored instead of what the run uses would fail below.
  world.scatterBlur = 0;
  world.autoScaling = true;
  world.scaling = 1;
  const double blur = world.getScatterBlur();
  const double scaling = world.getMonteCarloScaling(-1);
  ASSERT_NEAR(blur, 0.3 * 1.533 / 2.355 * 0.5, 1e-12);
  // Makes sure the computed factor can be told from the stored 1; otherwise the later checks would
  // prove nothing.
  ASSERT_NE(scaling, 1.0);
  build();
  EXPECT_FALSE(spin("scatterBlurSpinBox").isEnabled());
  EXPECT_NEAR(spin("scatterBlurSpinBox").value(), blur, 1e-6);
  EXPECT_FALSE(spin("scatterScalingSpinBox").isEnabled());
  // The field shows a shortened number, so one percent is allowed here, while the World's own
  // values are compared far more tightly.
  EXPECT_NEAR(spin("scatterScalingSpinBox").value(), scaling, std::abs(scaling) * 1e-2);
  EXPECT_FALSE(field<QLabel>(*page, "rangeWarningLabel").isVisibleTo(page.get()))
      << field<QLabel>(*page, "rangeWarningLabel").text().toStdString();

  // The automatic scaling follows the photon count.
  typeInto(spin("NparticlesSpinBox"), "2e6");
  EXPECT_NEAR(spin("scatterScalingSpinBox").value(), world.getMonteCarloScaling(-1), scaling * 1e-2);
  // The new photon count halves the factor, and the field must follow without a separate refresh,
  // since each edit ends by refilling the page.
  EXPECT_NEAR(world.getMonteCarloScaling(-1), scaling / 2, scaling * 1e-9);

  // Unticking stores the computed value before it turns the mode off, so the stored 0 becomes
  // about 0.0976 and the stored 1 becomes the halved factor.
  box("autoScatterBlurCheckBox").click();
  box("autoScatterScalingCheckBox").click();
  EXPECT_FALSE(world.autoScatterBlur);
  EXPECT_FALSE(world.autoScaling);
  EXPECT_NEAR(world.scatterBlur, blur, 1e-12);
  EXPECT_NEAR(world.scaling, scaling / 2, scaling * 1e-9);
  EXPECT_NEAR(world.getMonteCarloScaling(-1), scaling / 2, scaling * 1e-9) << "the run keeps its factor";
  EXPECT_TRUE(spin("scatterBlurSpinBox").isEnabled());
  EXPECT_NEAR(spin("scatterBlurSpinBox").value(), blur, 1e-6);
  EXPECT_NEAR(spin("scatterScalingSpinBox").value(), scaling / 2, scaling * 1e-2);
}

// A scatter setting makes stale only the merged series (and what was
// reconstructed from it): with one stored, every setting the run computes
// with asks first; a refusal leaves the field and the World as they were.
TEST_F(MonteCarloPage, ScatterSettingsAskAboutTheMergedSeries) {
  // The edits look their widgets up by name when they run, so they act on whichever page build()
  // made last. changed reads the World alone and must be false before the edit, or the refusal
  // check would have no meaning.
  struct Case {
    const char* name;
    std::function<void()> edit;
    std::function<bool(const World&)> changed;
  };
  const Case cases[] = {
      {"switch", [this] { box("enableScatterSimulationCheckBox").click(); },
       [](const World& w) { return w.scatterSimulationEnabled; }},
      {"subsampling", [this] { typeInto(spin("angularSubsamplingSpinBox"), "4"); },
       [](const World& w) { return w.angularSubsampling == 4; }},
      {"photons", [this] { typeInto(spin("NparticlesSpinBox"), "2e6"); },
       [](const World& w) { return w.Nparticles == 2000000; }},
      {"seed", [this] { typeInto(spin("seedSpinBox"), "7"); },
       [](const World& w) { return w.seed == 7; }},
      {"max scatters", [this] { typeInto(spin("maxScattersSpinBox"), "3"); },
       [](const World& w) { return w.maxScatter == 3; }},
      {"automatic blur", [this] { box("autoScatterBlurCheckBox").click(); },
       [](const World& w) { return !w.autoScatterBlur; }},
  };
  // An open project's World whose folders are the fixture's.
  const auto freshWorld = [this] {
    // Assigning a new World also drops the folders, so they are set again each time. With 300
    // projections the subsampling field reaches 30, which leaves room for the 4 that one case
    // types.
    world = World();
    world.projectLoaded = true;
    world.projectDirectory = dir.path().string();
    world.projectionsDirectory = dir.file("projections");
    world.reconstructionDirectory = dir.file("reconstruction");
    world.n = 300;
    world.angularSubsampling = 10;
    world.width = world.height = 8;
    world.Nrefs = world.Ndarks = 1;
  };
  // Each case runs three times: with radiographs only, where no question may come; with a merged
  // series and the question refused; and with the same question accepted.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshWorld();
    boost::filesystem::create_directories(world.projectionsDirectory);
    // A single radiograph and no merged file: there is nothing a scatter setting could make stale.
    kvr::test::writeFile((boost::filesystem::path(world.projectionsDirectory) / "proj_0000.tif").string(), "x");
    build();
    bus.clear();
    // Only the radiographs without scatter: nothing of theirs is stale.
    c.edit();
    EXPECT_TRUE(c.changed(world));
    EXPECT_EQ(bus.emitted(), kMcs);

    // A whole series of this set-up, merged with its scatter, with the merge's record.
    freshWorld();
    // The second new World has undone the edit made above, so a refused change can be told from an
    // accepted one.
    writeStoredRadiographs();
    const boost::filesystem::path folder(world.projectionsDirectory);
    kvr::test::writeFile((folder / "MCS_scatter_filtered_0000.tif").string(), "x");
    kvr::test::writeFile((folder / "proj_0000x8x1.raw").string(), "x");
    // The record ties the merged file to its two inputs, the scatter image and the radiograph, all
    // three written beforehand.
    kvr::MadeFrom merge;
    merge.input("scatter images", folder / "MCS_scatter_filtered_0000.tif")
        .input("radiographs", folder / "proj_0000.tif");
    kvr::writeRecord(folder / "scatterMerge_8x1.key", merge.output(folder / "proj_0000x8x1.raw"));
    build();
    bus.clear();
    // The answer is arranged before the edit, because the question comes up during the edit and
    // the checks follow directly after it.
    dialogs.answerMessageBox(QMessageBox::Cancel, "Scatter already simulated");
    c.edit();
    EXPECT_FALSE(c.changed(world)) << "refused";
    EXPECT_TRUE(bus.emitted().isEmpty());
    dialogs.answerMessageBox(QMessageBox::Ok, "Scatter already simulated");
    // The same edit works twice only because a refusal refills the page from the World. For the
    // switch, the first click ticks the box and the refusal unticks it, so this click ticks it
    // again; without the refill it would send the opposite value.
    c.edit();
    EXPECT_TRUE(c.changed(world));
    EXPECT_EQ(bus.emitted(), kMcs);
    // Takes the merged series away again, so that the first run of the next case finds only
    // radiographs.
    for (const char* name : {"proj_0000x8x1.raw", "MCS_scatter_filtered_0000.tif", "scatterMerge_8x1.key"})
      boost::filesystem::remove(folder / name);
  }
}

// Ticking replaces the user's 0.001 with the computed blur, and unticking keeps that value instead
// of bringing 0.001 back.
TEST_F(MonteCarloPage, AutoBlurFollowsTheDetectorDistanceAndStaysWhenUnticked) {
  world.d1 = 0.3;
  world.autoScatterBlur = false;
  world.scatterBlur = 0.001;
  build();
  EXPECT_TRUE(spin("scatterBlurSpinBox").isEnabled());
  box("autoScatterBlurCheckBox").click();
  // The automatic FWHM: d1 x 1.533 / 2.355 x 0.5.
  const double expected = 0.3 * 1.533 / 2.355 * 0.5;
  // The rounded number guards the formula itself: 0.3 x 1.533 / 2.355 x 0.5 = 0.09764, which is
  // within 0.00005 of 0.0976.
  EXPECT_NEAR(world.scatterBlur, 0.0976, 5e-5);
  EXPECT_NEAR(world.scatterBlur, expected, 1e-12);
  EXPECT_TRUE(world.autoScatterBlur);
  EXPECT_FALSE(spin("scatterBlurSpinBox").isEnabled());
  EXPECT_EQ(bus.emitted(), kMcs);

  // The second click on the same box turns the mode off.
  box("autoScatterBlurCheckBox").click();
  EXPECT_FALSE(world.autoScatterBlur);
  EXPECT_NEAR(world.scatterBlur, expected, 1e-12);
  EXPECT_TRUE(spin("scatterBlurSpinBox").isEnabled());
  // The field shows the value to its precision.
  EXPECT_NEAR(spin("scatterBlurSpinBox").value(), expected, 1e-6);
}

TEST_F(MonteCarloPage, AutoScalingTakesTheComputedFactor) {
  // The factor comes from the spectrum of the set-up's tube.
  PeriodicTable& table = PeriodicTable::getInstance(false);
  if (!table.isLoaded()) table.load(PELORIX_RESOURCES_DIR);
  world.resourcesDirectory = PELORIX_RESOURCES_DIR;
  world.autoScaling = false;
  // A starting factor that the computed one must differ from. If the computation failed, the page
  // would keep this 1.0 and the check below would show it.
  world.scaling = 1.0;
  build();
  box("autoScatterScalingCheckBox").click();
  EXPECT_TRUE(world.autoScaling);
  // Compares two values of the World, not the field's shortened one, so they must agree to the
  // last few bits.
  EXPECT_DOUBLE_EQ(world.scaling, world.getMonteCarloScaling(-1));
  EXPECT_NE(world.scaling, 1.0);
  EXPECT_FALSE(spin("scatterScalingSpinBox").isEnabled());
}

// The World is changed directly, behind the page's back, so the controls can get the new values
// only through updateUI.
TEST_F(MonteCarloPage, UpdateUiShowsTheWorldWithoutSendingAnything) {
  build();
  world.scatterSimulationEnabled = true;
  world.Nparticles = 4000;
  world.maxScatter = 7;
  world.autoScatterBlur = true;
  world.savePhaseSpace = true;
  page->updateUI();
  EXPECT_TRUE(box("enableScatterSimulationCheckBox").isChecked());
  EXPECT_EQ(spin("NparticlesSpinBox").value(), 4000.0);
  EXPECT_EQ(spin("maxScattersSpinBox").value(), 7.0);
  EXPECT_FALSE(spin("scatterBlurSpinBox").isEnabled());
  // The box stays hidden but still follows the World, so both are checked.
  EXPECT_TRUE(box("savePhaseSpaceCheckBox").isHidden());
  EXPECT_TRUE(box("savePhaseSpaceCheckBox").isChecked());
  EXPECT_TRUE(bus.emitted().isEmpty());
}

TEST_F(MonteCarloPage, ButtonsAskTheBusForRunsAndClearing) {
  build();
  std::vector<std::pair<bool, bool>> runs;
  // Serves as the connection's context. The bus object outlives this test, and the connection must
  // end before runs, which the lambda refers to, is gone; being declared later, the listener is
  // destroyed first.
  QObject listener;
  QObject::connect(WorldAccessor::instance(), &WorldAccessor::onRunMonteCarlo, &listener,
                   [&](bool draw, bool full) { runs.emplace_back(draw, full); });
  field<QPushButton>(*page, "runPreviewButton").click();
  // The order matters: the old tracks are cleared before the new run is requested, otherwise the
  // clearing could take away the new ones.
  EXPECT_EQ(bus.emitted(), (QStringList{"onClearMonteCarloPreview", "onRunMonteCarlo"}));
  bus.clear();
  field<QPushButton>(*page, "runSimulationButton").click();
  EXPECT_EQ(bus.emitted(), QStringList{"onRunMonteCarlo"});
  bus.clear();
  field<QPushButton>(*page, "clearPhotonsButton").click();
  EXPECT_EQ(bus.emitted(), QStringList{"onClearMonteCarloPreview"});
  // The first flag separates the two requests: true for the run that draws tracks, false for the
  // scatter run. Clearing adds no run.
  EXPECT_EQ(runs, (std::vector<std::pair<bool, bool>>{{true, false}, {false, false}}));
}

TEST_F(MonteCarloPage, LanguageChangeRetranslatesTheForm) {
  build();
  kvr::test::BracketTranslator translator("MonteCarloForm");
  QCoreApplication::installTranslator(&translator);
  // Delivers the language change to the page, whose changeEvent then sets the form's texts again.
  QCoreApplication::processEvents();
  EXPECT_EQ(box("enableScatterSimulationCheckBox").text(), "[Enable scatter simulation]");
  // Taken out again so that the tests after this one see the plain texts.
  QCoreApplication::removeTranslator(&translator);
}

}  // namespace
