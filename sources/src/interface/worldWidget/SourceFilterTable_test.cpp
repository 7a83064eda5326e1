// The source page's filter table: its rows, adding and removing filters, the
// material text with its colours, densities imported from the element table,
// refused texts with their delayed tooltips, and rows the World no longer has.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>

#include "common/core/Log.h"
#include "interface/testing/EventWait.h"
#include "interface/widgets/SpinBox.h"
#include "interface/widgets/WidgetHelpers.h"
#include "interface/worldWidget/SourceTestSupport.h"
#include "world/elements/PeriodicTable.h"

namespace {

using kvr::test::kRadiographChange;

using kvr::test::field;
using kvr::test::typeInto;

// The tests compare this with styleSheet() for equality, so every space counts: this text ends in
// a space after the last semicolon, while kInvalidStyle ends at the semicolon.
const char* const kValidStyle =
    "  background: rgb(5, 127, 68); selection-background-color: rgb(125, 125, 125); border-radius: 0px; ";
const char* const kInvalidStyle =
    "  background: rgb(125, 18, 20); selection-background-color: rgb(125, 125, 125); border-radius: 0px;";
// Longer than the page's 100 ms before a tooltip.
constexpr int kAfterTipDelayMs = 300;
// An upper limit only: the wait for a tooltip ends as soon as one is visible.
constexpr int kTipWaitMs = kvr::test::kPatientMs;

// Length is in metres and density in kg/m³, as the World holds them: 0.001 and 8940 appear in the
// table as 1 mm and 8.94 g/cm³.
Filter filterOf(const char* name, double length, double density) {
  Filter filter;
  filter.name = name;
  filter.length = length;
  filter.density = density;
  return filter;
}

// Fixture that reaches the row editors through the table's cells: column 0 removes, 1 is the
// material, 2 the density, 3 the thickness. Each accessor looks its widget up anew, because adding
// or removing a filter rebuilds the rows and a reference kept across that may dangle. The page
// must have been built first.
class FilterTable : public kvr::test::SourcePageTest {
protected:
  // The tooltip belongs to the whole application, not to the page, so it is cleared on both sides
  // of a test.
  void SetUp() override { hideTip(); }
  void TearDown() override { hideTip(); }

  QTableWidget& table() { return field<QTableWidget>(*page, "filtersTableWidget"); }
  // The cast's result is dereferenced unchecked, here and in the three accessors below, so the row
  // must exist; tests whose row count may differ assert it first.
  QComboBox& material(int row) { return *qobject_cast<QComboBox*>(table().cellWidget(row, 1)); }
  SpinBox& density(int row) { return *qobject_cast<SpinBox*>(table().cellWidget(row, 2)); }
  SpinBox& thickness(int row) { return *qobject_cast<SpinBox*>(table().cellWidget(row, 3)); }
  QPushButton& removal(int row) { return *qobject_cast<QPushButton*>(table().cellWidget(row, 0)); }

  // The text typed into the row's material field and confirmed.
  void enterMaterial(int row, const QString& text) {
    QLineEdit* edit = material(row).lineEdit();
    // Setting the text only colours the field; the Return key below is what confirms it and lets
    // the page write to the World.
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
  }

  // Reads what the editors show, not what the World holds, so that a test can check the two
  // separately.
  QStringList materials() {
    QStringList names;
    for (int row = 0; row < table().rowCount(); ++row) names << material(row).currentText();
    return names;
  }

  // The tooltip that comes after the page's delay.
  static QString tipShown() {
    // A failed wait is recorded without stopping, since a function that returns a value cannot use
    // ASSERT; the caller's comparison of the text still runs.
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, kTipWaitMs)) << "no tooltip came";
    return QToolTip::text();
  }

  // Some time after the page's delay, no tooltip has come.
  static bool noTipCame() {
    // An absence cannot be polled for, so the full time is spent. The wait runs the event loop,
    // which gives a pending tooltip its chance to appear.
    QTest::qWait(kAfterTipDelayMs);
    return !QToolTip::isVisible();
  }

  // The tooltip fades out; a later test must not see it.
  static void hideTip() {
    QToolTip::hideText();
    QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), kvr::test::kPatientMs);
  }

  // Called by the tests that wait for a tooltip or for its absence. A failed ASSERT here leaves
  // only this helper, not the test that called it.
  void showPage() {
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  }
};

