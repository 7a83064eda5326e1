// The lens page: what differs from the sensor page. Flat-panel records left
// out of the list, the flat-panel mode and its rows, the two aperture modes,
// the fields and their notifications, the pixel sizes, and the catalogue
// operations with the lens texts.

#include "interface/worldWidget/LensWidget.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <boost/filesystem/operations.hpp>

#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "interface/widgets/SpinBox.h"
#include "interface/worldWidget/CatalogueTestSupport.h"
#include "world/records/CatalogueFolders.h"
#include "world/World.h"

namespace {

using namespace kvr::test;

const std::string kObjective = "Objective 10x";  // numerical aperture 0.3, x10
const std::string kMacro = "Macro 0.5x F2";      // entered as F 2
const char* const kLenses = catalogue::kLensesFolder;

// The rows a flat panel takes off the page.
const char* const kLensRowWidgets[] = {"typeLabel",        "typeComboBox",    "saveButton",         "removeButton",
                                       "apertureComboBox", "apertureSpinBox", "magnificationLabel", "magnificationSpinBox"};

// Fnumber is left at its default, so the aperture counts as a numerical one. The coupling flag has
// to be written each time, because a default Lens is a flat panel.
Lens lens(const std::string& name, double aperture, bool flatPanel = false) {
  Lens l;
  l.name = name;
  l.numericalAperture = aperture;
  l.magnification = 2;
  l.transmission = 0.6;
  l.directCoupling = flatPanel;
  return l;
}

// The properties pane's custom lens when it starts.
Lens initialCustomLens() {
  // A default Lens has directCoupling set. Without clearing it, unticking the box on a new project
  // would give another flat panel instead of a lens.
  Lens l;
  l.directCoupling = false;
  return l;
}

// Plays the properties pane for the page: it owns the custom lens and the replaced lens and hands
// out their addresses, while the World comes from the base class. Tests set the World first, then
// call build(), then act on the child widgets found by object name and compare World, records and
// notifications.
class LensPage : public CataloguePageTest {
protected:
  Lens custom = initialCustomLens();
  // Empty until the page ticks "Flat panel", and kept when build() makes another page, just as the
  // pane's record outlives a page.
  std::optional<Lens> replaced;
  // Declared after the two records, so it is destroyed before them; the page holds raw pointers to
  // both.
  std::unique_ptr<LensWidget> page;

  // A non-empty name lets the tests tell which lens operations clear the detector's name and which
  // leave it.
  LensPage() { world.detector.name = "Catalogue detector"; }

  // A second call constructs the new page before the old one is destroyed. World, custom and
  // replaced carry over, so whatever the new page shows comes from them and not from widget state.
  LensWidget& build() {
    page = std::make_unique<LensWidget>(&world, &custom, &replaced);
    return *page;
  }
  Lens& worldLens() { return world.detector.lens; }
  static const Lens& catalogued(const std::string& name) { return DataBase<Lens>::getInstance().getElement(name); }
  QComboBox& list() { return field<QComboBox>(*page, "typeComboBox"); }
  QComboBox& apertureModes() { return field<QComboBox>(*page, "apertureComboBox"); }
  QCheckBox& flatPanel() { return field<QCheckBox>(*page, "DirectCouplingCheckBox"); }
  SpinBox& spin(const char* name) { return field<SpinBox>(*page, name); }
  QString text(const char* name) { return field<QLineEdit>(*page, name).text(); }
  QString transmissionLabel() { return field<QLabel>(*page, "transmissionLabel").text(); }
  // Asks isHidden() and not isVisible(): most tests never show the page, and then isVisible()
  // would be false for every child, hidden by the page or not.
  bool shows(const char* name) { return !field<QWidget>(*page, name).isHidden(); }
  QFormLayout& form() { return *page->findChild<QFormLayout*>("lensFormLayout"); }
  // Matches the bare item text, without the "(custom)" or "(user)" mark that entriesAsShown()
  // adds; gives -1 when the list has no such entry.
  int entry(const std::string& name) { return list().findText(QString::fromStdString(name)); }

