// The reconstruction settings page: the fields' look, filling from the World,
// one edit of each control with the notification it sends, the guard's
// refusals, the geometry table's refusals of values the reconstruction cannot
// use, the automatic and manual geometry modes and a language change.

#include "interface/worldWidget/ReconstructionTreeWidget.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTableWidget>
#include <QTest>

#include <boost/filesystem/operations.hpp>

#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>

#include "common/testsupport/TempDir.h"
#include "interface/widgets/WidgetHelpers.h"
#include "interface/widgets/SpinBox.h"
#include "interface/worldWidget/EditorTestSupport.h"
#include "runs/SeriesTestSupport_test.h"

namespace {

using kvr::test::field;
using kvr::test::typeInto;

const QStringList kParams{"reconstruction"};
const QStringList kGeometry{"reconstruction geometry"};
const QString kGuardTitle = "Reconstruction(s) already generated";

class ReconstructionPage : public kvr::test::EditorPageTest {
protected:
  std::unique_ptr<ReconstructionTreeWidget> page;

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
    ASSERT_TRUE(world.hasReconstructionFiles());
  }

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

  // The user's edit of a cell: it becomes current, then its text changes.
  void editCell(int r, int column, const QString& text) {
    table().setCurrentCell(r, column);
    table().item(r, column)->setText(text);
  }
  void click(QGroupBox& box) {
    // A checkable group box toggles on a click of its title's check box.
    box.setChecked(!box.isChecked());
    emit box.clicked(box.isChecked());
  }
};

// --- The form and the fields' look ----------------------------------------

struct SetUpCase {
  const char* field;
  kvr::test::FieldLook look;
  double step;
};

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
  EXPECT_EQ(t.horizontalHeader()->sectionSize(0), 60);
  EXPECT_EQ(t.verticalHeader()->sectionSize(0), 25);
  page->resize(504, 350);
  page->grab();  // paints the page
  EXPECT_EQ(t.minimumSize(), getTableWidgetFullSize(&t));
  EXPECT_EQ(t.maximumSize(), getTableWidgetFullSize(&t));
}

// --- Filling the page -------------------------------------------------------

TEST_F(ReconstructionPage, FillsFromAManualWorldAndWritesNothingBack) {
  useManualGeometry();
  build();
  EXPECT_TRUE(group("geometryGroupBox").isChecked());
  EXPECT_EQ(row(0), QStringList({"2", "3", "4"}));
  EXPECT_EQ(row(1), QStringList({"50", "60", "70"}));
  EXPECT_EQ(row(2), QStringList({"1.5", "-2", "3"}));
  EXPECT_EQ(spin("axisSpinBox").value(), 0.75);
  EXPECT_FLOAT_EQ(spin("minTransmissionSpinBox").value(), 1.0);
  EXPECT_EQ(spin("apodizationSpinBox").value(), 50.0);
  EXPECT_TRUE(group("phaseRetrievalGroupBox").isChecked());
  EXPECT_EQ(spin("deltaBetaSpinBox").value(), 40.0);
  EXPECT_EQ(world.voxelSize_y, 3e-6f);
  EXPECT_EQ(world.rotationAxis, 0.75f);
  EXPECT_TRUE(bus.emitted().isEmpty()) << bus.emitted().join(", ").toStdString();
}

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
  std::function<void(ReconstructionPage&)> edit;
  std::function<void(const World&, ReconstructionPage&)> check;
  QStringList changesTold;
};

void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

class Edits : public ReconstructionPage, public ::testing::WithParamInterface<EditCase> {};

