// The reconstruction settings page: the fields' look, filling from the World,
// one edit of each control with the notification it sends, the guard's
// refusals, what the geometry table's cells read and refuse, the automatic
// and manual geometry modes and a language change.

#include "interface/worldWidget/ReconstructionTreeWidget.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>

#include <boost/filesystem/operations.hpp>

#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>

#include "common/testsupport/TempDir.h"
#include "interface/testing/EventWait.h"
#include "interface/widgets/WidgetHelpers.h"
#include "interface/widgets/SpinBox.h"
#include "interface/worldWidget/EditorTestSupport.h"
#include "runs/SeriesTestSupport_test.h"

namespace {

using kvr::test::field;
using kvr::test::typeInto;

const QString kMicrometre = QString(QChar(0x00B5)) + "m";
// What the bus records for a change of the filters or phase retrieval; kGeometry is its
// counterpart for the table, the axis and the geometry mode. The cases compare the whole list, so
// a setting announced as the wrong kind fails.
const QStringList kParams{"reconstruction"};
const QStringList kGeometry{"reconstruction geometry"};
const QString kGuardTitle = "Reconstruction(s) already generated";

// A test first sets up the World, then calls build(), because the page reads the World in its
// constructor. The helpers that find controls dereference the page and so need build() before
// them.
class ReconstructionPage : public kvr::test::EditorPageTest {
protected:
  // Destroyed before the World, which belongs to the base class and to which the page keeps a
  // plain pointer.
  std::unique_ptr<ReconstructionTreeWidget> page;

  // The distances make the derived voxel 0.3 / (0.3 + 0.1) = 0.75 of a detector pixel, and the
  // detector of 200 x 100 pixels gives a derived volume of 200 x 200 x 100. The filters show as 1
  // % and 50 %. Many expected values below rest on these numbers.
  ReconstructionPage() {
    world.width = 200;
    world.height = 100;
    world.d0 = 0.3;
    world.d1 = 0.1;
    world.minTransmission = 0.01f;
    world.apodizationStart = 0.5f;
    world.doPaganin = true;
    world.deltaOverBeta = 40.0f;
  }

  // Manual geometry with values no detector derives.
  void useManualGeometry() {
    // The values differ from axis to axis within each row, so a cell that reads or writes the
    // wrong axis is noticed.
    world.autoGeomConfig = false;
    world.voxelSize_x = 2e-6f;
    world.voxelSize_y = 3e-6f;
    world.voxelSize_z = 4e-6f;
    world.volumeSize_x = 50;
    world.volumeSize_y = 60;
    world.volumeSize_z = 70;
    world.volumePos_x = 1.5f;
    world.volumePos_y = -2.0f;
    world.volumePos_z = 3.0f;
    world.rotationAxis = 0.75f;
  }

  // A volume reconstructed from the project's series, with the record a
  // removal goes by, so that the guard asks.
  void writeStoredReconstruction() {
    writeStoredRadiographs();
    const std::string volume = world.reconstructionDirectory + "/rec_5x5x4.raw";
    boost::filesystem::create_directories(world.reconstructionDirectory);
    kvr::test::writeFile(volume, "data");
    runs::test::vouchFor(volume + ".key", {volume}, {world.projectionsDirectory + "/proj_0000.tif"});
    // Without a volume the World recognises, no question would come up and the cases would fail
    // for a misleading reason. The assertion leaves only this helper: the calling test goes on,
    // already marked as failed.
    ASSERT_TRUE(world.hasReconstructionFiles());
  }