TEST_F(FilterTable, HiddenWithoutFiltersAndShownWithTheFirst) {
  build();
  EXPECT_TRUE(table().isHidden());
  field<QPushButton>(*page, "addFilterButton").click();
  ASSERT_EQ(world.filters.size(), 1u);
  EXPECT_EQ(world.filters[0].name, "Cu");
  EXPECT_EQ(world.filters[0].length, 0.001);
  EXPECT_EQ(world.filters[0].density, 8940);
  EXPECT_FALSE(table().isHidden());
  ASSERT_EQ(table().rowCount(), 1);
  EXPECT_EQ(material(0).currentText(), "Cu");
  EXPECT_EQ(density(0).text(), "8.94 g/cm\u00B3");
  EXPECT_EQ(thickness(0).text(), "1 mm");
  // Adding one filter announces exactly one change of the radiograph; a second signal would make
  // the lists differ.
  EXPECT_EQ(bus.emitted(), kRadiographChange);
}

// A project a program wrote may hold thousands of filters: a row of editors
// each would hold the window for minutes. Up to the bound every filter has
// its row; beyond it no row is built, the label says how many there are and
// where they are edited, and none is added here; an undo back under the
// bound shows the table again.
TEST_F(FilterTable, BeyondItsBoundTheTableIsNotBuiltAndItsLabelSaysWhy) {
  // Exactly 50 filters, the bound itself, still get their rows.
  world.filters.assign(50, filterOf("Al", 0.001, 2700));
  build();
  EXPECT_EQ(table().rowCount(), 50);
  EXPECT_FALSE(table().isHidden());
  EXPECT_EQ(field<QLabel>(*page, "filtersLabel").text(), "Filters");
  EXPECT_TRUE(field<QPushButton>(*page, "addFilterButton").isEnabled());

  world.filters.assign(40000, filterOf("Al", 0.001, 2700));
  page->updateUI();
  EXPECT_EQ(table().rowCount(), 0);
  EXPECT_TRUE(table().isHidden());
  EXPECT_EQ(field<QLabel>(*page, "filtersLabel").text(),
            "Filters: 40000, none shown: this table lists at most 50. Their spectrum is computed, and they are edited "
            "in the project file.");
  EXPECT_FALSE(field<QPushButton>(*page, "addFilterButton").isEnabled());

  // Stands for the undo: the list shrinks behind the page's back, and updateUI() alone must bring
  // back the rows, the plain label and the button.
  world.filters.resize(2);
  page->updateUI();
  EXPECT_EQ(table().rowCount(), 2);
  EXPECT_EQ(field<QLabel>(*page, "filtersLabel").text(), "Filters");
  EXPECT_TRUE(field<QPushButton>(*page, "addFilterButton").isEnabled());
}

TEST_F(FilterTable, EachRowHoldsItsFourFieldsAndTheTableShowsEveryRow) {
  world.filters = {filterOf("Al", 0.002, 2700), filterOf("H2O", 0.01, 1000)};
  build();
  ASSERT_EQ(table().rowCount(), 2);
  EXPECT_EQ(removal(1).toolTip(), "Remove filter");
  EXPECT_FALSE(removal(1).icon().isNull());
  EXPECT_EQ(material(1).toolTip(), "Select or type filter material");
  EXPECT_EQ(material(1).currentText(), "H2O");
  EXPECT_EQ(material(1).itemText(0), "H") << "the element symbols in atomic-number order";
  EXPECT_EQ(material(1).itemText(12), "Al");
  // The list is one entry shorter than the periodic table's names, and an entry's index is its
  // atomic number less one: H (1) at 0, Al (13) at 12.
  EXPECT_EQ(material(1).count(), static_cast<int>(PeriodicTable::getInstance(true).getElementNames().size()) - 1);
  EXPECT_EQ(density(1).toolTip(), "Set filter material density");
  EXPECT_EQ(density(1).text(), "1 g/cm\u00B3");
  EXPECT_EQ(thickness(1).toolTip(), "Set filter thickness");
  EXPECT_EQ(thickness(1).text(), "10 mm");
  const QSize full = getTableWidgetFullSize(&table());
  // With minimum and maximum both at the full size, a layout can neither squeeze the table nor
  // stretch it.
  EXPECT_EQ(table().minimumSize(), full);
  EXPECT_EQ(table().maximumSize(), full);
  QStringList headers;
  for (int column = 0; column < 4; ++column) headers << table().horizontalHeaderItem(column)->text();
  EXPECT_EQ(headers, (QStringList{"", "Composition", "Density", "Thickness"}));
  // Filling the editors while the page is built must not pass for edits by the user.
  EXPECT_TRUE(bus.emitted().isEmpty());
}

