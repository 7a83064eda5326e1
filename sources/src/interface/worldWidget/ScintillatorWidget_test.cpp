// The scintillator page: the list and its custom entry, the four record
// fields and the thickness with their notifications, the composition's
// colours, and the catalogue operations with the scintillator texts.

#include "interface/worldWidget/ScintillatorWidget.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <string>

#include "interface/widgets/SpinBox.h"
#include "interface/worldWidget/CatalogueTestSupport.h"
#include "interface/worldWidget/MaterialRules.h"
#include "world/elements/PeriodicTable.h"
#include "world/records/CatalogueFolders.h"
#include "world/World.h"

namespace {

using namespace kvr::test;

const std::string kBuiltIn = "CsI(Tl)";  // CsI, 4510 kg/m3, gain 54, index 1.79
const char* const kScintillators = catalogue::kScintillatorsFolder;

// Gain and refractive index are fixed at values other than those of kBuiltIn (54 and 1.79), so a
// mix-up of the two records shows in these fields as well.
Scintillator record(const std::string& name, const std::string& formula, double density) {
  Scintillator s;
  s.name = name;
  s.formula = formula;
  s.density = density;
  s.gain = 20;
  s.refractiveIndex = 1.5;
  return s;
}

// Starts each test with a World holding the built-in CsI(Tl) in a named detector. The page is not
// built yet: a test first arranges the World, the custom record and the user entries, then calls
// build(), because the page fills its list and fields on construction.
class ScintillatorPage : public CataloguePageTest {
protected:
  // The composition field checks formulas against the element tables.
  static void SetUpTestSuite() {
    PeriodicTable& table = PeriodicTable::getInstance(false);
    // The table is a singleton that outlives the suite, so it is loaded only if nothing in this
    // process has done so.
    if (!table.isLoaded()) table.load(PELORIX_RESOURCES_DIR);
  }

  ScintillatorPage() {
    world.detector.name = "Catalogue detector";
    // Copies the entry into the World. The lookup runs in the constructor, so the catalogue has to
    // be loaded by then, not first in SetUp().
    scintillator() = catalogued(kBuiltIn);
  }

  ScintillatorWidget& build() {
    // A second call replaces the page but keeps the World and the custom record. References to
    // widgets of the former page dangle afterwards.
    page = std::make_unique<ScintillatorWidget>(&world, &custom);
    return *page;
  }
  Scintillator& scintillator() { return world.detector.scintillator; }
  static const Scintillator& catalogued(const std::string& name) {
    return DataBase<Scintillator>::getInstance().getElement(name);
  }
  // The accessors below find the form's widgets by object name and dereference page, so they are
  // valid only after build().
  QComboBox& list() { return field<QComboBox>(*page, "typeComboBox"); }
  SpinBox& spin(const char* name) { return field<SpinBox>(*page, name); }
  QLineEdit& composition() { return field<QLineEdit>(*page, "compositionLineEdit"); }
  QPushButton& save() { return field<QPushButton>(*page, "saveButton"); }
  QPushButton& remove() { return field<QPushButton>(*page, "removeButton"); }
  // Gives -1 for a name that is not in the list.
  int entry(const std::string& name) { return list().findText(QString::fromStdString(name)); }

  // The custom entry is always at index 0, and its label is the record's name or "<custom>". It
  // can be saved, but there is nothing in the catalogue to delete.
  void expectCustomState(const QString& label) {
    EXPECT_EQ(list().currentIndex(), 0);
    EXPECT_EQ(list().itemText(0), label);
    EXPECT_TRUE(save().isEnabled());
    EXPECT_FALSE(remove().isEnabled());
  }
  // A catalogue entry is already saved, so Save is off; Delete is on for the user's own entries
  // and off for built-in ones.
  void expectCatalogueState(const std::string& name, bool user) {
    EXPECT_EQ(list().currentText().toStdString(), name);
    EXPECT_FALSE(save().isEnabled());
    EXPECT_EQ(remove().isEnabled(), user);
  }