  // A second call replaces the page; references to the earlier page's controls are dangling
  // afterwards.
  ReconstructionTreeWidget& build() {
    page = std::make_unique<ReconstructionTreeWidget>(&world);
    return *page;
  }

public:
  // What the cases of the tables below do with the page.
  SpinBox& spin(const char* name) { return field<SpinBox>(*page, name); }
  QGroupBox& group(const char* name) { return field<QGroupBox>(*page, name); }
  QTableWidget& table() { return field<QTableWidget>(*page, "sizeTableWidget"); }
  QString cell(int row, int column) { return table().item(row, column)->text(); }
  QStringList row(int r) { return {cell(r, 0), cell(r, 1), cell(r, 2)}; }
  // The voxel size a cell shows, in metres: "4.875 µm".
  static float shownVoxel(const QString& shown) {
    // The unit is checked before it is dropped, as only the part before the first space is
    // converted: "4.875 µm" gives 4.875 * 1e-6 m. The text holds no more digits than the cell
    // shows, so the result matches the World's float only for voxel sizes that are short in
    // decimals. Keep this in mind when changing the distances or the detector of the fixture.
    EXPECT_TRUE(shown.endsWith(" " + kMicrometre)) << shown.toStdString();
    return static_cast<float>(shown.section(' ', 0, 0).toDouble() * 1e-6);
  }

  // The user's edit of a cell: it becomes current, then its text changes.
  void editCell(int r, int column, const QString& text) {
    // The page ignores a changed cell while the table has no current item, so the cell is made
    // current first. setText emits cellChanged directly: when it returns, the page has asked its
    // question, changed the World or not, and filled the table again.
    table().setCurrentCell(r, column);
    table().item(r, column)->setText(text);
  }
  void click(QGroupBox& box) {
    // A checkable group box toggles on a click of its title's check box.
    box.setChecked(!box.isChecked());
    // setChecked emits toggled but not clicked, and the page listens to clicked, so that signal is
    // sent by hand with the new state. After a refusal the page has already put the box back when
    // this returns.
    emit box.clicked(box.isChecked());
  }
};

// --- The form and the fields' look ----------------------------------------

struct SetUpCase {
  // Object name of the control in the form, also used as the test's name, so it may hold only
  // letters, digits and underscores.
  const char* field;
  kvr::test::FieldLook look;
  // Expected single step; 0 means it is not checked, for the fields to which the page gives no
  // step of its own.
  double step;
};

// Found by GoogleTest through the argument's type; without it a failing case would be printed as
// the raw bytes of the struct. The other case types have one for the same reason.
void PrintTo(const SetUpCase& c, std::ostream* out) { *out << c.field; }

class FieldSetUp : public ReconstructionPage, public ::testing::WithParamInterface<SetUpCase> {};

TEST_P(FieldSetUp, ModeUnitRangePrecisionStepLocaleAndAlignment) {
  build();
  const SpinBox& f = spin(GetParam().field);
  kvr::test::expectFieldLook(f, GetParam().look);
  if (GetParam().step > 0) {
    EXPECT_EQ(f.singleStep(), GetParam().step);
  }
  EXPECT_EQ(f.locale().language(), QLocale::English);
  EXPECT_EQ(f.alignment(), Qt::AlignLeft | Qt::AlignVCenter);
}

// The number before the closing flag is the precision passed in setUpFields plus three: 1 gives 4
// for the two percent fields, 2 gives 5 for delta / beta and the axis. The maximum of delta / beta
// comes from the form, as setUpFields passes on the field's own maximum.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldSetUp,
    ::testing::Values(SetUpCase{"minTransmissionSpinBox", {2, "%", 1e-10, 100, 4, true}, 0},
                      SetUpCase{"apodizationSpinBox", {0, "%", 0, 100, 4, false}, 10},
                      SetUpCase{"deltaBetaSpinBox", {2, "", 0, std::numeric_limits<double>::max(), 5, true}, 0},
                      SetUpCase{"axisSpinBox", {0, "", -1e10, 1e10, 5, false}, 0.1}),
    [](const auto& info) { return std::string(info.param.field); });