TEST_F(FilterTable, AnElementImportsItsDensity) {
  world.filters = {filterOf("Cu", 0.001, 8940)};
  build();
  showPage();
  enterMaterial(0, "Al");
  EXPECT_EQ(world.filters[0].name, "Al");
  // The import replaces the copper's 8940 with aluminium's 2700, and name and density together
  // count as one change below.
  EXPECT_EQ(world.filters[0].density, 2700);
  EXPECT_EQ(density(0).text(), "2.7 g/cm\u00B3");
  // Confirming takes away the colour that typing gave the field.
  EXPECT_EQ(material(0).styleSheet(), "border-radius: 0px;");
  EXPECT_EQ(bus.emitted(), kRadiographChange);
  EXPECT_EQ(tipShown(), "Density automatically imported.");
}

TEST_F(FilterTable, ACompoundKeepsTheDensity) {
  world.filters = {filterOf("Cu", 0.001, 8940)};
  build();
  showPage();
  enterMaterial(0, "H2O");
  EXPECT_EQ(world.filters[0].name, "H2O");
  // The copper's 8940 stays although the material is now water: a formula has no density to
  // import, and the tooltip asks the user for one.
  EXPECT_EQ(world.filters[0].density, 8940);
  EXPECT_EQ(material(0).currentText(), "H2O");
  EXPECT_EQ(material(0).count(), static_cast<int>(PeriodicTable::getInstance(true).getElementNames().size()) - 1)
      << "a typed formula does not join the element list";
  EXPECT_EQ(bus.emitted(), kRadiographChange);
  EXPECT_EQ(tipShown(), "Density unknown. Specify it manually.");
}

TEST_F(FilterTable, AnInvalidFormulaIsRefusedWithALogLineAndATooltip) {
  world.filters = {filterOf("Cu", 0.001, 8940)};
  build();
  showPage();
  // The sink must exist before the text is entered, or the log line would be missed.
  kvr::log::CaptureSink log;
  enterMaterial(0, "H2Q");
  EXPECT_EQ(world.filters[0].name, "Cu");
  EXPECT_EQ(material(0).currentText(), "Cu");
  EXPECT_EQ(material(0).styleSheet(), "border-radius: 0px;");
  EXPECT_TRUE(log.contains("Filter 0 invalid composition!"));
  EXPECT_TRUE(bus.emitted().isEmpty());
  // The tooltip quotes the refused text although the field has already gone back to Cu.
  EXPECT_EQ(tipShown(), "Composition H2Q isn't valid.");
}

TEST_F(FilterTable, ATableRebuiltBeforeTheTooltipShowsNone) {
  world.filters = {filterOf("Cu", 0.001, 8940)};
  build();
  showPage();
  enterMaterial(0, "H2Q");
  // Adding a filter rebuilds the rows within the tooltip's delay, so the field it was meant for is
  // gone when it falls due. The size checked at the end proves that the click did add one.
  field<QPushButton>(*page, "addFilterButton").click();
  EXPECT_TRUE(noTipCame());
  EXPECT_EQ(world.filters.size(), 2u);
}

TEST_F(FilterTable, APageClosedBeforeTheTooltipShowsNone) {
  world.filters = {filterOf("Cu", 0.001, 8940)};
  build();
  showPage();
  enterMaterial(0, "Al");
  // Destroys the page while the import's tooltip is still pending; whatever was scheduled must not
  // act on the destroyed page.
  page.reset();
  EXPECT_TRUE(noTipCame());
}

TEST_F(FilterTable, TypingColoursTheFieldAndWritesNothing) {
  world.filters = {filterOf("Cu", 0.001, 8940)};
  build();
  QLineEdit* edit = material(0).lineEdit();
  edit->setText("H2O");
  EXPECT_EQ(material(0).styleSheet(), kValidStyle);
  edit->setText("H2Q");
  EXPECT_EQ(material(0).styleSheet(), kInvalidStyle);
  // While typing, an empty field is coloured as invalid, though confirming no text is simply
  // ignored.
  edit->setText("");
  EXPECT_EQ(material(0).styleSheet(), kInvalidStyle);
  EXPECT_EQ(world.filters[0].name, "Cu");
  EXPECT_TRUE(bus.emitted().isEmpty());
}