  // Checks places as well as visibility, since placeLensRows() takes the rows out of the layouts
  // and inserts them again by index. A wrong index would still leave every widget visible.
  void expectLensRows() {
    for (const char* name : kLensRowWidgets) EXPECT_TRUE(shows(name)) << name;
    // In their places: the name row under the flat-panel row, then aperture,
    // magnification and transmission.
    auto& group = *page->findChild<QVBoxLayout*>("lensGroupLayout");
    EXPECT_EQ(group.indexOf(page->findChild<QHBoxLayout*>("nameLayout")), 1);
    // An assertion, because itemAt() returns null for a row that does not exist and the next lines
    // dereference it. It ends this helper alone; the calling test goes on.
    ASSERT_EQ(form().rowCount(), 3);
    EXPECT_EQ(form().itemAt(0, QFormLayout::LabelRole)->widget(), &apertureModes());
    EXPECT_EQ(form().itemAt(0, QFormLayout::FieldRole)->widget(), &spin("apertureSpinBox"));
    EXPECT_EQ(form().itemAt(1, QFormLayout::FieldRole)->widget(), &spin("magnificationSpinBox"));
    EXPECT_EQ(form().itemAt(2, QFormLayout::FieldRole)->widget(), &spin("transmissionSpinBox"));
    EXPECT_EQ(transmissionLabel(), "Optical transmission");
    EXPECT_FALSE(flatPanel().isChecked());
  }

