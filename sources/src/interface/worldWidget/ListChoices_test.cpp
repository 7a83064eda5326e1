// Every list of the editor pages over stored radiographs, on the project
// document's World: the entry already shown, chosen again, or an entry equal
// to it under another name asks nothing and deletes nothing; another entry
// asks, and its Ok deletes the radiographs. Over a recorded series computed
// from another set-up (the saved file rendered by the console program while
// the pages were edited) another entry asks nothing and keeps it, and the
// entry it was computed with makes it match again.

#include <QComboBox>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "interface/testing/EventWait.h"
#include "interface/document/StateDifference.h"
#include "interface/document/ProjectDocument.h"
#include "interface/worldWidget/CameraWidget.h"
#include "interface/worldWidget/CatalogueTestSupport.h"
#include "interface/worldWidget/ComponentTestSupport_test.h"
#include "interface/worldWidget/DetectorWidget.h"
#include "interface/worldWidget/LensWidget.h"
#include "interface/worldWidget/PSFWidget.h"
#include "interface/worldWidget/ScintillatorWidget.h"
#include "interface/worldWidget/SourceKinds.h"
#include "interface/worldWidget/SourceTestSupport.h"
#include "runs/SeriesTestSupport_test.h"
#include "world/elements/PeriodicTable.h"
#include "world/records/DataBase.h"

namespace {

using kvr::test::field;

// What choosing the entry does to the project.
enum class Outcome {
  Nothing,  // asks nothing, marks nothing, the World as it was
  Naming,   // asks nothing, deletes nothing; the project is marked (a name or a look is saved)
  ViewOnly,  // asks nothing, deletes nothing, marks nothing: a look the project file does not hold
  Change,   // asks; Ok deletes the radiographs
  Kept,     // a series of another set-up: asks nothing, deletes nothing, the series still of another
  Back,     // a series of another set-up: asks nothing, deletes nothing, the series matches again
};

class ListChoice;

struct ListCase {
  const char* name;
  // The World (and the catalogues) before the page is built.
  std::function<void(ListChoice&)> arrange;
  std::function<std::unique_ptr<QWidget>(ListChoice&, World*)> page;
  const char* list;
  // The entry chosen.
  std::function<int(const QComboBox&)> entry;
  Outcome outcome;
  // The set-up of the series recorded in the projections folder; none: the
  // set-up shown.
  std::function<World(World)> series = nullptr;
};

void PrintTo(const ListCase& c, std::ostream* out) { *out << c.name; }

class ListChoice : public kvr::test::ComponentPageTest, public ::testing::WithParamInterface<ListCase> {
public:
  // The arrangements of the table write it.
  using kvr::test::ComponentPageTest::world;

  ListChoice() {
    kvr::test::loadTestCatalogues(users.path());
    world.resourcesDirectory = resources.path();
  }

  template <class T>
  static const T& catalogued(const std::string& name) {
    return DataBase<T>::getInstance().getElement(name);
  }
  // The catalogue entry in the World, and a user entry of the same values
  // under another name in the catalogue.
  template <class T>
  void holdWithTwin(T& record, const std::string& entry, const std::string& twin) {
    record = catalogued<T>(entry);
    T copy = record;
    copy.name = twin;
    ASSERT_TRUE(DataBase<T>::getInstance().addElement(copy)) << twin;
  }