TEST_F(FilterTable, TheStoredTextOrNoTextAsksNothing) {
  world.filters = {filterOf("Cu", 0.001, 8940)};
  // With radiographs stored, an attempted change would bring up the guard's question, so an empty
  // list of questions shows that the page returned before asking.
  writeStoredRadiographs();
  build();
  page->setFilterMaterial(0, "Cu");
  page->setFilterMaterial(0, "");
  EXPECT_EQ(world.filters[0].name, "Cu");
  EXPECT_EQ(material(0).currentText(), "Cu");
  EXPECT_TRUE(dialogs.asked().empty());
  EXPECT_TRUE(bus.emitted().isEmpty());
}

TEST_F(FilterTable, RemovingTheMiddleFilterMovesTheLastUp) {
  world.filters = {filterOf("Al", 0.001, 2700), filterOf("Cu", 0.002, 8940), filterOf("Sn", 0.003, 7310)};
  build();
  removal(1).click();
  ASSERT_EQ(world.filters.size(), 2u);
  EXPECT_EQ(world.filters[0].name, "Al");
  EXPECT_EQ(world.filters[1].name, "Sn");
  EXPECT_EQ(world.filters[1].length, 0.003);
  EXPECT_EQ(materials(), (QStringList{"Al", "Sn"}));
  // The thickness shows that the whole row moved up, not just its name: 0.003 m belongs to Sn,
  // where the removed Cu had 2 mm.
  EXPECT_EQ(thickness(1).text(), "3 mm");
  EXPECT_EQ(bus.emitted(), kRadiographChange);
}

TEST_F(FilterTable, DensityAndThicknessInTheirUnits) {
  world.filters = {filterOf("Cu", 0.001, 8940)};
  build();
  // A number without a unit is read in the unit shown: 2.7 g/cm³ is stored as 2700 kg/m³. The
  // thickness below names its own unit, and 250 µm becomes 250e-6 m.
  typeInto(density(0), "2.7");
  EXPECT_EQ(world.filters[0].density, 2700);
  typeInto(thickness(0), "250 µm");
  EXPECT_DOUBLE_EQ(world.filters[0].length, 250e-6);
  // Two edits, so the signals of one change appear twice in a row.
  EXPECT_EQ(bus.emitted(), kRadiographChange + kRadiographChange);
}

// Stored radiographs and a refused guard: nothing changes, each field shows
// the World again.
TEST_F(FilterTable, ARefusedGuardChangesNoFilter) {
  world.filters = {filterOf("Cu", 0.001, 8940), filterOf("Al", 0.002, 2700)};
  writeStoredRadiographs();
  build();
  // One Cancel for each of the five edits that follow: add, remove, density, thickness and
  // material.
  for (int i = 0; i < 5; ++i) dialogs.answerMessageBox(QMessageBox::Cancel, kvr::test::kProjectionsGuardTitle);
  field<QPushButton>(*page, "addFilterButton").click();
  removal(0).click();
  typeInto(density(1), "5");
  typeInto(thickness(1), "5 mm");
  enterMaterial(1, "Fe");
  ASSERT_EQ(world.filters.size(), 2u);
  // The size alone would not tell: had both the add and the removal gone through, there would
  // again be two filters, but with Al first and the new Cu second.
  EXPECT_EQ(world.filters[1].name, "Al");
  EXPECT_EQ(world.filters[1].density, 2700);
  EXPECT_EQ(world.filters[1].length, 0.002);
  EXPECT_EQ(materials(), (QStringList{"Cu", "Al"}));
  EXPECT_EQ(density(1).text(), "2.7 g/cm\u00B3");
  EXPECT_EQ(thickness(1).text(), "2 mm");
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// After an undo the rows show the earlier list until the page is rebuilt.
TEST_F(FilterTable, ARowTheWorldNoLongerHasChangesNothing) {
  world.filters = {filterOf("Cu", 0.001, 8940), filterOf("Al", 0.002, 2700)};
  writeStoredRadiographs();
  build();
  // Without updateUI() the second row keeps its editors, and their index 1 now lies past the end
  // of a list of one.
  world.filters.pop_back();
  typeInto(density(1), "5");
  typeInto(thickness(1), "5 mm");
  enterMaterial(1, "Fe");
  removal(1).click();
  ASSERT_EQ(world.filters.size(), 1u);
  EXPECT_EQ(world.filters[0].name, "Cu");
  // Radiographs are stored here too, so no question asked means that the row is checked against
  // the World before the guard comes up.
  EXPECT_TRUE(dialogs.asked().empty());
  EXPECT_TRUE(bus.emitted().isEmpty());
}

}  // namespace
