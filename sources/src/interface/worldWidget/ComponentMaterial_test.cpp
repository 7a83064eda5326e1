// The material group of the component page: the states a material can be in
// and what they show, each edit with its guard and notification, the catalogue
// entries saved, edited and removed through the dialog, and the page's own
// construction, log lines, 3-D render group and signal order.

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

#include "common/testsupport/FileSizeLimit.h"
#include "common/testsupport/TempDir.h"
#include "interface/widgets/SpinBox.h"
#include "interface/widgets/SpinBoxText.h"
#include "interface/worldWidget/ComponentTestSupport_test.h"
#include "interface/worldWidget/CompositeMaterialForm.h"
#include "interface/worldWidget/MaterialRules.h"
#include "interface/worldWidget/RenderSection.h"
#include "world/elements/CompositeMaterial.h"
#include "world/elements/PeriodicTable.h"

namespace {

using kvr::test::kRadiographChange;

using kvr::test::choose;
using kvr::test::field;
using kvr::test::typeInto;

// The model holds kg/m3 while the density field shows g/cm3, so the tests expect 7.874 in the
// field for this value.
constexpr double kIronDensity = 7874;  // kg/m3, CRC Handbook
// A compound the built-in catalogue has no entry for (a catalogue formula
// such as H2O gives the catalogue's own material).
const char* const kCompound = "HfNb2";

// The table is one object for the whole process: an entry a test adds here is in the list of the
// page it builds afterwards.
PeriodicTable& table() { return PeriodicTable::getInstance(true); }

// Each test starts with one component and calls build() itself, so that it can set up the material
// before the page reads it. The widgets are looked up by their object names in the form, so
// renaming one there shows up when the tests run and not when they compile.
class ComponentMaterial : public kvr::test::ComponentPageTest {
protected:
  ComponentMaterial() { addComponent(); }

  QComboBox& combo() { return field<QComboBox>(*page, "friendlyNameComboBox"); }
  QLineEdit& composition() { return field<QLineEdit>(*page, "compositionEdit"); }
  SpinBox& density() { return field<SpinBox>(*page, "densitySpinBox"); }
  // Gives -1 for a name that is not listed and 0 for the custom entry, so a catalogue entry is
  // found only when the result is above 0.
  int comboIndexOf(const char* name) { return combo().findText(name); }

  // Buttons of the material group that are shown, in form order.
  QStringList shownButtons() {
    // A disabled button counts as shown, so tests of saving also check isEnabled().
    QStringList shown;
    for (const char* name : {"addMaterialButton", "editMaterialButton", "removeMaterialButton"})
      if (shows(name)) shown << name;
    return shown;
  }