  kvr::test::TempDir users;
  kvr::test::SourceResources resources;
  Screen customScreen;
  Lens customLens;
  std::optional<Lens> replacedLens;
  Scintillator customScintillator;
  std::unique_ptr<QWidget> shown;
};

TEST_P(ListChoice, AsksAndDeletesOnlyWhatTheChoiceMakesStale) {
  const ListCase& c = GetParam();
  if (c.arrange) c.arrange(*this);
  runs::test::fakeRun(c.series ? c.series(world) : world, world.projectionsDirectory, 1.0f, runs::SeriesEnd::Whole);
  World& w = world;
  document.recordState();
  document.setModified(false);
  // The folder as the document lists it, off the window's thread.
  document.projectionFiles().present(w);
  ASSERT_TRUE(QTest::qWaitFor([&] { return document.projectionFiles().listingFor(w) != nullptr; }, kvr::test::kPatientMs));
  shown = c.page(*this, &w);
  QComboBox& list = field<QComboBox>(*shown, c.list);
  const int entry = c.entry(list);
  ASSERT_GE(entry, 0) << "no such entry";
  const World before = w;
  if (c.outcome == Outcome::Change) dialogs.answerMessageBox(QMessageBox::Ok, kvr::test::kProjectionsGuardTitle);

  kvr::test::choose(list, entry);
  ASSERT_TRUE(document.waitForRemovals(5000));

  const bool change = c.outcome == Outcome::Change;
  EXPECT_EQ(dialogs.askedTitles(), change ? QStringList{kvr::test::kProjectionsGuardTitle} : QStringList{});
  EXPECT_EQ(w.hasProjectionFiles(), !change) << "the radiographs";
  EXPECT_EQ(document.isModified(), c.outcome != Outcome::Nothing && c.outcome != Outcome::ViewOnly);
  if (c.outcome == Outcome::Nothing) EXPECT_TRUE(document::differenceBetween(before, w).none());
  if (c.outcome == Outcome::ViewOnly) EXPECT_FALSE(document::differenceBetween(before, w).none()) << "the choice is made";
  if (c.outcome == Outcome::Kept || c.outcome == Outcome::Back)
    EXPECT_EQ(runs::seriesCheck(w.projectionsDirectory, w).otherSetUp, c.outcome == Outcome::Kept);
}

// Entries of a list by what they show, by their data, or the one shown.
std::function<int(const QComboBox&)> shownEntry() {
  return [](const QComboBox& list) { return list.currentIndex(); };
}
std::function<int(const QComboBox&)> entryNamed(const char* text) {
  return [text](const QComboBox& list) { return list.findText(text); };
}
std::function<int(const QComboBox&)> entryOf(const char* data) {
  return [data](const QComboBox& list) { return list.findData(data); };
}
// The other of a list of two.
std::function<int(const QComboBox&)> otherEntry() {
  return [](const QComboBox& list) { return 1 - list.currentIndex(); };
}

// --- The pages ---------------------------------------------------------------------------------

void waterBody(ListChoice& t) {
  SampleComponent component;
  component.name = "Component_0";
  component.objectSample.setMaterial(PeriodicTable::getInstance(true).getCompositeMaterial("Water"));
  t.world.sampleComponents = {component};
}
// The set-up of the series: the one shown, or the one shown with the body of
// another material or density.
World asShown(World w) { return w; }
World ofAir(World w) {
  w.sampleComponents[0].objectSample.setMaterial(PeriodicTable::getInstance(true).getCompositeMaterial("Air"));
  return w;
}
World denser(World w) {
  w.sampleComponents[0].objectSample.density *= 2;
  return w;
}
std::unique_ptr<QWidget> componentPage(ListChoice&, World* w) { return std::make_unique<ComponentWidget>(w, 0); }

void microscope(ListChoice& t) { t.holdWithTwin(t.world.detector, "Microscope 10x LuAG 20um", "Bench microscope"); }
std::unique_ptr<QWidget> detectorPage(ListChoice&, World* w) { return std::make_unique<DetectorWidget>(w); }

void ccd(ListChoice& t) { t.holdWithTwin(t.world.detector.screen, "CCD 6.45um", "Bench CCD"); }
std::unique_ptr<QWidget> cameraPage(ListChoice& t, World* w) {
  return std::make_unique<CameraWidget>(w, &t.customScreen);
}

void objective(ListChoice& t) { t.holdWithTwin(t.world.detector.lens, "Objective 10x", "Bench objective"); }
std::unique_ptr<QWidget> lensPage(ListChoice& t, World* w) {
  return std::make_unique<LensWidget>(w, &t.customLens, &t.replacedLens);
}

void luag(ListChoice& t) { t.holdWithTwin(t.world.detector.scintillator, "LuAG(Ce)", "Bench LuAG"); }
std::unique_ptr<QWidget> scintillatorPage(ListChoice& t, World* w) {
  return std::make_unique<ScintillatorWidget>(w, &t.customScintillator);
}

std::unique_ptr<QWidget> psfPage(ListChoice&, World* w) { return std::make_unique<PSFWidget>(w); }

std::unique_ptr<QWidget> sourcePage(ListChoice&, World* w) { return std::make_unique<SourceWidget>(w); }

INSTANTIATE_TEST_SUITE_P(
    Lists, ListChoice,
    ::testing::Values(
        ListCase{"MaterialShown", waterBody, componentPage, "friendlyNameComboBox", shownEntry(), Outcome::Nothing},
        ListCase{"MaterialOfTheSameWaterUnderAnotherName", waterBody, componentPage, "friendlyNameComboBox",
                 entryNamed("Water, Liquid"), Outcome::Naming},
        ListCase{"AnotherMaterial", waterBody, componentPage, "friendlyNameComboBox", entryNamed("Air"),
                 Outcome::Change},
        // Recorded series: asked about only when they match the set-up shown.
        ListCase{"AnotherMaterialOverItsSeries", waterBody, componentPage, "friendlyNameComboBox",
                 entryNamed("Air"), Outcome::Change, asShown},
        ListCase{"AnotherMaterialOverASeriesOfAnotherSetUp", waterBody, componentPage, "friendlyNameComboBox",
                 entryNamed("Air"), Outcome::Kept, denser},
        ListCase{"TheSeriesMaterialChosenBack", waterBody, componentPage, "friendlyNameComboBox", entryNamed("Air"),
                 Outcome::Back, ofAir},
        ListCase{"DisplayModeShown", waterBody, componentPage, "renderingComboBox", shownEntry(), Outcome::Nothing},
        ListCase{"AnotherDisplayMode", waterBody, componentPage, "renderingComboBox", entryNamed("Wireframe"),
                 Outcome::ViewOnly},
        ListCase{"DetectorShown", microscope, detectorPage, "typeComboBox", shownEntry(), Outcome::Nothing},
        ListCase{"DetectorSavedUnderAnotherName", microscope, detectorPage, "typeComboBox",
                 entryNamed("Bench microscope"), Outcome::Naming},
        ListCase{"AnotherDetector", microscope, detectorPage, "typeComboBox", entryNamed("Default"), Outcome::Change},
        ListCase{"CameraShown", ccd, cameraPage, "typeComboBox", shownEntry(), Outcome::Nothing},
        ListCase{"CameraSavedUnderAnotherName", ccd, cameraPage, "typeComboBox", entryNamed("Bench CCD"),
                 Outcome::Naming},
        ListCase{"AnotherCamera", ccd, cameraPage, "typeComboBox", entryNamed("sCMOS 11um"), Outcome::Change},
        ListCase{"LensShown", objective, lensPage, "typeComboBox", shownEntry(), Outcome::Nothing},
        ListCase{"LensSavedUnderAnotherName", objective, lensPage, "typeComboBox", entryNamed("Bench objective"),
                 Outcome::Naming},
        ListCase{"AnotherLens", objective, lensPage, "typeComboBox", entryNamed("Objective 20x"), Outcome::Change},
        ListCase{"ApertureShownAsAnFnumber", objective, lensPage, "apertureComboBox", otherEntry(), Outcome::Naming},
        ListCase{"ScintillatorShown", luag, scintillatorPage, "typeComboBox", shownEntry(), Outcome::Nothing},
        ListCase{"ScintillatorSavedUnderAnotherName", luag, scintillatorPage, "typeComboBox",
                 entryNamed("Bench LuAG"), Outcome::Naming},
        ListCase{"AnotherScintillator", luag, scintillatorPage, "typeComboBox", entryNamed("CsI(Tl)"),
                 Outcome::Change},
        ListCase{"PsfModelShown", nullptr, psfPage, "modelComboBox", shownEntry(), Outcome::Nothing},
        ListCase{"AnotherPsfModel", nullptr, psfPage, "modelComboBox", entryNamed("Gaussian PSF"), Outcome::Change},
        ListCase{"SourceTypeShown", nullptr, sourcePage, "typeComboBox", shownEntry(), Outcome::Nothing},
        ListCase{"AnotherSourceType", nullptr, sourcePage, "typeComboBox", entryOf(sourcepage::kMonochromaticName),
                 Outcome::Change},
        ListCase{"AnodeShown", nullptr, sourcePage, "anodeCompoundComboBox", shownEntry(), Outcome::Nothing},
        ListCase{"AnotherAnode", nullptr, sourcePage, "anodeCompoundComboBox", entryOf("Molybdenum"),
                 Outcome::Change},
        ListCase{"PowerModeShown", nullptr, sourcePage, "sourcePowerModeComboBox", shownEntry(), Outcome::Nothing},
        ListCase{"TubeHeldAtItsPower", nullptr, sourcePage, "sourcePowerModeComboBox", otherEntry(),
                 Outcome::Naming},
        ListCase{"SamplingShown", nullptr, sourcePage, "spectrumSamplesComboBox", shownEntry(), Outcome::Nothing},
        ListCase{"AnotherSampling", nullptr, sourcePage, "spectrumSamplesComboBox", otherEntry(), Outcome::Change}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