TEST_F(ReconstructionPage, TheTableShowsItsNineCellsWithFixedHeaders) {
  build();
  QTableWidget& t = table();
  ASSERT_EQ(t.rowCount(), 3);
  ASSERT_EQ(t.columnCount(), 3);
  QStringList columns, rows;
  for (int i = 0; i < 3; ++i) {
    columns << t.horizontalHeaderItem(i)->text();
    rows << t.verticalHeaderItem(i)->text();
    EXPECT_EQ(t.verticalHeaderItem(i)->textAlignment(), Qt::AlignCenter);
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(t.item(i, j)->textAlignment(), Qt::AlignCenter);
    }
  }
  EXPECT_EQ(columns, QStringList({"X", "Y", "Z"}));
  EXPECT_EQ(rows, QStringList({"Voxel size (µm)", "ROI (voxels)", "Offset (voxels)"}));
  EXPECT_FALSE(t.horizontalHeader()->sectionsClickable());
  EXPECT_FALSE(t.verticalHeader()->sectionsClickable());
  EXPECT_EQ(t.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(t.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  // The three columns alike, 60 pixels at least, each text with its unit whole.
  for (int column = 0; column < 3; ++column) {
    // fitColumns starts from the header's minimum section size and then gives all three columns
    // the width of the widest one, so both the lower bound and the equality hold whatever the
    // cells contain.
    EXPECT_GE(t.horizontalHeader()->sectionSize(column), 60);
    EXPECT_EQ(t.horizontalHeader()->sectionSize(column), t.horizontalHeader()->sectionSize(0));
    for (int row = 0; row < 3; ++row)
      EXPECT_GT(t.columnWidth(column), t.fontMetrics().horizontalAdvance(t.item(row, column)->text()))
          << t.item(row, column)->text().toStdString();
  }
  EXPECT_EQ(t.verticalHeader()->sectionSize(0), 25);
  page->resize(504, 350);
  page->grab();  // paints the page
  // Both limits are set in the page's paintEvent, so they can be checked only after a paint;
  // grab() causes one without a window on the screen.
  EXPECT_EQ(t.minimumSize(), getTableWidgetFullSize(&t));
  EXPECT_EQ(t.maximumSize(), getTableWidgetFullSize(&t));
}

// --- Filling the page -------------------------------------------------------

TEST_F(ReconstructionPage, FillsFromAManualWorldAndWritesNothingBack) {
  useManualGeometry();
  build();
  EXPECT_TRUE(group("geometryGroupBox").isChecked());
  EXPECT_EQ(row(0), QStringList({"2 " + kMicrometre, "3 " + kMicrometre, "4 " + kMicrometre}));
  EXPECT_EQ(row(1), QStringList({"50", "60", "70"}));
  EXPECT_EQ(row(2), QStringList({"1.5", "-2", "3"}));
  EXPECT_EQ(spin("axisSpinBox").value(), 0.75);
  // Compared as a float because 0.01 has no exact binary form and its scaling to percent may be
  // off in the last digits, while 0.5 gives exactly 50.
  EXPECT_FLOAT_EQ(spin("minTransmissionSpinBox").value(), 1.0);
  EXPECT_EQ(spin("apodizationSpinBox").value(), 50.0);
  EXPECT_TRUE(group("phaseRetrievalGroupBox").isChecked());
  EXPECT_EQ(spin("deltaBetaSpinBox").value(), 40.0);
  // The controls are filled with their signals blocked. A signal that got through would be taken
  // for an edit, and could write a value rounded for display back into the World and announce a
  // change.
  EXPECT_EQ(world.voxelSize_y, 3e-6f);
  EXPECT_EQ(world.rotationAxis, 0.75f);
  EXPECT_TRUE(bus.emitted().isEmpty()) << bus.emitted().join(", ").toStdString();
}

// Only the filters come from the argument; the geometry is read from the World given at
// construction. The page does not keep the argument, so a later edit still goes to its own World
// and the local one may go out of scope.
TEST_F(ReconstructionPage, UpdateUIReadsTheFiltersOfTheGivenWorld) {
  build();
  World other;
  other.minTransmission = 0.05f;
  other.apodizationStart = 0.3f;
  other.doPaganin = false;
  other.deltaOverBeta = 7.0f;
  page->updateUI(&other);
  EXPECT_FLOAT_EQ(spin("minTransmissionSpinBox").value(), 5.0);
  EXPECT_FLOAT_EQ(spin("apodizationSpinBox").value(), 30.0);
  EXPECT_FALSE(group("phaseRetrievalGroupBox").isChecked());
  EXPECT_EQ(spin("deltaBetaSpinBox").value(), 7.0);
  EXPECT_TRUE(bus.emitted().isEmpty());
}

TEST_F(ReconstructionPage, LogsItsCreationAndDestruction) {
  kvr::test::expectPageLog<ReconstructionTreeWidget>(world, "Reconstruction tree widget");
}

// --- One edit of each control ---------------------------------------------

struct EditCase {
  const char* name;
  // The cases are made apart from any fixture object, so each lambda is handed the running test.
  // That is also why the helpers it calls are public in ReconstructionPage.
  std::function<void(ReconstructionPage&)> edit;
  std::function<void(const World&, ReconstructionPage&)> check;
  // The complete list expected on the bus, so a second notification for the same edit fails the
  // case.
  QStringList changesTold;
};

void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

class Edits : public ReconstructionPage, public ::testing::WithParamInterface<EditCase> {};

TEST_P(Edits, StoreTheValueAndNotifyOnce) {
  useManualGeometry();
  writeStoredReconstruction();
  // Registered before the edit, because the question comes up inside the edit call itself.
  dialogs.answerMessageBox(QMessageBox::Ok, kGuardTitle);
  build();
  GetParam().edit(*this);
  GetParam().check(world, *this);
  EXPECT_EQ(bus.emitted(), GetParam().changesTold);
  // Comparing with a single title shows that the question was asked exactly once: showing the
  // stored value again after the edit must not count as another edit.
  EXPECT_EQ(dialogs.askedTitles(), QStringList{kGuardTitle});
}

// Percent fields store a fraction: "0.1 %" becomes 0.001. The arrow case starts from the fixture's
// 50 %, adds one step of 10 and stores 0.6. In the table, row 0 is the voxel size, row 1 the ROI
// and row 2 the offset, and the columns are X, Y and Z, so cell (2, 2) is volumePos_z.
INSTANTIATE_TEST_SUITE_P(
    Controls, Edits,
    ::testing::Values(
        EditCase{"MinTransmission", [](auto& p) { typeInto(p.spin("minTransmissionSpinBox"), "0.1 %"); },
                 [](const World& w, auto&) { EXPECT_FLOAT_EQ(w.minTransmission, 0.001f); }, kParams},
        EditCase{"Apodization", [](auto& p) { typeInto(p.spin("apodizationSpinBox"), "20 %"); },
                 [](const World& w, auto&) { EXPECT_FLOAT_EQ(w.apodizationStart, 0.2f); }, kParams},
        EditCase{"ApodizationArrow", [](auto& p) { p.spin("apodizationSpinBox").stepBy(1); },
                 [](const World& w, auto&) { EXPECT_FLOAT_EQ(w.apodizationStart, 0.6f); }, kParams},
        EditCase{"DeltaOverBeta", [](auto& p) { typeInto(p.spin("deltaBetaSpinBox"), "250"); },
                 [](const World& w, auto&) { EXPECT_EQ(w.deltaOverBeta, 250.0f); }, kParams},
        EditCase{"PhaseRetrievalOff", [](auto& p) { p.click(p.group("phaseRetrievalGroupBox")); },
                 [](const World& w, auto&) {
                   EXPECT_FALSE(w.doPaganin);
                   // Switching phase retrieval off writes doPaganin alone, so the ratio is still
                   // there when it is switched on again.
                   EXPECT_EQ(w.deltaOverBeta, 40.0f);
                 },
                 kParams},
        EditCase{"VoxelSize", [](auto& p) { p.editCell(0, 1, "12.5 " + kMicrometre); },
                 [](const World& w, auto& p) {
                   EXPECT_EQ(w.voxelSize_y, 12.5e-6f);
                   // The neighbouring axis keeps its manual 2 µm, which shows that column 1 writes
                   // to Y only.
                   EXPECT_EQ(w.voxelSize_x, 2e-6f);
                   EXPECT_EQ(p.cell(0, 1), "12.5 " + kMicrometre);
                 },
                 kGeometry},
        EditCase{"RoiTruncated", [](auto& p) { p.editCell(1, 0, "100.9"); },
                 [](const World& w, auto& p) {
                   // 100.9 passes the minimum of 1 and is then cut, not rounded, by the cast to an
                   // integer. The cell shows 100 because the table is filled again from the World
                   // after the edit, replacing the typed text.
                   EXPECT_EQ(w.volumeSize_x, 100);
                   EXPECT_EQ(p.cell(1, 0), "100");
                 },
                 kGeometry},
        EditCase{"Offset", [](auto& p) { p.editCell(2, 2, "-3.5"); },
                 [](const World& w, auto&) { EXPECT_EQ(w.volumePos_z, -3.5f); }, kGeometry},
        EditCase{"Axis", [](auto& p) { typeInto(p.spin("axisSpinBox"), "1.25"); },
                 [](const World& w, auto&) { EXPECT_EQ(w.rotationAxis, 1.25f); }, kGeometry}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The guard refused ------------------------------------------------------

struct RefusalCase {
  const char* name;
  std::function<void(ReconstructionPage&)> edit;
  // Looks only at the control, since the test itself compares the World for all cases.
  std::function<void(ReconstructionPage&)> checkShown;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class Refusals : public ReconstructionPage, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, RestoreTheControlAndWriteNothing) {
  useManualGeometry();
  writeStoredReconstruction();
  dialogs.answerMessageBox(QMessageBox::Cancel, kGuardTitle);
  build();
  // Copied after the page is built and just before the edit, so that the comparison covers the
  // edit alone.
  const World before = world;
  GetParam().edit(*this);
  GetParam().checkShown(*this);
  // The floats are compared exactly, because a refused edit must not even write back a value
  // rounded for display. One axis stands for each row of the table, which is enough while the only
  // cell edited is voxel size X; a case for another cell needs its field added here.
  EXPECT_TRUE(world.minTransmission == before.minTransmission && world.apodizationStart == before.apodizationStart &&
              world.doPaganin == before.doPaganin && world.deltaOverBeta == before.deltaOverBeta &&
              world.autoGeomConfig == before.autoGeomConfig && world.voxelSize_x == before.voxelSize_x &&
              world.volumeSize_y == before.volumeSize_y && world.volumePos_z == before.volumePos_z &&
              world.rotationAxis == before.rotationAxis);
  EXPECT_TRUE(bus.emitted().isEmpty()) << bus.emitted().join(", ").toStdString();
  // One question only: putting the old value back into the control must not be taken for a new
  // edit, which would ask again.
  EXPECT_EQ(dialogs.askedTitles(), QStringList{kGuardTitle});
}

// Each expected value is the one the World held before the edit, in the control's unit: 0.01 shows
// as 1 %, 0.5 as 50 % and 2e-6 m as 2 µm.
INSTANTIATE_TEST_SUITE_P(
    Controls, Refusals,
    ::testing::Values(
        RefusalCase{"MinTransmission", [](auto& p) { typeInto(p.spin("minTransmissionSpinBox"), "0.1 %"); },
                    [](auto& p) { EXPECT_FLOAT_EQ(p.spin("minTransmissionSpinBox").value(), 1.0); }},
        RefusalCase{"Apodization", [](auto& p) { typeInto(p.spin("apodizationSpinBox"), "20 %"); },
                    [](auto& p) { EXPECT_EQ(p.spin("apodizationSpinBox").value(), 50.0); }},
        RefusalCase{"PhaseRetrieval", [](auto& p) { p.click(p.group("phaseRetrievalGroupBox")); },
                    [](auto& p) { EXPECT_TRUE(p.group("phaseRetrievalGroupBox").isChecked()); }},
        RefusalCase{"DeltaOverBeta", [](auto& p) { typeInto(p.spin("deltaBetaSpinBox"), "250"); },
                    [](auto& p) { EXPECT_EQ(p.spin("deltaBetaSpinBox").value(), 40.0); }},
        RefusalCase{"Axis", [](auto& p) { typeInto(p.spin("axisSpinBox"), "1.25"); },
                    [](auto& p) { EXPECT_EQ(p.spin("axisSpinBox").value(), 0.75); }},
        RefusalCase{"VoxelCell", [](auto& p) { p.editCell(0, 0, "12.5 " + kMicrometre); },
                    [](auto& p) { EXPECT_EQ(p.cell(0, 0), "2 " + kMicrometre); }},
        RefusalCase{"UncheckingManualGeometry", [](auto& p) { p.click(p.group("geometryGroupBox")); },
                    [](auto& p) {
                      EXPECT_TRUE(p.group("geometryGroupBox").isChecked());
                      // The switch to automatic and the derivation are one change of the World, so
                      // a refusal stops both. Had the derivation run, the row would read 200, 200,
                      // 100.
                      EXPECT_EQ(p.row(1), QStringList({"50", "60", "70"}));
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- What the table's cells read --------------------------------------------

// A cell reads a typed text as every numeric field does: a voxel size with
// any prefix, a number alone in metres (the cell shows how it was read), and
// a value the reconstruction cannot use refused with a message quoting what
// was typed, the cell then showing its stored value again, nothing asked or
// told.
struct CellCase {
  const char* name;
  int row;
  QString typed;
  // Text of the cell after the edit. It also tells the test what to expect: the manual value of
  // the row's X cell ("2 µm", "50" or "1.5") means a refusal. A case that types a value equal to
  // the stored one would therefore be treated as refused.
  QString shown;
  QString tip;  // the refusal, or how a number alone was read; empty for none
};

void PrintTo(const CellCase& c, std::ostream* out) { *out << c.name; }

class Cells : public ReconstructionPage, public ::testing::WithParamInterface<CellCase> {};

TEST_P(Cells, ReadAsEveryNumericField) {
  const CellCase& c = GetParam();
  // A refused value leaves the stored one, which the cell shows again.
  const bool refused = c.shown == QStringList({"2 " + kMicrometre, "50", "1.5"})[c.row];
  useManualGeometry();
  writeStoredReconstruction();  // a question would fail the test unless the value changes
  if (!refused) dialogs.answerMessageBox(QMessageBox::Ok, kGuardTitle);
  // The page is really shown and waited for, because the tip checked below belongs to a visible
  // cell.
  build().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  // The tool tip is shared by the whole application, so one left by an earlier case would be read
  // as this one's.
  QToolTip::hideText();
  const World before = world;
  editCell(c.row, 0, c.typed);
  kvr::test::deliverPostedEvents();  // the tip shows once the cell's editor has closed
  EXPECT_EQ(cell(c.row, 0), c.shown);
  EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), c.tip);
  if (refused) {
    EXPECT_EQ(world.voxelSize_x, before.voxelSize_x);
    EXPECT_EQ(world.volumeSize_x, before.volumeSize_x);
    EXPECT_EQ(world.volumePos_x, before.volumePos_x);
    EXPECT_TRUE(bus.emitted().isEmpty()) << bus.emitted().join(", ").toStdString();
    // The page checks the typed value before it calls the World's change, so the user is never
    // asked to give up stored reconstructions for a number that would be refused anyway.
    EXPECT_TRUE(dialogs.asked().empty());
  } else {
    // One notification, although the cell is written again when the table is refilled.
    EXPECT_EQ(bus.emitted(), kGeometry);
  }
}

const QString kBare = ": a number typed without a unit is in m.";

// A voxel size typed alone is in metres: "33" is 33 m, shown as 3.3e+7 µm, and "-2" is quoted as
// -2e+06 µm. Zero has a message of its own because the lower bound is exclusive, while 1e-300 m is
// above zero but below the smallest normal float, about 1.18e-38 m or 1.18e-32 µm. The ROI is
// checked before it is cut, so 0.9 is refused instead of becoming 0, and 3e9 is refused instead of
// overflowing the 32-bit count. Offsets have no unit and may be negative.
INSTANTIATE_TEST_SUITE_P(
    Values, Cells,
    ::testing::Values(
        CellCase{"VoxelInMicrometres", 0, "33 " + kMicrometre, "33 " + kMicrometre, ""},
        CellCase{"VoxelInMillimetres", 0, "0.033 mm", "33 " + kMicrometre, ""},
        CellCase{"VoxelWithoutSpace", 0, "33um", "33 " + kMicrometre, ""},
        CellCase{"VoxelAloneInMetres", 0, "0.000033", "33 " + kMicrometre, "'0.000033' is read as 33 " + kMicrometre + kBare},
        CellCase{"VoxelWholeMetres", 0, "33", "3.3e+7 " + kMicrometre, "'33' is read as 3.3e+7 " + kMicrometre + kBare},
        CellCase{"VoxelRoundedAsShown", 0, "12.345678 " + kMicrometre, "12.346 " + kMicrometre, ""},
        // Stored as the float 0.015, which widens to 0.014999999664723873 m: shown by its own digits.
        CellCase{"VoxelOfAFloatsDigits", 0, "15 mm", "15000 " + kMicrometre, ""},
        CellCase{"Text", 0, "abc", "2 " + kMicrometre, "'abc' isn't a number."},
        CellCase{"TextWithAPrefix", 0, "abc mm", "2 " + kMicrometre, "'abc mm' isn't a number."},
        CellCase{"NotANumber", 0, "nan", "2 " + kMicrometre, "'nan' isn't a number."},
        CellCase{"Infinite", 0, "inf", "2 " + kMicrometre, "'inf' isn't a number."},
        CellCase{"ZeroVoxel", 0, "0 " + kMicrometre, "2 " + kMicrometre, "'0 " + kMicrometre + "' must be greater than 0 " + kMicrometre},
        CellCase{"NegativeVoxel", 0, "-2", "2 " + kMicrometre, "'-2' (-2e+06 " + kMicrometre + ") must be greater than 0 " + kMicrometre},
        CellCase{"VoxelBelowFloat", 0, "1e-300", "2 " + kMicrometre,
                 "'1e-300' (1e-294 " + kMicrometre + ") is smaller than the authorized minimum of 1.1754943508222875e-32 " + kMicrometre},
        CellCase{"RoiTruncated", 1, "100.9", "100", ""},
        CellCase{"ZeroRoi", 1, "0", "50", "'0' is smaller than the authorized minimum of 1"},
        CellCase{"RoiBelowOneVoxel", 1, "0.9", "50", "'0.9' is smaller than the authorized minimum of 1"},
        CellCase{"RoiBeyondInt", 1, "3e9", "50", "'3e9' is greater than the authorized maximum of 2147483647"},
        CellCase{"Offset", 2, "-3.5", "-3.5", ""},
        CellCase{"InfiniteOffset", 2, "-inf", "1.5", "'-inf' isn't a number."},
        CellCase{"OffsetBeyondFloat", 2, "1e300", "1.5",
                 "'1e300' is greater than the authorized maximum of 3.4028234663852886e+38"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReconstructionPage, ACellChangeWithoutACurrentItemIsIgnored) {
  useManualGeometry();
  build();
  // setText still emits cellChanged, but the page returns before it reads the cell when no item is
  // current. The text is a valid number, so only that early return keeps it out of the World.
  table().setCurrentItem(nullptr);
  table().item(0, 0)->setText("12.5");
  EXPECT_EQ(world.voxelSize_x, 2e-6f);
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// --- Automatic and manual geometry ------------------------------------------

TEST_F(ReconstructionPage, AutomaticModeShowsTheDerivedGeometryDisabled) {
  // The document derives it at every change of the set-up.
  world.updateAutoGeomConfig();
  build();
  EXPECT_FALSE(group("geometryGroupBox").isChecked());
  // Qt disables the children of a checkable group box while it is unchecked, so the derived values
  // can be read but not edited.
  EXPECT_FALSE(table().isEnabled());
  EXPECT_FALSE(spin("axisSpinBox").isEnabled());
  // The expected size is computed here from the distances, 0.75 of the pixel size, so the test
  // does not merely compare the World with itself.
  EXPECT_FLOAT_EQ(world.voxelSize_x, static_cast<float>(world.getPixelSizeX() * 0.3 / (0.3 + 0.1)));
  EXPECT_FLOAT_EQ(shownVoxel(cell(0, 0)), world.voxelSize_x) << cell(0, 0).toStdString();
  // The detector's width of 200 gives X and Y, its height of 100 gives Z.
  EXPECT_EQ(row(1), QStringList({"200", "200", "100"}));
}

// A project file may hold a volume of other sizes than its detector's,
// reconstructed under them: showing the page rewrites nothing, so the volume
// on disk keeps its name and the slice selector its range.
TEST_F(ReconstructionPage, ShowingTheAutomaticGeometryWritesNothing) {
  // Sizes the fixture's detector would not give: a derivation on showing the page would turn 64,
  // 64, 64 into 200, 200, 100. The page derives only when the user changes the geometry mode.
  world.volumeSize_x = world.volumeSize_y = world.volumeSize_z = 64;
  world.voxelSize_x = world.voxelSize_y = world.voxelSize_z = 5e-6f;
  const World before = world;
  build().show();
  // Refills the page once more after the constructor has done so, as neither filling may write to
  // the World.
  page->updateUI(&world);
  EXPECT_EQ(row(1), QStringList({"64", "64", "64"}));
  EXPECT_EQ(row(0), QStringList({"5 " + kMicrometre, "5 " + kMicrometre, "5 " + kMicrometre}));
  EXPECT_EQ(world.volumeSize_z, before.volumeSize_z);
  EXPECT_EQ(world.voxelSize_x, before.voxelSize_x);
  EXPECT_TRUE(bus.emitted().isEmpty()) << bus.emitted().join(", ").toStdString();
}

TEST_F(ReconstructionPage, CheckingManualKeepsTheAutomaticValues) {
  world.updateAutoGeomConfig();
  build();
  const QStringList voxels = row(0);
  const float voxel = world.voxelSize_x;
  // The page calls updateAutoGeomConfig for both directions of the switch, after setting
  // autoGeomConfig. With the flag now false, that call has to leave the derived values in place as
  // the starting point for manual edits. No reconstruction is stored here, so no answer is
  // prepared.
  click(group("geometryGroupBox"));
  EXPECT_FALSE(world.autoGeomConfig);
  EXPECT_EQ(world.voxelSize_x, voxel);
  EXPECT_EQ(row(0), voxels);
  EXPECT_EQ(row(1), QStringList({"200", "200", "100"}));
  EXPECT_TRUE(table().isEnabled());
  EXPECT_EQ(bus.emitted(), kGeometry);
}

TEST_F(ReconstructionPage, UncheckingManualShowsTheDerivedValuesAtOnce) {
  useManualGeometry();
  build();
  click(group("geometryGroupBox"));
  EXPECT_TRUE(world.autoGeomConfig);
  // d0 * pixel / (d0 + d1): the magnification of the sample on the detector.
  const float voxelX = static_cast<float>(world.getPixelSizeX() * 0.3 / (0.3 + 0.1));
  EXPECT_FLOAT_EQ(world.voxelSize_x, voxelX);
  EXPECT_FLOAT_EQ(shownVoxel(cell(0, 0)), voxelX) << cell(0, 0).toStdString();
  EXPECT_EQ(row(1), QStringList({"200", "200", "100"}));
  // The manual offset of 1.5 is replaced too: the switch rewrites every row of the table, not just
  // the sizes.
  EXPECT_EQ(cell(2, 0), "0");
  // Several fields of the World change, but within one change, so the geometry is announced once.
  EXPECT_EQ(bus.emitted(), kGeometry);
}

// --- Language -----------------------------------------------------------------

TEST_F(ReconstructionPage, ALanguageChangeRetranslatesTheForm) {
  // The page does not derive the geometry when it is built, so this has to come first for the ROI
  // row to read 200, 200, 100 below.
  world.updateAutoGeomConfig();
  build();
  kvr::test::BracketTranslator translator("ReconstructionTreeForm");
  QCoreApplication::installTranslator(&translator);
  QGroupBox& geometry = group("geometryGroupBox");
  // The page retranslates its form when a LanguageChange event reaches it, so the title is waited
  // for instead of read at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return geometry.title() == "[Manual geometry setup]"; }))
      << geometry.title().toStdString();
  EXPECT_EQ(table().verticalHeaderItem(1)->text(), "[ROI (voxels)]");
  EXPECT_EQ(field<QLabel>(*page, "deltaOverBetaLabel").text(), "[Delta / beta:]");
  EXPECT_EQ(row(1), QStringList({"200", "200", "100"})) << "the values are not texts of the form";
  // The translator acts on the whole application, so it is taken out before the next test.
  // Removing it sends a language change as well, which must bring the source texts back.
  QCoreApplication::removeTranslator(&translator);
  EXPECT_TRUE(QTest::qWaitFor([&] { return geometry.title() == "Manual geometry setup"; }));
}

}  // namespace