  void expectFlatPanelRows() {
    for (const char* name : kLensRowWidgets) EXPECT_FALSE(shows(name)) << name;
    // A negative index means the group layout no longer holds the name row. That is also the
    // result if findChild() does not reach the detached row and gives null.
    EXPECT_LT(page->findChild<QVBoxLayout*>("lensGroupLayout")->indexOf(page->findChild<QHBoxLayout*>("nameLayout")), 0);
    // Of the three form rows, placeLensRows() takes row 0 twice, aperture and then magnification,
    // which leaves the transmission row.
    EXPECT_EQ(form().rowCount(), 1) << "the hidden rows take no room";
    EXPECT_TRUE(shows("transmissionSpinBox"));
    EXPECT_TRUE(shows("pixelSizeScintillatorLineEdit"));
    EXPECT_TRUE(shows("pixelSizeObjectLineEdit"));
    EXPECT_EQ(transmissionLabel(), "Scintillator/Sensor coupling efficiency");
    EXPECT_TRUE(flatPanel().isChecked());
  }
};

// --- The list, the fields and the flat panel -------------------------------------------------

TEST_F(LensPage, ListsLensesButNoFlatPanels) {
  // The user entries must exist before build(), as the constructor fills the list. One is a lens
  // and one a flat panel, so the filter is tried on user records too.
  addUserEntry(lens("Bench lens", 0.2));
  addUserEntry(lens("Bench panel", 1.0, true));
  worldLens() = catalogued(kObjective);
  build();
  QStringList expected{"<custom> (custom)"};
  for (const std::string& name : DataBase<Lens>::getInstance().getElementNames(false))
    if (!catalogued(name).directCoupling) expected << QString::fromStdString(name);
  expected << "Bench lens (user)";
  EXPECT_EQ(entriesAsShown(list()), expected);
  // Shows that the record is in the catalogue, so its absence from the list below comes from the
  // filter.
  EXPECT_TRUE(DataBase<Lens>::getInstance().hasElement("Direct coupling"));
  EXPECT_EQ(entry("Direct coupling"), -1);
  EXPECT_EQ(entry("Bench panel"), -1);
  EXPECT_EQ(list().toolTip().toStdString(), "Select a lens\nCurrent lens: " + kObjective);
}

TEST_F(LensPage, FieldsShowTheirModeUnitAndRange) {
  worldLens() = catalogued(kObjective);
  build();
  // Equal to std::numeric_limits<double>::min(), the lower bound set by setUpFields(): it shuts
  // out zero and negative values but admits any normal positive number.
  constexpr double kSmallestNormal = 2.2250738585072014e-308;
  constexpr double kHighest = std::numeric_limits<double>::max();
  expectFieldLook(spin("apertureSpinBox"), {2, "", kSmallestNormal, kHighest, 5, true});
  expectFieldLook(spin("magnificationSpinBox"), {2, "", kSmallestNormal, kHighest, 5, true});
  expectFieldLook(spin("transmissionSpinBox"), {2, "%", kSmallestNormal, 100, 4, true});
  EXPECT_EQ(apertureModes().itemText(0), "Numerical aperture");
  EXPECT_EQ(apertureModes().itemText(1), "f-number");
}

// The World starts as a flat panel that this page never ticked, so replaced is empty and
// switchFlatPanel() falls back to the custom record through value_or().
TEST_F(LensPage, ANewProjectShowsTheFlatPanelAndUntickingGivesTheCustomLens) {
  build();
  expectFlatPanelRows();
  EXPECT_EQ(spin("transmissionSpinBox").value(), 40);
  // The sensor's 100 um pitch, scaled to the axis halfway to the source.
  EXPECT_EQ(text("pixelSizeScintillatorLineEdit"), QString("100 ") + QChar(0x00B5) + "m");
  EXPECT_EQ(text("pixelSizeObjectLineEdit"), QString("50 ") + QChar(0x00B5) + "m");
  EXPECT_FALSE(field<QLineEdit>(*page, "pixelSizeObjectLineEdit").isEnabled());

  flatPanel().click();
  EXPECT_TRUE(worldLens() == initialCustomLens());
  expectLensRows();
  EXPECT_EQ(list().currentIndex(), 0);
  EXPECT_EQ(list().currentText(), "<custom>");
  EXPECT_EQ(spin("apertureSpinBox").value(), 0.4);
  EXPECT_EQ(apertureModes().currentIndex(), 0);
  EXPECT_EQ(spin("magnificationSpinBox").value(), 1);
  // One notification for the whole switch, although name, aperture, magnification and transmission
  // are replaced together.
  EXPECT_EQ(bus.emitted(), kRadiographChange);
  EXPECT_EQ(world.detector.name, "Catalogue detector");
}

TEST_F(LensPage, ACatalogueLensComesBackWhenTheFlatPanelIsUntickedAndTheCustomLensStays) {
  // The user's custom lens, made earlier.
  custom.name = "my lens";
  custom.numericalAperture = 0.25;
  custom.magnification = 4;
  const Lens mine = custom;
  // What ticking must produce. Magnification 1, transmission 0.4 and F-number 0 are not written
  // here because a default Lens has to agree with switchFlatPanel() on them.
  Lens panel;
  panel.name = "DC";
  panel.numericalAperture = 1;
  panel.directCoupling = true;
  // Unticked on the same page, and on the page built again after another item.
  for (const bool rebuilt : {false, true}) {
    SCOPED_TRACE(rebuilt ? "page built again" : "same page");
    worldLens() = catalogued(kMacro);
    build();
    // Drops what the previous round emitted, so the count at the end of the loop covers one tick
    // and one untick.
    bus.clear();
    expectLensRows();
    flatPanel().click();
    EXPECT_TRUE(worldLens() == panel);
    EXPECT_EQ(worldLens().Fnumber, 0) << "no F-number of the lens it replaced";
    EXPECT_TRUE(custom == mine) << "the custom lens is kept";
    expectFlatPanelRows();
    // The new page finds the World holding a flat panel and shows the box ticked without running
    // switchFlatPanel(); the lens to return to is known from replaced alone.
    if (rebuilt) build();
    flatPanel().click();
    EXPECT_TRUE(worldLens() == catalogued(kMacro));
    EXPECT_EQ(worldLens().Fnumber, 2);
    expectLensRows();
    EXPECT_EQ(list().currentText().toStdString(), kMacro);
    EXPECT_EQ(apertureModes().currentIndex(), 1);
    EXPECT_EQ(spin("apertureSpinBox").value(), 2);
    EXPECT_EQ(bus.emitted(), kRadiographChange + kRadiographChange);
    EXPECT_TRUE(custom == mine);
  }
  // The custom entry still gives the user's lens.
  list().setCurrentIndex(0);
  // The round trips went through replaced and never wrote to custom, so entry 0 still leads to the
  // user's own lens.
  EXPECT_TRUE(worldLens() == mine);
}

// editRecord() treats a flat panel differently from a lens: the value reaches the World, but the
// name gets no asterisk and the custom record is not overwritten.
TEST_F(LensPage, AFlatPanelTransmissionChangeMakesNothingCustom) {
  custom = lens("Mine", 0.1);
  build();
  typeInto(spin("transmissionSpinBox"), "55");
  EXPECT_DOUBLE_EQ(worldLens().transmission, 0.55);
  EXPECT_EQ(worldLens().name, "");
  EXPECT_TRUE(worldLens().directCoupling);
  EXPECT_TRUE(custom == lens("Mine", 0.1));
  EXPECT_EQ(bus.emitted(), kRadiographChange);
  expectFlatPanelRows();
}

// --- Apertures -------------------------------------------------------------------------------------

TEST_F(LensPage, TheApertureModeShowsTheOtherFormOfOneAperture) {
  worldLens() = lens("", 0.25);
  build();
  choose(apertureModes(), 1);
  // The F-number is 1 / (2 × numerical aperture): 1 / (2 × 0.25) = 2. Switching stores it in
  // Fnumber and leaves numericalAperture as it was.
  EXPECT_EQ(spin("apertureSpinBox").value(), 2);
  EXPECT_EQ(worldLens().Fnumber, 2);
  EXPECT_EQ(worldLens().numericalAperture, 0.25);
  choose(apertureModes(), 0);
  EXPECT_EQ(spin("apertureSpinBox").value(), 0.25);
  // Zero marks a lens entered by numerical aperture; apertureMode() and shownAperture() both
  // decide by it.
  EXPECT_EQ(worldLens().Fnumber, 0);
  EXPECT_EQ(worldLens().numericalAperture, 0.25);
  choose(apertureModes(), 1);
  typeInto(spin("apertureSpinBox"), "4");
  // The same relation the other way: 1 / (2 × 4) = 0.125. setFnumber() keeps both forms in step.
  EXPECT_EQ(worldLens().numericalAperture, 0.125);
  EXPECT_EQ(worldLens().Fnumber, 4);
  EXPECT_EQ(bus.emitted(), kRadiographChange) << "the aperture typed; the modes only show it";
  // This lens has no catalogue name, so its edits are written to the custom record as well as to
  // the World.
  EXPECT_TRUE(custom == worldLens());
}

// The same lens shown another way: still the catalogue's, nothing made stale.
TEST_F(LensPage, SwitchingTheApertureModeOfACatalogueLensKeepsItsEntry) {
  worldLens() = catalogued(kObjective);
  // With radiographs on disk, a change that affects the image would bring up the guard's question.
  // That makes the empty dialog list below a real check.
  writeStoredRadiographs();
  build();
  choose(apertureModes(), 1);
  // Compared with getFnumber() and not a literal, as 1 / (2 × 0.3) has no exact decimal form.
  EXPECT_EQ(worldLens().Fnumber, worldLens().getFnumber());
  EXPECT_EQ(worldLens().name, kObjective);
  EXPECT_EQ(list().currentText().toStdString(), kObjective);
  EXPECT_FALSE(field<QPushButton>(*page, "saveButton").isEnabled());
  EXPECT_TRUE(dialogs.asked().empty()) << dialogs.askedTitles().join(", ").toStdString();
  EXPECT_TRUE(bus.emitted().isEmpty());
  EXPECT_TRUE(world.hasProjectionFiles());
}

TEST_F(LensPage, TypingANumericalApertureStoresIt) {
  worldLens() = catalogued(kMacro);
  build();
  // The edit handler reads this list's row to choose between setFnumber() and
  // setNumericalAperture(), so the row has to change before the value is typed.
  choose(apertureModes(), 0);
  typeInto(spin("apertureSpinBox"), "0.45");
  EXPECT_EQ(worldLens().numericalAperture, 0.45);
  EXPECT_EQ(worldLens().Fnumber, 0);
  // Unlike a mode switch, a typed aperture makes the lens differ from its catalogue record, which
  // the asterisk marks.
  EXPECT_EQ(worldLens().name, kMacro + "*");
}

// --- Magnification, transmission and pixel sizes ---------------------------------------------------

TEST_F(LensPage, MagnificationMovesBothPixelSizesAndTransmissionNeither) {
  // The sensor's 6.5 um divided by magnification 10 is 650 nm in the scintillator plane. At the
  // rotation axis it is scaled by d0 / (d0 + d1) = 0.1 / 0.4, giving 162.5 nm. Magnification 20
  // halves both, to 325 and 81.25 nm.
  world.detector.screen.pixelSize_X = 6.5e-6;
  world.d0 = 0.1;
  world.d1 = 0.3;
  worldLens() = catalogued(kObjective);
  build();
  const QString nano = QString(" n") + "m";
  EXPECT_EQ(text("pixelSizeScintillatorLineEdit"), "650" + nano);
  EXPECT_EQ(text("pixelSizeObjectLineEdit"), "162.5" + nano);
  typeInto(spin("magnificationSpinBox"), "20");
  EXPECT_EQ(worldLens().magnification, 20);
  EXPECT_EQ(text("pixelSizeScintillatorLineEdit"), "325" + nano);
  EXPECT_EQ(text("pixelSizeObjectLineEdit"), "81.25" + nano);
  EXPECT_EQ(bus.emitted(), kRadiographChange);
  bus.clear();
  typeInto(spin("transmissionSpinBox"), "70");
  EXPECT_DOUBLE_EQ(worldLens().transmission, 0.7);
  EXPECT_EQ(text("pixelSizeScintillatorLineEdit"), "325" + nano);
  EXPECT_EQ(text("pixelSizeObjectLineEdit"), "81.25" + nano);
  EXPECT_EQ(bus.emitted(), kRadiographChange);
  // Two edits in a row still leave a single asterisk.
  EXPECT_EQ(worldLens().name, kObjective + "*");
}

TEST_F(LensPage, ValuesOutsideTheRangesNeverReachTheLens) {
  worldLens() = catalogued(kObjective);
  build();
  // Zero and -2 lie below the smallest normal double, 120 above the 100 % limit. The transmission
  // field is tried at both ends.
  for (const auto& [name, typed] : {std::pair{"apertureSpinBox", "0"}, std::pair{"magnificationSpinBox", "-2"},
                                    std::pair{"transmissionSpinBox", "120"}, std::pair{"transmissionSpinBox", "0"}})
    typeInto(spin(name), typed);
  EXPECT_TRUE(worldLens() == catalogued(kObjective));
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// --- The guard ----------------------------------------------------------------------------------------

TEST_F(LensPage, ARefusedGuardPutsEveryWidgetBack) {
  worldLens() = catalogued(kMacro);
  writeStoredRadiographs();
  build();
  // One Cancel for each of the four changes below: three typed fields and the flat-panel box.
  // Stored radiographs make each of them ask.
  for (int i = 0; i < 4; ++i) dialogs.answerMessageBox(QMessageBox::Cancel, kProjectionsGuardTitle);
  typeInto(spin("apertureSpinBox"), "3");
  typeInto(spin("magnificationSpinBox"), "3");
  typeInto(spin("transmissionSpinBox"), "30");
  flatPanel().click();
  EXPECT_EQ(spin("apertureSpinBox").value(), 2);
  EXPECT_EQ(spin("magnificationSpinBox").value(), 0.5);
  EXPECT_EQ(spin("transmissionSpinBox").value(), 90);
  EXPECT_EQ(apertureModes().currentIndex(), 1);
  // The click has already ticked the box when the guard refuses, so updateUI() must untick it,
  // silently, or switchFlatPanel() would run again.
  EXPECT_FALSE(flatPanel().isChecked());
  expectLensRows();
  EXPECT_TRUE(worldLens() == catalogued(kMacro));
  EXPECT_EQ(worldLens().Fnumber, 2);
  EXPECT_EQ(list().currentText().toStdString(), kMacro);
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// --- Catalogue operations with the lens texts ------------------------------------------------------------

TEST_F(LensPage, SaveAsAsksForALensName) {
  worldLens() = lens("", 0.2);
  build();
  // Each rejected name leads back to the name question: first a name in use, then one with a
  // slash, then one that is accepted. The answers are queued in the order the dialogs appear.
  dialogs.answerText(QString(kObjective.c_str()), kChooseName)
      .answerMessageBox(QMessageBox::Ok, "Name used")
      .answerText(QString("a/b"), kChooseName)
      .answerMessageBox(QMessageBox::Ok, "Invalid name")
      .answerText(QString("Bench lens"), kChooseName);
  field<QPushButton>(*page, "saveButton").click();
  EXPECT_EQ(dialogs.asked()[0].textInput.label, "Lens name:");
  EXPECT_EQ(dialogs.asked()[1].text.toStdString(),
            "The name " + kObjective + " is already used. Please choose something else.");
  EXPECT_EQ(worldLens().name, "Bench lens");
  EXPECT_TRUE(catalogued("Bench lens") == worldLens());
  EXPECT_EQ(entriesAsShown(list()).last(), "Bench lens (user)");
  EXPECT_EQ(list().currentIndex(), list().count() - 1);
  EXPECT_EQ(userFiles(kLenses), QStringList{"Bench lens.json"});
  EXPECT_TRUE(field<QPushButton>(*page, "removeButton").isEnabled());
  EXPECT_TRUE(bus.emitted().isEmpty()) << "a name";
}

TEST_F(LensPage, AFailedSaveNamesTheLens) {
  worldLens() = lens("", 0.2);
  build();
  const std::string unsavable = unsavableName(catalogue::kLensesFolder, "Bench lens");
  dialogs.answerText(QString::fromStdString(unsavable), kChooseName).answerMessageBox(QMessageBox::Ok, "Saving failed");
  field<QPushButton>(*page, "saveButton").click();
  EXPECT_EQ(dialogs.asked().back().text.toStdString(), "Failed to save the new lens: " + unsavable + kUnsavable);
  // After a failed save the lens stays unnamed, so the custom entry remains chosen.
  EXPECT_EQ(list().currentIndex(), 0);
}

TEST_F(LensPage, DeleteLandsOnTheNeighbourAndClearsTheDetectorName) {
  addUserEntry(lens("Bench lens", 0.2));
  worldLens() = catalogued("Bench lens");
  build();
  dialogs.answerMessageBox(QMessageBox::Yes, "Warning");
  field<QPushButton>(*page, "removeButton").click();
  EXPECT_EQ(dialogs.asked()[0].text, "Do you really want to delete the lens: Bench lens");
  EXPECT_FALSE(DataBase<Lens>::getInstance().hasElement("Bench lens"));
  EXPECT_EQ(userFiles(kLenses), QStringList());
  // The deleted lens was the last entry, so its neighbour is the entry that is last now.
  const QString previous = list().itemText(list().count() - 1);
  EXPECT_EQ(list().currentText(), previous);
  EXPECT_TRUE(worldLens() == catalogued(previous.toStdString()));
  // Deleting a lens in use clears the detector's name, while choosing another lens from the list
  // keeps it.
  EXPECT_EQ(world.detector.name, "");
  EXPECT_EQ(bus.emitted(), kRadiographChange);
}

TEST_F(LensPage, AFailedRemovalAndALostEntryNameTheLens) {
  addUserEntry(lens("Bench lens", 0.2));
  addUserEntry(lens("Spare lens", 0.1));
  worldLens() = catalogued("Bench lens");
  build();
  // With its file gone, the entry cannot be removed. The first "Warning" answered below is the
  // question, the second the report of the failure.
  boost::filesystem::remove(userFolder(kLenses) / "Bench lens.json");
  dialogs.answerMessageBox(QMessageBox::Yes, "Warning").answerMessageBox(QMessageBox::Ok, "Warning");
  field<QPushButton>(*page, "removeButton").click();
  EXPECT_EQ(dialogs.asked().back().text, "Couldn't remove lens: Bench lens");
  // Taken from the catalogue behind the page's back: the list still offers the entry, so choosing
  // it runs into the missing record.
  ASSERT_TRUE(DataBase<Lens>::getInstance().removeElement("Spare lens"));
  dialogs.answerMessageBox(QMessageBox::Ok, "Error");
  choose(list(), entry("Spare lens"));
  EXPECT_EQ(dialogs.asked().back().text, "Cannot find the lens named Spare lens in the database.");
  // The failed choice puts the list back on the World's lens, which the failed removal left in the
  // catalogue.
  EXPECT_EQ(list().currentText(), "Bench lens");
  EXPECT_TRUE(worldLens() == catalogued("Bench lens"));
  EXPECT_TRUE(bus.emitted().isEmpty());
}

TEST_F(LensPage, ChoosingALensKeepsTheDetectorName) {
  build();
  // The page starts as a flat panel, whose list is hidden. Unticking brings the list back, and its
  // notification is cleared before the choice under test.
  flatPanel().click();
  bus.clear();
  choose(list(), entry(kObjective));
  EXPECT_TRUE(worldLens() == catalogued(kObjective));
  EXPECT_EQ(world.detector.name, "Catalogue detector");
  EXPECT_EQ(bus.emitted(), kRadiographChange);
}

// --- Undo and redo ----------------------------------------------------------------------------------------

TEST_F(LensPage, UpdateUIFollowsTheWorldBetweenLensAndFlatPanel) {
  build();
  // Written straight into the World, the way a restored state arrives, so the page learns of it
  // through updateUI() alone.
  worldLens() = catalogued(kObjective);
  page->updateUI(world);
  expectLensRows();
  EXPECT_EQ(list().currentText().toStdString(), kObjective);
  EXPECT_EQ(spin("magnificationSpinBox").value(), 10);
  worldLens() = lens("Objective 10x*", 0.35);
  page->updateUI(world);
  EXPECT_EQ(list().currentIndex(), 0);
  // A name the catalogue does not know is shown in entry 0, in place of "<custom>". With no
  // catalogue entry chosen, there is nothing to remove.
  EXPECT_EQ(list().currentText(), "Objective 10x*");
  EXPECT_FALSE(field<QPushButton>(*page, "removeButton").isEnabled());
  worldLens() = Lens();
  page->updateUI(world);
  expectFlatPanelRows();
  worldLens() = catalogued(kMacro);
  page->updateUI(world);
  expectLensRows();
  EXPECT_EQ(list().currentText().toStdString(), kMacro);
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// --- Language and log ----------------------------------------------------------------------------------------

TEST_F(LensPage, ALanguageChangeTranslatesTheFormAndKeepsTheTransmissionLabel) {
  build();
  page->show();
  BracketTranslator translator("LensForm");
  const QGroupBox& group = field<QGroupBox>(*page, "lensGroupBox");
  QCoreApplication::installTranslator(&translator);
  // The language change reaches the widgets as an event, so the test waits with the event loop
  // running until the title follows.
  EXPECT_TRUE(QTest::qWaitFor([&] { return group.title() == "[Lens]"; })) << group.title().toStdString();
  EXPECT_EQ(flatPanel().text(), "[Flat panel]");
  // retranslateUi() overwrites this label with the form's placeholder, and changeEvent() must set
  // it again. The text has no brackets because it is translated under LensWidget, not LensForm.
  EXPECT_EQ(transmissionLabel(), "Scintillator/Sensor coupling efficiency");
  QCoreApplication::removeTranslator(&translator);
  EXPECT_TRUE(QTest::qWaitFor([&] { return group.title() == "Lens"; }));
}

TEST_F(LensPage, LogsItsCreationAndDestruction) {
  // The page is created by the helper, not by build(); the two records are the constructor's
  // arguments after the World.
  expectPageLog<LensWidget>(world, "Lens widget", &custom, &replaced);
}

}  // namespace