TEST_P(Edits, StoreTheValueAndNotifyOnce) {
  useManualGeometry();
  writeStoredReconstruction();
  dialogs.answerMessageBox(QMessageBox::Ok, kGuardTitle);
  build();
  GetParam().edit(*this);
  GetParam().check(world, *this);
  EXPECT_EQ(bus.emitted(), GetParam().changesTold);
  EXPECT_EQ(dialogs.askedTitles(), QStringList{kGuardTitle});
}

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
                   EXPECT_EQ(w.deltaOverBeta, 40.0f);
                 },
                 kParams},
        EditCase{"VoxelSize", [](auto& p) { p.editCell(0, 1, "12.5"); },
                 [](const World& w, auto& p) {
                   EXPECT_EQ(w.voxelSize_y, static_cast<float>(12.5 * 1e-6));
                   EXPECT_EQ(w.voxelSize_x, 2e-6f);
                   EXPECT_EQ(p.cell(0, 1), "12.5");
                 },
                 kGeometry},
        EditCase{"RoiTruncated", [](auto& p) { p.editCell(1, 0, "100.9"); },
                 [](const World& w, auto& p) {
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
  std::function<void(ReconstructionPage&)> checkShown;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class Refusals : public ReconstructionPage, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, RestoreTheControlAndWriteNothing) {
  useManualGeometry();
  writeStoredReconstruction();
  dialogs.answerMessageBox(QMessageBox::Cancel, kGuardTitle);
  build();
  const World before = world;
  GetParam().edit(*this);
  GetParam().checkShown(*this);
  EXPECT_TRUE(world.minTransmission == before.minTransmission && world.apodizationStart == before.apodizationStart &&
              world.doPaganin == before.doPaganin && world.deltaOverBeta == before.deltaOverBeta &&
              world.autoGeomConfig == before.autoGeomConfig && world.voxelSize_x == before.voxelSize_x &&
              world.volumeSize_y == before.volumeSize_y && world.volumePos_z == before.volumePos_z &&
              world.rotationAxis == before.rotationAxis);
  EXPECT_TRUE(bus.emitted().isEmpty()) << bus.emitted().join(", ").toStdString();
  EXPECT_EQ(dialogs.askedTitles(), QStringList{kGuardTitle});
}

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
        RefusalCase{"VoxelCell", [](auto& p) { p.editCell(0, 0, "12.5"); },
                    [](auto& p) { EXPECT_EQ(p.cell(0, 0), "2"); }},
        RefusalCase{"UncheckingManualGeometry", [](auto& p) { p.click(p.group("geometryGroupBox")); },
                    [](auto& p) {
                      EXPECT_TRUE(p.group("geometryGroupBox").isChecked());
                      EXPECT_EQ(p.row(1), QStringList({"50", "60", "70"}));
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Table values the reconstruction cannot use -----------------------------

struct BadCellCase {
  const char* name;
  int row;
  const char* text;
  const char* shown;
};

void PrintTo(const BadCellCase& c, std::ostream* out) { *out << c.name; }

class BadCells : public ReconstructionPage, public ::testing::WithParamInterface<BadCellCase> {};

TEST_P(BadCells, GetTheStoredValueBackWithoutAskingOrNotifying) {
  useManualGeometry();
  writeStoredReconstruction();  // a question would fail the test: the fake has no answer
  build();
  const BadCellCase& c = GetParam();
  editCell(c.row, 0, c.text);
  EXPECT_EQ(cell(c.row, 0), c.shown);
  EXPECT_EQ(world.voxelSize_x, 2e-6f);
  EXPECT_EQ(world.volumeSize_x, 50);
  EXPECT_EQ(world.volumePos_x, 1.5f);
  EXPECT_TRUE(bus.emitted().isEmpty()) << bus.emitted().join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Values, BadCells,
                         ::testing::Values(BadCellCase{"Text", 0, "abc", "2"},
                                           BadCellCase{"NotANumber", 0, "nan", "2"},
                                           BadCellCase{"Infinite", 0, "inf", "2"},
                                           BadCellCase{"ZeroVoxel", 0, "0", "2"},
                                           BadCellCase{"NegativeVoxel", 0, "-2", "2"},
                                           BadCellCase{"VoxelBelowFloat", 0, "1e-300", "2"},
                                           BadCellCase{"ZeroRoi", 1, "0", "50"},
                                           BadCellCase{"RoiBelowOneVoxel", 1, "0.9", "50"},
                                           BadCellCase{"RoiBeyondInt", 1, "3e9", "50"},
                                           BadCellCase{"InfiniteOffset", 2, "-inf", "1.5"},
                                           BadCellCase{"OffsetBeyondFloat", 2, "1e300", "1.5"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReconstructionPage, ACellChangeWithoutACurrentItemIsIgnored) {
  useManualGeometry();
  build();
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
  EXPECT_FALSE(table().isEnabled());
  EXPECT_FALSE(spin("axisSpinBox").isEnabled());
  EXPECT_FLOAT_EQ(world.voxelSize_x, static_cast<float>(world.getPixelSizeX() * 0.3 / (0.3 + 0.1)));
  const double micrometres = world.voxelSize_x * 1e6;
  EXPECT_NEAR(cell(0, 0).toDouble(), micrometres, micrometres * 1e-3) << "four digits";
  EXPECT_EQ(row(1), QStringList({"200", "200", "100"}));
}

// A project file may hold a volume of other sizes than its detector's,
// reconstructed under them: showing the page rewrites nothing, so the volume
// on disk keeps its name and the slice selector its range.
TEST_F(ReconstructionPage, ShowingTheAutomaticGeometryWritesNothing) {
  world.volumeSize_x = world.volumeSize_y = world.volumeSize_z = 64;
  world.voxelSize_x = world.voxelSize_y = world.voxelSize_z = 5e-6f;
  const World before = world;
  build().show();
  page->updateUI(&world);
  EXPECT_EQ(row(1), QStringList({"64", "64", "64"}));
  EXPECT_EQ(row(0), QStringList({"5", "5", "5"}));
  EXPECT_EQ(world.volumeSize_z, before.volumeSize_z);
  EXPECT_EQ(world.voxelSize_x, before.voxelSize_x);
  EXPECT_TRUE(bus.emitted().isEmpty()) << bus.emitted().join(", ").toStdString();
}

TEST_F(ReconstructionPage, CheckingManualKeepsTheAutomaticValues) {
  world.updateAutoGeomConfig();
  build();
  const QStringList voxels = row(0);
  const float voxel = world.voxelSize_x;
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
  EXPECT_EQ(cell(0, 0), QString::number(voxelX * 1e6, 'g', 4));
  EXPECT_EQ(row(1), QStringList({"200", "200", "100"}));
  EXPECT_EQ(cell(2, 0), "0");
  EXPECT_EQ(bus.emitted(), kGeometry);
}

// --- Language -----------------------------------------------------------------

TEST_F(ReconstructionPage, ALanguageChangeRetranslatesTheForm) {
  world.updateAutoGeomConfig();
  build();
  kvr::test::BracketTranslator translator("ReconstructionTreeForm");
  QCoreApplication::installTranslator(&translator);
  QGroupBox& geometry = group("geometryGroupBox");
  EXPECT_TRUE(QTest::qWaitFor([&] { return geometry.title() == "[Manual geometry setup]"; }))
      << geometry.title().toStdString();
  EXPECT_EQ(table().verticalHeaderItem(1)->text(), "[ROI (voxels)]");
  EXPECT_EQ(field<QLabel>(*page, "deltaOverBetaLabel").text(), "[Delta / beta:]");
  EXPECT_EQ(row(1), QStringList({"200", "200", "100"})) << "the values are not texts of the form";
  QCoreApplication::removeTranslator(&translator);
  EXPECT_TRUE(QTest::qWaitFor([&] { return geometry.title() == "Manual geometry setup"; }));
}

}  // namespace