  // Writes to the model directly, without the guard, the bus or the page. Call it before build(),
  // or follow it with updateUI(). The density is in kg/m3: 1500 appears as 1.5 in the field.
  void giveFormula(const std::string& formula, double kgPerM3) {
    object().setMaterialFormula(formula);
    object().setDensity(kgPerM3);
  }
  // The object takes the entry's density along with its formula; Water brings 1000 kg/m3 without a
  // call to setDensity().
  void giveEntry(const std::string& name) { object().setMaterial(table().getCompositeMaterial(name)); }
};

// --- States -------------------------------------------------------------------

TEST_F(ComponentMaterial, DensityFieldIsInGramsPerCubicCentimetreAndAboveZero) {
  build();
  // numeric_limits<double>::min() is the smallest positive normal double, not the most negative
  // one, so the range starts just above 0.
  kvr::test::expectFieldLook(density(), {spinbox::kShorter, material::kDensityUnit, std::numeric_limits<double>::min(),
                                         std::numeric_limits<double>::max(), 5, false});
  EXPECT_EQ(density().singleStep(), 0.1);
  // The new component already has density 0, so the model's value alone could not tell a refused 0
  // from an accepted one. The silent bus shows that no edit was made.
  typeInto(density(), "0");
  EXPECT_EQ(object().getDensity(), 0) << "the field refuses 0; the model keeps what it had";
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// The density typed in g/cm3 is the kg/m3 its digits name (1.001 x 1000 is
// 1000.9999999999999 in binary), and the save dialog takes it as shown.
TEST_F(ComponentMaterial, ATypedDensityIsTheOneItsDigitsName) {
  giveFormula(kCompound, 1500);
  build();
  typeInto(density(), "1.001");
  EXPECT_EQ(object().getDensity(), 1001);
  double saved = 0;
  dialogs.answerDialog(
      [&saved](QDialog& dialog) {
        // Notes the density the dialog was opened with, then rejects it so that the catalogue
        // gains no entry.
        saved = static_cast<CompositeMaterialForm&>(dialog).density();
        dialog.reject();
      },
      "Composite Material");
  button("addMaterialButton").click();
  EXPECT_EQ(saved, 1001);
}

TEST_F(ComponentMaterial, WithoutMaterialShowsCustomInRedAndLogsIt) {
  // The level and the sink must be in place before build(), because the line about the invalid
  // composition is written while the page is built.
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);
  kvr::log::CaptureSink log;
  build();
  EXPECT_EQ(combo().currentIndex(), 0);
  EXPECT_EQ(combo().currentText(), "<custom>");
  EXPECT_EQ(composition().text(), "");
  EXPECT_EQ(composition().styleSheet(), material::kInvalidFormulaStyle);
  EXPECT_EQ(shownButtons(), QStringList{"addMaterialButton"});
  // Without a formula the save button stays visible but disabled, and its tooltip gives the
  // reason. The other two tooltips, for an element and for a compound that can be saved, are
  // checked in the tests below.
  EXPECT_FALSE(button("addMaterialButton").isEnabled());
  EXPECT_EQ(button("addMaterialButton").toolTip(), "Setup correct material formula and density");
  EXPECT_FALSE(shows("autoDensityPushButton"));
  EXPECT_TRUE(log.contains("Object Component_0 has an invalid composition"));
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// A body without material has no density: its page shows 0 in the density
// field without the blink and the message of a refused entry, for a new
// shape as after "Remove current material".
TEST_F(ComponentMaterial, NoDensityIsShownAsZeroWithoutARejection) {
  // The first pass builds a page for a body that never had a material; the second starts from a
  // user entry and removes it with the button. Both must end in the same display of 0.
  for (const bool removed : {false, true}) {
    SCOPED_TRACE(removed ? "material removed" : "new shape");
    if (removed) {
      table().addCompositeMaterial("My resin", "H8C5O2", 1190);
      giveEntry("My resin");
    }
    build();
    // The spies hear only what comes after build(). A blink started while the page was being built
    // is caught by the search for its timer further down.
    QSignalSpy blinks(&density(), &SpinBox::doBlink);
    QSignalSpy messages(&density(), &SpinBox::showErrorTooltip);
    if (removed) {
      dialogs.answerMessageBox(QMessageBox::Ok);
      button("removeMaterialButton").click();
    }
    ASSERT_EQ(object().getDensity(), 0);
    EXPECT_TRUE(density().text().startsWith("0 ")) << density().text().toStdString();
    // Confirmed as it stands, the "0" refuses nothing either.
    density().interpretText();
    EXPECT_TRUE(density().text().startsWith("0 ")) << density().text().toStdString();
    EXPECT_TRUE(density().findChildren<QTimer*>("blinkStep").isEmpty()) << "the field blinks";
    EXPECT_EQ(blinks.count(), 0);
    EXPECT_EQ(messages.count(), 0);
  }
}

TEST_F(ComponentMaterial, ComboListsCustomThenTheCatalogueWithItsIcons) {
  table().addCompositeMaterial("Zz mine", "H2O", 1200);
  build();
  const auto names = table().getCompositeMaterialNames();
  // The custom entry takes index 0, so the catalogue name at position i stands at index i + 1 of
  // the list.
  ASSERT_EQ(combo().count(), static_cast<int>(names.size()) + 1);
  EXPECT_EQ(combo().itemText(1).toStdString(), names[0]);
  const int mine = comboIndexOf("Zz mine");
  const int water = comboIndexOf("Water");
  ASSERT_GT(mine, 0);
  ASSERT_GT(water, 0);
  // The icons are compared as images because QIcon itself cannot be compared.
  EXPECT_EQ(combo().itemIcon(mine).pixmap(16).toImage(), QIcon(":/commonDark/user.svg").pixmap(16).toImage());
  EXPECT_EQ(combo().itemIcon(water).pixmap(16).toImage(), QIcon(":/commonDark/lock.svg").pixmap(16).toImage());
  EXPECT_EQ(combo().itemIcon(0).pixmap(16).toImage(), QIcon(":/commonDark/custom.svg").pixmap(16).toImage());
}

// A single element is a valid formula with a density in the element table, so the button that
// fetches it appears. Saving stays disabled all the same: validity of the formula is not enough
// for it.
TEST_F(ComponentMaterial, AnElementIsGreenOffersItsDensityButCannotBeSaved) {
  giveFormula("Fe", kIronDensity);
  build();
  EXPECT_EQ(composition().text(), "Fe");
  // 7874 kg/m3 divided by 1000.
  EXPECT_EQ(density().value(), 7.874);
  EXPECT_EQ(composition().styleSheet(), material::kValidFormulaStyle);
  EXPECT_TRUE(shows("autoDensityPushButton"));
  EXPECT_FALSE(button("addMaterialButton").isEnabled());
  EXPECT_EQ(button("addMaterialButton").toolTip(), "Can't add basic chemical element to custom composite material list");
}

// The reverse of the element case: a compound can be saved under a name, but the element table has
// no density for it, so the button that fetches one is hidden.
TEST_F(ComponentMaterial, ACompoundOfGivenDensityCanBeSaved) {
  giveFormula(kCompound, 1500);
  build();
  EXPECT_TRUE(button("addMaterialButton").isEnabled());
  EXPECT_EQ(button("addMaterialButton").toolTip(), "Save current material");
  EXPECT_FALSE(shows("autoDensityPushButton"));
}

TEST_F(ComponentMaterial, BuiltInEntryHidesEveryButtonAndAUserEntryOffersEditAndRemove) {
  table().addCompositeMaterial("My resin", "H8C5O2", 1190);
  build();
  choose(combo(), comboIndexOf("Water"));
  // Choosing an entry gives the object the table's own material, and with it both the formula and
  // the density.
  EXPECT_EQ(object().getMaterial(), table().getCompositeMaterial("Water"));
  EXPECT_EQ(object().getDensity(), 1000);
  EXPECT_EQ(composition().text(), "H2O");
  EXPECT_EQ(density().value(), 1);
  // A catalogue entry has neither the valid nor the invalid style; those two mark custom formulas.
  EXPECT_EQ(composition().styleSheet(), "");
  EXPECT_TRUE(shownButtons().isEmpty());

  choose(combo(), comboIndexOf("My resin"));
  EXPECT_EQ(shownButtons(), QStringList({"editMaterialButton", "removeMaterialButton"}));

  // 2 g/cm3 is 2000 kg/m3 and no longer the entry's 1190, so the body stops being "My resin": the
  // list falls back to the custom entry and the buttons change from edit and remove to save.
  typeInto(density(), "2");
  EXPECT_EQ(object().getDensity(), 2000);
  EXPECT_EQ(combo().currentIndex(), 0);
  EXPECT_EQ(shownButtons(), QStringList{"addMaterialButton"});
  // One radiograph change for each of the three edits: Water, My resin and the typed density.
  EXPECT_EQ(bus.emitted(), kRadiographChange + kRadiographChange + kRadiographChange);
}

TEST_F(ComponentMaterial, ATypedFormulaBecomesTheMaterialAndKeepsTheDensity) {
  giveEntry("Water");
  build();
  typeText(composition(), "NaCl");
  // A material made from a typed formula has the formula itself as its name.
  EXPECT_EQ(object().getMaterialName(), "NaCl");
  EXPECT_TRUE(object().getMaterial()->isValid());
  EXPECT_EQ(object().getDensity(), 1000);
  EXPECT_EQ(combo().currentIndex(), 0);
  EXPECT_EQ(composition().styleSheet(), material::kValidFormulaStyle);
  // Q is not an element symbol. The invalid formula still reaches the model and is announced, so
  // the bus has heard two changes by the end, one for each typed formula.
  typeText(composition(), "NaQ");
  EXPECT_FALSE(object().getMaterial()->isValid());
  EXPECT_EQ(composition().styleSheet(), material::kInvalidFormulaStyle);
  EXPECT_EQ(bus.emitted(), kRadiographChange + kRadiographChange);
}

// --- The guard -------------------------------------------------------------------

TEST_F(ComponentMaterial, RefusedGuardPutsEachFieldBack) {
  giveFormula("Fe", kIronDensity);
  // Stored radiographs are what makes the guard ask. Every edit below asks again, so each needs an
  // answer queued just before it.
  writeStoredRadiographs();
  build();
  answerGuard(QMessageBox::Cancel);
  typeText(composition(), "H2O");
  EXPECT_EQ(composition().text(), "Fe");
  answerGuard(QMessageBox::Cancel);
  typeInto(density(), "3");
  EXPECT_EQ(density().value(), 7.874);
  answerGuard(QMessageBox::Cancel);
  choose(combo(), comboIndexOf("Water"));
  // Iron typed as a formula is a custom material, so the refused choice of Water returns the list
  // to index 0.
  EXPECT_EQ(combo().currentIndex(), 0);
  EXPECT_EQ(object().getMaterialName(), "Fe");
  EXPECT_EQ(object().getDensity(), kIronDensity);
  EXPECT_TRUE(bus.emitted().isEmpty());
}

TEST_F(ComponentMaterial, GetDensityAsksTheGuardBeforeItChangesTheDensity) {
  // The starting density is deliberately not iron's, so that a fetched value can be told from one
  // left unchanged.
  giveFormula("Fe", 1000);
  writeStoredRadiographs();
  build();
  answerGuard(QMessageBox::Cancel);
  button("autoDensityPushButton").click();
  EXPECT_EQ(object().getDensity(), 1000);
  EXPECT_EQ(density().value(), 1);
  EXPECT_TRUE(bus.emitted().isEmpty());

  answerGuard(QMessageBox::Ok);
  button("autoDensityPushButton").click();
  // The element table's value (7860 in the generated tables), within 0.5 % of the handbook's.
  EXPECT_EQ(object().getDensity(), table().density(26));
  // The tolerance is 0.005 x 7874, about 39 kg/m3; a table value of 7860 is 14 away.
  EXPECT_NEAR(object().getDensity(), kIronDensity, 0.005 * kIronDensity);
  EXPECT_EQ(density().value(), table().density(26) / 1000);
  // One change for two clicks: the refused one announced nothing.
  EXPECT_EQ(bus.emitted(), kRadiographChange);
}

TEST_F(ComponentMaterial, GetDensityOfACompoundSaysItIsNotAvailable) {
  giveFormula("Fe", 1000);
  // The button is hidden for a compound, so the page is built for an element and the formula is
  // changed afterwards without updateUI(). The button is then still there to click, and the check
  // has to come from the model and not from what the page shows.
  build();
  object().setMaterialFormula("H2O");  // changed behind the page
  dialogs.answerMessageBox(QMessageBox::Ok, "Density not available");
  button("autoDensityPushButton").click();
  ASSERT_EQ(dialogs.asked().size(), 1u);
  EXPECT_EQ(dialogs.asked()[0].text, "Density not available for compounds.");
  EXPECT_EQ(dialogs.asked()[0].messageBox.parent, page.get());
  EXPECT_EQ(object().getDensity(), 1000);
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// --- "<custom>" ----------------------------------------------------------------------

TEST_F(ComponentMaterial, ChoosingCustomGivesTheModelTheDensityTheFieldShows) {
  giveEntry("Water");
  build();
  choose(combo(), 0);
  // The custom entry drops the material but keeps the density: the field stays at 1 g/cm3 and the
  // model at 1000 kg/m3. Removing a catalogue entry, in contrast, leaves the body with density 0.
  EXPECT_FALSE(object().hasMaterial());
  EXPECT_EQ(composition().text(), "");
  EXPECT_EQ(density().value(), 1);
  EXPECT_EQ(object().getDensity(), 1000);
  typeText(composition(), "SiO2");
  EXPECT_EQ(object().getMaterialName(), "SiO2");
  EXPECT_EQ(object().getDensity(), 1000) << "the formula takes the density shown";
  EXPECT_TRUE(button("addMaterialButton").isEnabled());
  // Custom again while already custom: nothing to clear.
  bus.clear();
  choose(combo(), 0);
  EXPECT_EQ(object().getMaterialName(), "SiO2");
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// --- Catalogue entries through the dialog ------------------------------------------------

TEST_F(ComponentMaterial, SavingACustomMaterialMakesItAUserEntryOfTheObject) {
  // The formula and the density are both needed here; with either one missing or the formula a
  // single element, there would be nothing to save.
  giveFormula(kCompound, 1500);
  build();
  dialogs.answerDialog(
      [](QDialog& dialog) {
        typeText(field<QLineEdit>(dialog, "friendlyNameEdit"), "Heavy water");
        dialog.accept();
      },
      "Composite Material");
  button("addMaterialButton").click();
  const auto entry = table().getCompositeMaterial("Heavy water");
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->isUserDefinition());
  // The entry's name member holds the formula. The name the user typed is the key in the table and
  // the text in the list.
  EXPECT_EQ(entry->name, kCompound);
  EXPECT_EQ(entry->getDensity(), 1500);
  EXPECT_EQ(object().getMaterial(), entry);
  EXPECT_EQ(combo().currentText(), "Heavy water");
  EXPECT_EQ(shownButtons(), QStringList({"editMaterialButton", "removeMaterialButton"}));
  EXPECT_TRUE(bus.emitted().isEmpty()) << "the same formula and density under a name";
}

// A line field holds 32767 characters: a longer formula (a file pasted into
// the project) was cut to that on show, and the first Backspace stored the
// cut formula. It is shown by its ends in a field that cannot edit it, and
// what the page hands on (the save dialog) is the whole formula.
TEST_F(ComponentMaterial, AFormulaLongerThanTheFieldIsKeptWholeAndNeverCut) {
  // The five characters of the compound are repeated 8000 times, which makes exactly 40000, above
  // the 32767 a line field can hold.
  std::string formula;
  while (formula.size() < 40000) formula += kCompound;
  giveFormula(formula, 1500);
  build();
  QLineEdit& shown = composition();
  EXPECT_TRUE(shown.isReadOnly());
  EXPECT_LE(shown.text().size(), 103);
  // The tooltip gives the length of the whole formula, 40000, not that of the shortened text.
  EXPECT_TRUE(shown.toolTip().contains(QString::number(formula.size()))) << shown.toolTip().toStdString();
  shown.setFocus();
  // A deletion and an insertion are both tried, since either would store the shortened text as the
  // formula if the field accepted it.
  QTest::keyClick(&shown, Qt::Key_Backspace);
  QTest::keyClicks(&shown, "x");
  EXPECT_EQ(object().getMaterialName(), formula);
  EXPECT_TRUE(bus.emitted().isEmpty());

  std::string given;
  dialogs.answerDialog(
      [&given](QDialog& dialog) {
        given = static_cast<CompositeMaterialForm&>(dialog).formula();
        dialog.reject();
      },
      "Composite Material");
  // A read-only field does not block saving, which depends on the formula and the density in the
  // model.
  ASSERT_TRUE(button("addMaterialButton").isEnabled()) << "a formula that parses, of a density";
  button("addMaterialButton").click();
  EXPECT_EQ(given, formula);

  // A formula that fits makes the field editable again, with its own tooltip.
  giveFormula(kCompound, 1500);
  // giveFormula() bypasses the page, so the field changes back only with this refresh.
  page->updateUI();
  EXPECT_FALSE(shown.isReadOnly());
  EXPECT_EQ(shown.text(), kCompound);
  EXPECT_FALSE(shown.toolTip().contains("characters long"));
}

TEST_F(ComponentMaterial, CancelledSaveChangesNothing) {
  giveFormula(kCompound, 1500);
  build();
  // The names are copied before the click, so the comparison below also notices an entry that was
  // replaced by another.
  const auto entries = table().getCompositeMaterialNames();
  dialogs.answerDialog(QDialog::Rejected, "Composite Material");
  button("addMaterialButton").click();
  EXPECT_EQ(table().getCompositeMaterialNames(), entries);
  EXPECT_EQ(combo().currentIndex(), 0);
  EXPECT_TRUE(bus.emitted().isEmpty());
}

TEST_F(ComponentMaterial, EditedEntryBecomesTheObjectsMaterial) {
  table().addCompositeMaterial("My resin", "H8C5O2", 1190);
  giveEntry("My resin");
  build();
  // The answers are given as typed, with the density in g/cm3: "2" becomes 2000 kg/m3 in the
  // entry.
  answerEntryEdit("H2O", "2");
  button("editMaterialButton").click();
  // The entry is fetched by name after the click, so the object is compared with what the table
  // holds now. Its name in the list stays "My resin" while the formula changes.
  const auto entry = table().getCompositeMaterial("My resin");
  EXPECT_EQ(entry->name, "H2O");
  EXPECT_EQ(entry->getDensity(), 2000);
  EXPECT_EQ(object().getMaterial(), entry);
  EXPECT_EQ(object().getDensity(), 2000);
  EXPECT_EQ(composition().text(), "H2O");
  EXPECT_EQ(density().value(), 2);
  EXPECT_EQ(combo().currentText(), "My resin");
  EXPECT_EQ(shownButtons(), QStringList({"editMaterialButton", "removeMaterialButton"}));
  // The new formula and the new density are announced together, as one change.
  EXPECT_EQ(bus.emitted(), kRadiographChange);
}

// The catalogue keeps its edit through undo and redo; the body brought back
// with the formula or the density it had before is no longer the entry and
// shows as custom, as a body of that formula and density typed in does.
struct EntryEditCase {
  // Also used as the ending of the test's name, so it must be unique and made of letters, digits
  // or underscores.
  const char* name;
  QString formula;
  QString density;  // g/cm3, as typed
};

// Found by GoogleTest through the argument's type; without it a failure would print the parameter
// as raw bytes.
void PrintTo(const EntryEditCase& c, std::ostream* out) { *out << c.name; }

class EntryEditUndone : public ComponentMaterial, public ::testing::WithParamInterface<EntryEditCase> {};

TEST_P(EntryEditUndone, TheBodyBroughtBackIsCustom) {
  table().addCompositeMaterial("My resin", "H8C5O2", 1190);
  giveEntry("My resin");
  build();
  // The copies of the World stand in for the states that undo and redo restore. The catalogue is
  // not part of them and keeps the edit.
  const World before = world;
  answerEntryEdit(GetParam().formula, GetParam().density);
  button("editMaterialButton").click();
  const World after = world;

  world = before;
  page->updateUI();
  // The body is back at H8C5O2 with 1190 kg/m3, while the entry is now H2O at 2000 or H8C5O2 at
  // 1300. In both cases they differ, so the entry's name must not be shown.
  EXPECT_EQ(composition().text(), "H8C5O2");
  EXPECT_DOUBLE_EQ(density().value(), 1.19);
  EXPECT_EQ(combo().currentIndex(), 0);
  EXPECT_EQ(combo().currentText(), "<custom>");
  EXPECT_EQ(shownButtons(), QStringList{"addMaterialButton"});

  // With the edited state the body agrees with the entry again in formula and density, and so
  // regains its name and its buttons.
  world = after;
  page->updateUI();
  EXPECT_EQ(composition().text(), GetParam().formula);
  EXPECT_EQ(combo().currentText(), "My resin");
  EXPECT_EQ(shownButtons(), QStringList({"editMaterialButton", "removeMaterialButton"}));
}

// The second case keeps the formula and moves only the density, from 1190 to 1300 kg/m3. It would
// fail if the page recognised an entry by its formula alone.
INSTANTIATE_TEST_SUITE_P(Edits, EntryEditUndone,
                         ::testing::Values(EntryEditCase{"Formula", "H2O", "2"},
                                           EntryEditCase{"DensityOnly", "H8C5O2", "1.3"}),
                         [](const auto& info) { return std::string(info.param.name); });

// One state, one name: a body of an entry's formula at another density is
// custom whether the density was typed or the state restored by an undo or
// a redo, and the entry again once it has the entry's density.
TEST_F(ComponentMaterial, ABodyIsNamedByItsStateHoweverItWasReached) {
  giveEntry("Water");
  build();
  // 0.9 g/cm3 is 900 kg/m3, which differs from Water's 1000 although the formula is still H2O.
  typeInto(density(), "0.9");
  EXPECT_EQ(combo().currentText(), "<custom>");
  const World typed = world;
  // Set in the model in kg/m3, without the page, as an undo would do. The refresh alone must find
  // the entry again.
  world.sampleComponents[0].objectSample.setDensity(1000);
  page->updateUI();
  EXPECT_EQ(combo().currentText(), "Water");
  world = typed;
  page->updateUI();
  EXPECT_EQ(combo().currentText(), "<custom>");
  EXPECT_EQ(shownButtons(), QStringList{"addMaterialButton"});
  // The same return to Water, this time through the field.
  typeInto(density(), "1");
  EXPECT_EQ(combo().currentText(), "Water");
}

// The page edits the entry, not only its own body: every body showing the
// entry's name takes the new formula; a density of the body's own stays.
TEST_F(ComponentMaterial, EditedEntryCarriesEveryComponentAndSubcomponentOfItAlong) {
  table().addCompositeMaterial("My resin", "H8C5O2", 1190);
  addComponent();
  addComponent();
  world.sampleComponents[1].sampleSubComponents.resize(1);
  // The reference is taken after the components and the subcomponent have been added, because
  // growing those lists could move the bodies it refers to.
  ObjectSample& sub = world.sampleComponents[1].sampleSubComponents[0].objectSample;
  for (ObjectSample* body : {&object(0), &object(1), &sub, &object(2)})
    body->setMaterial(table().getCompositeMaterial("My resin"));
  // This body keeps the entry's formula but has a density of its own, so the edit must change its
  // formula and leave the 1500.
  object(2).setDensity(1500);
  build();
  answerEntryEdit("H2O", "2");
  button("editMaterialButton").click();
  const auto entry = table().getCompositeMaterial("My resin");
  // The first body is left out here: it belongs to the page itself, and the test before covers
  // that case.
  for (const ObjectSample* body : {&object(1), &sub, &object(2)}) {
    EXPECT_EQ(body->getMaterial(), entry);
    EXPECT_EQ(body->getMaterialName(), "H2O");
  }
  EXPECT_EQ(object(1).getDensity(), 2000);
  EXPECT_EQ(sub.getDensity(), 2000);
  EXPECT_EQ(object(2).getDensity(), 1500);
  // Four bodies change, but the edit is announced once.
  EXPECT_EQ(bus.emitted(), kRadiographChange);
}

// A catalogue change the user file cannot take (a full disk here) is said, and
// the file keeps the entries it had rather than being cut.
TEST_F(ComponentMaterial, ACatalogueChangeTheUserFileCannotTakeIsSaidAndTheFileKeepsItsEntries) {
  // One pass for each button that changes the catalogue; prepare sets up the body and queues the
  // answer to the dialog or question which that button opens.
  struct Case {
    const char* button;
    std::function<void()> prepare;  // the body and the dialog's answer
  };
  const Case cases[] = {
      {"addMaterialButton",
       [this] {
         giveFormula(kCompound, 1500);
         dialogs.answerDialog(
             [](QDialog& dialog) {
               typeText(field<QLineEdit>(dialog, "friendlyNameEdit"), "Heavy water");
               dialog.accept();
             },
             "Composite Material");
       }},
      {"editMaterialButton",
       [this] {
         giveEntry("My resin");
         answerEntryEdit("H2O", "2");
       }},
      {"removeMaterialButton",
       [this] {
         giveEntry("My resin");
         dialogs.answerMessageBox(QMessageBox::Ok);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // Each pass starts from the same user file, whatever the pass before left in the table.
    clearUserEntries();
    table().addCompositeMaterial("My resin", "H8C5O2", 1190);
    const std::string before = kvr::test::readFile(userCatalogueFile());
    // Makes sure the entry really was written, since comparing two files without it would prove
    // nothing.
    ASSERT_NE(before.find("My resin"), std::string::npos);
    c.prepare();
    build();
    // Queued after the answer from prepare(), because the failure message comes after the button's
    // own dialog or question.
    dialogs.answerMessageBox(QMessageBox::Ok, "Operation failed");
    // The list of asked dialogs grows over the passes, so a new question is recognised by the
    // count and not by the list being filled.
    const std::size_t asked = dialogs.asked().size();
    {
      // The limit ends with this block. It must cover the click alone, or the next pass could not
      // write its starting entry.
      kvr::test::FileSizeLimit fullDisk(16);
      button(c.button).click();
    }
    ASSERT_GT(dialogs.asked().size(), asked);
    EXPECT_TRUE(dialogs.asked().back().text.startsWith("The material list could not be saved"))
        << dialogs.asked().back().text.toStdString();
    // The whole content is compared, so a file that was cut short or partly rewritten is noticed
    // as well.
    EXPECT_EQ(kvr::test::readFile(userCatalogueFile()), before);
  }
}

TEST_F(ComponentMaterial, EditOfAnEntryGoneMeanwhileSaysItFailed) {
  table().addCompositeMaterial("My resin", "H8C5O2", 1190);
  giveEntry("My resin");
  build();
  // Removed without telling the page, which therefore still offers the edit button for an entry
  // the table no longer has.
  table().removeCompositeMaterial("My resin");
  // Two boxes follow each other: the edit dialog, accepted as it opened, and then the message that
  // the change failed.
  dialogs.answerDialog(QDialog::Accepted, "Composite Material");
  dialogs.answerMessageBox(QMessageBox::Ok, "Operation failed");
  button("editMaterialButton").click();
  EXPECT_EQ(dialogs.asked().back().text, "Failed to modify material, please check logs");
  EXPECT_TRUE(bus.emitted().isEmpty());
}

TEST_F(ComponentMaterial, RemovingAUserEntryAsksAndLeavesTheObjectWithoutMaterial) {
  table().addCompositeMaterial("My resin", "H8C5O2", 1190);
  giveEntry("My resin");
  build();
  dialogs.answerMessageBox(QMessageBox::Ok);
  button("removeMaterialButton").click();
  const dialogs::MessageBoxRequest& question = dialogs.asked().at(0).messageBox;
  EXPECT_EQ(question.text, "Operation confirmation requested");
  EXPECT_EQ(question.informativeText, "Delete the material definition?");
  EXPECT_EQ(question.buttons, QMessageBox::Ok | QMessageBox::Cancel);
  // Cancel is the default, so pressing Enter without reading the question keeps the entry.
  EXPECT_EQ(question.defaultButton, QMessageBox::Cancel);
  EXPECT_EQ(question.parent, nullptr);
  EXPECT_FALSE(table().isCompositeMaterial("My resin"));
  // The body does not keep a custom copy of the removed material: formula and density both go, and
  // this is announced as one change.
  EXPECT_FALSE(object().hasMaterial());
  EXPECT_EQ(object().getDensity(), 0);
  EXPECT_EQ(combo().currentIndex(), 0);
  EXPECT_EQ(comboIndexOf("My resin"), -1);
  // The page shows the model: no formula, no density.
  EXPECT_EQ(composition().text(), "");
  EXPECT_TRUE(density().text().startsWith("0 ")) << density().text().toStdString();
  EXPECT_EQ(bus.emitted(), kRadiographChange);
}

TEST_F(ComponentMaterial, CancelledRemovalKeepsTheEntry) {
  table().addCompositeMaterial("My resin", "H8C5O2", 1190);
  giveEntry("My resin");
  build();
  dialogs.answerMessageBox(QMessageBox::Cancel);
  button("removeMaterialButton").click();
  EXPECT_TRUE(table().isCompositeMaterial("My resin"));
  EXPECT_TRUE(object().hasMaterial());
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// --- The page ----------------------------------------------------------------------------

TEST_F(ComponentMaterial, LogsItsCreationAndDestructionWithTheName) {
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);
  kvr::log::CaptureSink log;
  build();
  EXPECT_TRUE(log.contains("Create new object widget id : Component_0"));
  // Destroys the page while the sink is still listening, so that the line written by its
  // destructor is recorded.
  page.reset();
  // back() on an empty list would be undefined, so the test stops here if nothing was logged.
  ASSERT_FALSE(log.records().empty());
  EXPECT_EQ(log.records().back().message, "Object : Component_0 destroyed.");
}

TEST_F(ComponentMaterial, SignalsComeInTheirOrder) {
  const QMetaObject& meta = ComponentWidget::staticMetaObject;
  QStringList signalNames;
  // methodOffset() skips the methods inherited from the base classes, leaving those the page
  // declares itself.
  for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
    if (meta.method(i).methodType() == QMetaMethod::Signal) signalNames << meta.method(i).name();
  // The meta-object lists signals in the order of their declaration, so moving, adding or renaming
  // one in the class changes this list.
  EXPECT_EQ(signalNames, QStringList({"transformationChange", "colorChange", "displayModeChange", "objectsChange",
                                      "onAddMeshesToComponent", "viewer3DMoveSelection", "viewer3DMoveScene",
                                      "centerComponent", "onAddCylinderSubComponent", "onAddCubeSubComponent",
                                      "onAddSphereSubComponent", "onAddCrackSubComponent", "onAddMeshSubComponent"}));
}

TEST_F(ComponentMaterial, RequestButtonsSendTheirSignals) {
  addComponent();
  // The page is built for the second component, so the index it sends must be 1; with the first
  // one, a forgotten index of 0 would pass unnoticed.
  build(1);
  // The text form of the signals lets them share one table with the button names. A signature that
  // does not match is noticed only at run time, when the spy fails to connect.
  const std::pair<const char*, const char*> requests[] = {
      {"centerButton", SIGNAL(centerComponent())},
      {"addCylinderButton", SIGNAL(onAddCylinderSubComponent())},
      {"addCubeButton", SIGNAL(onAddCubeSubComponent())},
      {"addSphereButton", SIGNAL(onAddSphereSubComponent())},
      {"addCrackButton", SIGNAL(onAddCrackSubComponent())},
      {"addCustomSubComponentButton", SIGNAL(onAddMeshSubComponent())}};
  for (const auto& [name, signal] : requests) {
    QSignalSpy spy(page.get(), signal);
    button(name).click();
    EXPECT_EQ(spy.count(), 1) << name;
  }
  std::vector<size_t> addMeshes;
  // This signal carries the component's index, so its argument is recorded and not just the number
  // of times it was sent.
  QObject::connect(page.get(), &ComponentWidget::onAddMeshesToComponent,
                   [&addMeshes](size_t component) { addMeshes.push_back(component); });
  button("addMeshButton").click();
  EXPECT_EQ(addMeshes, std::vector<size_t>{1});
  EXPECT_FALSE(shows("linkTransfo2Parent"));
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// --- 3-D render group ----------------------------------------------------------------------

TEST_F(ComponentMaterial, RenderGroupShowsTheObjectsColourOpacityAndMode) {
  // In the 0 to 255 range, 0.5 becomes 127.5 and the opacity 0.25 becomes 63.75. The style sheet
  // takes these fractions as they are.
  object().color = glm::vec4(1.0f, 0.5f, 0.0f, 0.25f);
  object().displayMode = 1;
  build();
  EXPECT_EQ(field<QPushButton>(*page, "colorButton").styleSheet(),
            "QPushButton { background-color: rgba(255,127.5,0,63.75); }");
  // The slider holds whole numbers, and 63.75 is cut to 63, not rounded to 64.
  EXPECT_EQ(field<QSlider>(*page, "transparencySlider").value(), 63);
  QComboBox& modes = field<QComboBox>(*page, "renderingComboBox");
  EXPECT_EQ(modes.currentText(), "Wireframe");
  EXPECT_EQ(modes.count(), 3);
  // The item's data is the display mode given to the object, here equal to its position in the
  // list.
  EXPECT_EQ(modes.itemData(2).toInt(), 2);
}

TEST_F(ComponentMaterial, RenderEditsReachTheObjectWithoutTheBus) {
  object().color = glm::vec4(1.0f, 1.0f, 1.0f, 1.0f);
  // Radiographs are stored although no answer to the guard is queued: colour, opacity and display
  // mode do not affect them, so these edits must not ask.
  writeStoredRadiographs();
  build();
  QSignalSpy colour(page.get(), &ComponentWidget::colorChange);
  QSignalSpy mode(page.get(), &ComponentWidget::displayModeChange);
  dialogs.answerColour(QColor(0, 51, 255, 102), "Select component color");
  button("colorButton").click();
  EXPECT_EQ(dialogs.asked().at(0).colour.initial, QColor(255, 255, 255, 255));
  EXPECT_TRUE(dialogs.asked().at(0).colour.options.testFlag(QColorDialog::ShowAlphaChannel));
  // Each channel divided by 255: 51 gives 0.2 and 102 gives 0.4. The opacity chosen in the dialog
  // also moves the slider, to 102.
  EXPECT_EQ(object().color, glm::vec4(0.0f, 0.2f, 1.0f, 0.4f));
  EXPECT_EQ(field<QSlider>(*page, "transparencySlider").value(), 102);
  // The dialog sets the colour and the slider together, so the exact number of signals is left
  // open here. Moving the slider alone must send exactly one, which is why the spy is cleared
  // first.
  EXPECT_GE(colour.count(), 1);

  colour.clear();
  // 51 / 255 is 0.2, which float cannot hold exactly, hence the comparison with a tolerance.
  field<QSlider>(*page, "transparencySlider").setValue(51);
  EXPECT_FLOAT_EQ(object().color.a, 0.2f);
  EXPECT_EQ(colour.count(), 1);

  choose(field<QComboBox>(*page, "renderingComboBox"), 2);
  EXPECT_EQ(object().displayMode, 2);
  EXPECT_EQ(mode.count(), 1);
  EXPECT_TRUE(bus.emitted().isEmpty());
}

TEST_F(ComponentMaterial, CancelledOrUnchangedColourChangesNothing) {
  object().color = glm::vec4(1.0f, 1.0f, 1.0f, 1.0f);
  build();
  QSignalSpy colour(page.get(), &ComponentWidget::colorChange);
  // An invalid colour is what Qt's colour dialog returns when it is cancelled. The second answer
  // is valid but equal to the present colour; neither may send a signal.
  dialogs.answerColour(QColor());
  dialogs.answerColour(QColor(255, 255, 255, 255));
  button("colorButton").click();
  button("colorButton").click();
  EXPECT_EQ(object().color, glm::vec4(1.0f));
  EXPECT_EQ(colour.count(), 0);
}

TEST_F(ComponentMaterial, ALanguageChangeTranslatesTheFormAndKeepsTheStateTexts) {
  object().color = glm::vec4(1.0f, 0.5f, 0.0f, 1.0f);
  build();
  page->show();
  // The swatch is noted before the translator is installed, because translating the form sets its
  // texts and styles again from the design.
  const QString swatch = field<QPushButton>(*page, "colorButton").styleSheet();
  kvr::test::BracketTranslator translator("ComponentForm");
  QCoreApplication::installTranslator(&translator);
  const QLabel& label = field<QLabel>(*page, "label_2");
  // Qt passes a language change on to the widgets as a posted event, so the new text arrives only
  // once the event loop runs.
  EXPECT_TRUE(QTest::qWaitFor([&] { return label.text() == "[Transformation]"; })) << label.text().toStdString();
  // These texts depend on the page's state and not on the form alone, so the page has to set them
  // again after the form was translated.
  EXPECT_EQ(button("lockScaleButton").text(), "Unlink scales") << "the scales are still linked";
  EXPECT_EQ(button("addMaterialButton").toolTip(), "Setup correct material formula and density");
  EXPECT_EQ(button("colorButton").styleSheet(), swatch) << "the swatch keeps the body's colour";
  QCoreApplication::removeTranslator(&translator);
  // Removing the translator is a language change too, and the label must return to its source
  // text.
  EXPECT_TRUE(QTest::qWaitFor([&] { return label.text() == "Transformation"; }));
}

}  // namespace