  // Declared before page, and so destroyed after it: the page keeps a pointer to this record.
  Scintillator custom;
  std::unique_ptr<ScintillatorWidget> page;
};

// --- Construction ---------------------------------------------------------------------------------

TEST_F(ScintillatorPage, ListsCustomThenBuiltInThenUserEntriesWithTooltips) {
  // Added before build(), so that the list contains it from the first fill.
  addUserEntry(record("Bench", "LuAG", 6700));
  build();
  // The "(custom)" and "(user)" marks come from this helper; the items' own texts are "<custom>"
  // and "Bench". Six rows are the custom entry, four built-in entries and one user entry.
  const QStringList shown = entriesAsShown(list());
  ASSERT_EQ(shown.size(), 6);
  EXPECT_EQ(shown[0], "<custom> (custom)");
  EXPECT_EQ(shown.mid(1, 4), QStringList({"CsI(Tl)", "Gd2O2S(Tb)", "LuAG(Ce)", "YAG(Ce)"}));
  EXPECT_EQ(shown[5], "Bench (user)");
  EXPECT_EQ(list().itemData(5, Qt::ToolTipRole).toString(), "Bench");
  expectCatalogueState(kBuiltIn, false);
  EXPECT_EQ(list().toolTip(), "Select a scintillator\nCurrent scintillator: CsI(Tl)");
  EXPECT_EQ(composition().text(), "CsI");
  // 4510 kg/m3 shown in g/cm3; the 200 below is the World's 0.0002 m in micrometres.
  EXPECT_EQ(spin("densitySpinBox").value(), 4.51);
  EXPECT_EQ(spin("gainSpinBox").value(), 54);
  EXPECT_EQ(spin("refractiveIndexSpinBox").value(), 1.79);
  EXPECT_EQ(spin("thicknessSpinBox").value(), 200);
  // Filling the page must not pass for an edit.
  EXPECT_TRUE(bus.emitted().isEmpty());
}

TEST_F(ScintillatorPage, ANameInNoCatalogueOpensOnTheCustomEntryWithThatName) {
  // Set directly in the World, as a loaded project could bring it, with no catalogue entry of that
  // name.
  scintillator() = record("Project scintillator", "CdWO4", 7900);
  build();
  expectCustomState("Project scintillator");
  EXPECT_EQ(composition().text(), "CdWO4");
}

TEST_F(ScintillatorPage, AnEmptyNameAndAnUnnamedCustomRecordReadCustom) {
  // With no name in the World's record or in the custom one, the label falls back to the generic
  // text.
  scintillator() = record("", "CdWO4", 7900);
  build();
  expectCustomState("<custom>");
}

// --- Fields ------------------------------------------------------------------------------------------

TEST_F(ScintillatorPage, AGainEditOfACatalogueEntryBecomesItsStarredCustomOnce) {
  build();
  // The first edit turns the catalogue entry into a custom record: the World's copy gets the new
  // gain and a star after its name, and the custom record becomes equal to it. The catalogue's own
  // entry is not the one edited.
  typeInto(spin("gainSpinBox"), "60");
  EXPECT_EQ(scintillator().gain, 60);
  EXPECT_EQ(scintillator().name, kBuiltIn + "*");
  expectCustomState(QString::fromStdString(kBuiltIn + "*"));
  EXPECT_TRUE(custom == scintillator());
  EXPECT_EQ(custom.name, kBuiltIn + "*");
  typeInto(spin("refractiveIndexSpinBox"), "1.9");
  typeInto(spin("densitySpinBox"), "5");
  EXPECT_EQ(scintillator().name, kBuiltIn + "*") << "one star however many edits";
  // Typed as 5 g/cm3, stored as 5000 kg/m3.
  EXPECT_EQ(scintillator().density, 5000);
  EXPECT_EQ(scintillator().refractiveIndex, 1.9);
  EXPECT_TRUE(custom == scintillator());
  // One notification for each of the three edits.
  EXPECT_EQ(bus.emitted(), kRadiographChange + kRadiographChange + kRadiographChange);
}

// The field shows micrometres and reads as every length field: any prefix,
// a number alone in metres (0.0006 is 600 µm, not 6e-4 µm), to the bit.
TEST_F(ScintillatorPage, ThicknessIsStoredInMetresAndEmptiesTheDetectorName) {
  const std::pair<const char*, double> cases[] = {
      {"150 µm", 0.00015}, {"0.15 mm", 0.00015}, {"0.00015", 0.00015}, {"0.0006", 0.0006}, {"1.5 m", 1.5}};
  for (const auto& [typed, metres] : cases) {
    // Each case starts again from a named detector and another thickness, because an edit that
    // changes nothing would leave the name in place and prove nothing.
    world.detector.name = "Catalogue detector";
    world.detector.thickness = 0.0002;
    build();
    bus.clear();
    typeInto(spin("thicknessSpinBox"), typed);
    // Compared exactly, without a tolerance: the conversion from the typed unit to metres must not
    // add a rounding error.
    EXPECT_EQ(world.detector.thickness, metres) << typed;
    EXPECT_EQ(world.detector.name, "") << typed;
    // The thickness is no part of the record, so the list stays on the catalogue entry, without a
    // star.
    expectCatalogueState(kBuiltIn, false);
    EXPECT_EQ(scintillator().name, kBuiltIn);
    EXPECT_EQ(bus.emitted(), kRadiographChange) << typed;
  }
  // From the last case: 1.5 m is 1,500,000 µm, which the field shows in its short exponent form.
  EXPECT_EQ(spin("thicknessSpinBox").text(), "1.5e+6 µm");
}

TEST_F(ScintillatorPage, ARefusedGuardPutsEachFieldBack) {
  // Stored radiographs are what makes the guard ask before a change; without them the edits below
  // would go through.
  writeStoredRadiographs();
  build();
  // One Cancel for each of the five edits below, queued beforehand because the dialog is answered
  // while the edit is still running.
  for (int i = 0; i < 5; ++i) dialogs.answerMessageBox(QMessageBox::Cancel, kProjectionsGuardTitle);
  typeInto(spin("gainSpinBox"), "60");
  typeInto(spin("densitySpinBox"), "5");
  typeInto(spin("refractiveIndexSpinBox"), "2");
  typeInto(spin("thicknessSpinBox"), "150 µm");
  // setText does not emit textEdited, so typing is imitated by setting the text and then emitting
  // the signal by hand. The slot gets the text from the signal's argument.
  composition().setText("Gd2O2S");
  emit composition().textEdited("Gd2O2S");
  EXPECT_TRUE(scintillator() == catalogued(kBuiltIn));
  EXPECT_EQ(scintillator().name, kBuiltIn);
  // The fixture's starting thickness, 200 µm in the field.
  EXPECT_EQ(world.detector.thickness, 0.0002);
  EXPECT_EQ(spin("gainSpinBox").value(), 54);
  EXPECT_EQ(spin("densitySpinBox").value(), 4.51);
  EXPECT_EQ(spin("thicknessSpinBox").value(), 200);
  EXPECT_EQ(composition().text(), "CsI");
  // A refused change notifies nobody.
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// An invalid formula is a change of the set-up like any other (the images
// made with the formula before are stale), shown red until a valid one.
TEST_F(ScintillatorPage, AnInvalidFormulaIsStoredRedUntilAValidOneTurnsItGreen) {
  build();
  composition().setText("Xq2");
  emit composition().textEdited("Xq2");
  // The invalid text reaches the World as typed, and the record turns custom just as with a valid
  // edit.
  EXPECT_EQ(scintillator().formula, "Xq2");
  EXPECT_EQ(composition().styleSheet(), material::kInvalidFormulaStyle);
  EXPECT_EQ(scintillator().name, kBuiltIn + "*");
  EXPECT_EQ(bus.emitted(), kRadiographChange);
  composition().setText("CdWO4");
  emit composition().textEdited("CdWO4");
  EXPECT_EQ(scintillator().formula, "CdWO4");
  EXPECT_EQ(composition().styleSheet(), material::kValidFormulaStyle);
  // Still one star after the second edit.
  expectCustomState(QString::fromStdString(kBuiltIn + "*"));
  EXPECT_EQ(bus.emitted(), kRadiographChange + kRadiographChange);
}

// The colour says what the record is, whatever brought the World there: an
// undo back to the catalogue entry shows it plain, a custom record that
// parses green from the start.
TEST_F(ScintillatorPage, TheFormulaColourIsTheRecordsStateOnEveryRefresh) {
  build();
  EXPECT_EQ(composition().styleSheet(), "") << "a catalogue entry";
  // A copy, not a reference: scintillator() returns the World's own record, which the next edit
  // changes.
  const Scintillator entry = scintillator();
  composition().setText("Xq2");
  emit composition().textEdited("Xq2");
  ASSERT_EQ(composition().styleSheet(), material::kInvalidFormulaStyle);
  // Written past the page, which learns of it only through the updateUI call below.
  scintillator() = entry;  // as an undo restores it
  page->updateUI(&world);
  EXPECT_EQ(composition().text(), "CsI");
  EXPECT_EQ(composition().styleSheet(), "");
  scintillator() = record("Project scintillator", "CdWO4", 7900);
  // A new page, to show that the colour is set on construction too and not only after typing.
  build();
  EXPECT_EQ(composition().styleSheet(), material::kValidFormulaStyle);
}

// --- Choosing ------------------------------------------------------------------------------------------

TEST_F(ScintillatorPage, ChoosingAnEntryCopiesItAndTheCustomEntryBringsTheCustomRecordBack) {
  custom = record("Mine", "CdWO4", 7900);
  build();
  // Choosing copies the entry into the World and leaves the custom record alone, which is why
  // index 0 can bring "Mine" back below.
  choose(list(), entry("YAG(Ce)"));
  EXPECT_TRUE(scintillator() == catalogued("YAG(Ce)"));
  expectCatalogueState("YAG(Ce)", false);
  // Checked before the second choice, so it counts the first one only.
  EXPECT_EQ(bus.emitted(), kRadiographChange);
  choose(list(), 0);
  EXPECT_TRUE(scintillator() == custom);
  EXPECT_EQ(composition().text(), "CdWO4");
}

// --- Save as ---------------------------------------------------------------------------------------------

TEST_F(ScintillatorPage, SaveAsAsksUntilTheNameIsNewThenSelectsTheUserEntry) {
  build();
  // Save is enabled for a custom record only, so the entry has to be edited first.
  typeInto(spin("gainSpinBox"), "60");
  // Drops the notification of the edit, so that the last check sees only what saving emits.
  bus.clear();
  // Three rounds: an empty name is asked for again without a message, a used name first brings up
  // the "Name used" box, and "Bench" is accepted.
  dialogs.answerText(QString(""), kChooseName)
      .answerText(QString::fromStdString(kBuiltIn), kChooseName)
      .answerMessageBox(QMessageBox::Ok, "Name used")
      .answerText(QString("Bench"), kChooseName);
  save().click();
  EXPECT_EQ(dialogs.askedTitles(), QStringList({kChooseName, kChooseName, "Name used", kChooseName}));
  EXPECT_EQ(dialogs.asked()[0].textInput.label, "Scintillator name:");
  // Index 2 is the message box, after the two name dialogs at 0 and 1.
  EXPECT_EQ(dialogs.asked()[2].text.toStdString(),
            "The name " + kBuiltIn + " is already used. Please choose something else.");
  EXPECT_EQ(scintillator().name, "Bench");
  EXPECT_EQ(scintillator().gain, 60);
  EXPECT_TRUE(catalogued("Bench") == scintillator());
  // User entries follow the built-in ones, and Bench is the only one, so it is the last row.
  EXPECT_EQ(list().currentIndex(), list().count() - 1);
  // The starred label is gone: the custom entry is back to its generic text once the record has a
  // catalogue name.
  EXPECT_EQ(list().itemText(0), "<custom>");
  expectCatalogueState("Bench", true);
  EXPECT_EQ(userFiles(kScintillators), QStringList{"Bench.json"});
  EXPECT_TRUE(bus.emitted().isEmpty()) << "a name";
}

TEST_F(ScintillatorPage, CancelledOrFailedSaveChangesNothing) {
  scintillator() = record("", "CdWO4", 7900);
  build();
  // nullopt stands for a cancelled dialog, unlike the empty string in the test before, which is an
  // answer and gets asked again.
  dialogs.answerText(std::nullopt, kChooseName);
  save().click();
  // A name that passes the dialog's checks but cannot be written to the user folder, so that the
  // failure comes from saving itself.
  const std::string unsavable = unsavableName(catalogue::kScintillatorsFolder, "Bench screen");
  dialogs.answerText(QString::fromStdString(unsavable), kChooseName).answerMessageBox(QMessageBox::Ok, "Saving failed");
  save().click();
  EXPECT_EQ(dialogs.asked().back().text.toStdString(), "Failed to save the new scintillator: " + unsavable + kUnsavable);
  // A failed save must not leave the entry in the catalogue in memory either.
  EXPECT_FALSE(DataBase<Scintillator>::getInstance().hasElement(unsavable));
  expectCustomState("<custom>");
  EXPECT_EQ(scintillator().name, "");
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// --- Delete ------------------------------------------------------------------------------------------------

class ScintillatorDelete : public ScintillatorPage {
protected:
  // Two user entries after the built-in ones: Lab B is the last row, with Lab A before it. They
  // are added here so that they exist before a test calls build().
  ScintillatorDelete() {
    addUserEntry(record("Lab A", "LuAG", 6700));
    addUserEntry(record("Lab B", "Gd2O2S", 7300));
  }
  // Has to be called before the click, since the click does not return until the question is
  // answered.
  void answerYes() { dialogs.answerMessageBox(QMessageBox::Yes, "Warning"); }
};

TEST_F(ScintillatorDelete, TheLastEntryGivesWayToThePreviousOne) {
  scintillator() = catalogued("Lab B");
  build();
  answerYes();
  remove().click();
  EXPECT_EQ(dialogs.asked()[0].messageBox.text, "Do you really want to delete the scintillator: Lab B");
  EXPECT_FALSE(DataBase<Scintillator>::getInstance().hasElement("Lab B"));
  EXPECT_EQ(userFiles(kScintillators), QStringList{"Lab A.json"});
  // Lab B had no row after it, so the row before it is chosen.
  expectCatalogueState("Lab A", true);
  EXPECT_TRUE(scintillator() == catalogued("Lab A"));
  // The World now holds another catalogue record, so the detector loses its name, as with any such
  // change, and one notification goes out.
  EXPECT_EQ(world.detector.name, "");
  EXPECT_EQ(bus.emitted(), kRadiographChange);
}

TEST_F(ScintillatorDelete, TheOnlyEntryGivesWayToTheCustomRecord) {
  // Loading from a folder that does not exist leaves only the user entries; with Lab A removed as
  // well, Lab B is the only one.
  DataBase<Scintillator>::getInstance().load(dir.path() / "no built-in scintillators", userFolder(kScintillators));
  ASSERT_TRUE(DataBase<Scintillator>::getInstance().removeElement("Lab A"));
  custom = record("Mine", "CdWO4", 7900);
  scintillator() = catalogued("Lab B");
  build();
  answerYes();
  remove().click();
  expectCustomState("Mine");
  // Just the custom entry is left.
  EXPECT_EQ(list().count(), 1);
  EXPECT_TRUE(scintillator() == custom);
  // Here the detector keeps its name, unlike in the test before, where another catalogue entry
  // took over.
  EXPECT_EQ(world.detector.name, "Catalogue detector");
}

TEST_F(ScintillatorDelete, AfterAnUndoTheListFollowsTheWorldAndDeleteRemovesTheWorldsEntry) {
  scintillator() = catalogued("Lab A");
  build();
  // Undo to a custom record that the catalogue does not know.
  scintillator() = record("Lab A*", "LuAG", 6000);
  // The World was changed behind the page's back, as an undo does; updateUI has to move the list
  // to the custom entry without selecting anything.
  page->updateUI(&world);
  expectCustomState("Lab A*");
  // 6000 kg/m3, from the World's record and not from the entry shown before.
  EXPECT_EQ(spin("densitySpinBox").value(), 6);
  // Redo to another catalogue entry than the one shown before.
  scintillator() = catalogued("Lab B");
  page->updateUI(&world);
  expectCatalogueState("Lab B", true);
  answerYes();
  remove().click();
  // The page was built on Lab A, but the World holds Lab B by now: deleting goes by the World's
  // entry.
  EXPECT_TRUE(DataBase<Scintillator>::getInstance().hasElement("Lab A"));
  EXPECT_FALSE(DataBase<Scintillator>::getInstance().hasElement("Lab B"));
  // The single notification is the deletion's; the two updateUI calls add none.
  EXPECT_EQ(bus.emitted(), kRadiographChange) << "following the World is no selection";
}

// --- Language ------------------------------------------------------------------------------------------------

TEST_F(ScintillatorPage, ALanguageChangeTranslatesTheForm) {
  build();
  page->show();
  // Puts brackets around texts of the form's own context only, so a bracketed text shows that the
  // form was translated again.
  BracketTranslator translator("ScintillatorForm");
  const QGroupBox& group = field<QGroupBox>(*page, "groupBox");
  QCoreApplication::installTranslator(&translator);
  // The language change reaches the widgets through the event loop, so the test waits instead of
  // checking at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return group.title() == "[Scintillator]"; })) << group.title().toStdString();
  EXPECT_EQ(field<QLabel>(*page, "thicknessLabel").text(), "[Thickness:]");
  // The form's own tooltip, without the line about the current scintillator, which updateUI adds.
  EXPECT_EQ(list().toolTip(), "[Select a scintillator]");
  // Taken out before the translator goes out of scope, so that later tests read the plain texts.
  QCoreApplication::removeTranslator(&translator);
}

TEST_F(ScintillatorPage, LogsItsCreationAndDestruction) {
  // The name must match the one given to log_ in the header.
  expectPageLog<ScintillatorWidget>(world, "Scintillator widget", &custom);
}

}  // namespace
