// The source page: its fields, what each edit writes to the World and tells
// the bus, the guard, the tube's power and current, the ranges of the tube
// tables and spectra files, the type switch, and a World the page must not
// change by being shown.

#include "interface/worldWidget/SourceWidget.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

#include "interface/widgets/SpinBox.h"
#include "interface/widgets/SpinBoxText.h"
#include "interface/worldWidget/SourceKinds.h"
#include "interface/testing/EventWait.h"
#include "interface/worldWidget/SourceTestSupport.h"
#include "interface/document/StateDifference.h"
#include "interface/bus/WorldAccessor.h"
#include "renderer/source/TubeGrids.h"
#include "renderer/spectrum/Spectrum.h"

namespace {

using kvr::test::kRadiographChange;

using kvr::test::choose;
using kvr::test::field;
using kvr::test::typeInto;
using SourcePage = kvr::test::SourcePageTest;

// The item data of the entry that reads "X-ray tube - reflexion", and the name a switch to it
// stores. It gives type 2, whereas a new World is named "X-ray tube" and has type 1; both types
// are shown by this one entry.
const QString kReflexion = "X-ray tube - Extended";
const QString kTransmission = "X-ray tube - transmission";
const QString kMonochromatic = "Monochromatic";
constexpr double kHighest = std::numeric_limits<double>::max();

// Sets type and name together, as the page reads the type for its layout and the name for the
// list. Anode and voltage stay as they were, so a test can combine the tube with an anode or a
// voltage it does not support.
void useTransmission(World& w) {
  w.source.type = 3;
  w.source.name = kTransmission.toStdString();
}

// The gap is in millimetres, the unit of the files' column headings. The file's gap range is left
// alone: filling minGap and maxGap is the page's work when it shows the source.
void useSpectraFile(World& w, const char* file, double gap) {
  w.source.type = 0;
  w.source.name = file;
  w.source.gap = gap;
}

// Energy and sigma stay the World's own, 100 keV and 1000 eV, and the expected widths of the tests
// below are worked out from them.
void useMonochromatic(World& w) {
  w.source.type = 4;
  w.source.name = kMonochromatic.toStdString();
}

// --- Field set-up ---------------------------------------------------------

struct SetUpCase {
  // Becomes the last part of the test's name, so it must be unique in the list and hold only
  // letters, digits and underscores.
  const char* name;
  const char* field;
  // Run on the World before the page is built; null leaves a new World, which is a reflexion tube.
  std::function<void(World&)> arrange;
  kvr::test::FieldLook look;
};

// GoogleTest finds this by argument type and prints the case's name in a failure, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const SetUpCase& c, std::ostream* out) { *out << c.name; }

class FieldSetUp : public SourcePage, public ::testing::WithParamInterface<SetUpCase> {};

TEST_P(FieldSetUp, ModeUnitRangePrecisionAndStep) {
  const SetUpCase& c = GetParam();
  // The World must be arranged before build(): the page picks the tube's or the file's ranges
  // while it is constructed, and nothing here refreshes it later.
  if (c.arrange) c.arrange(world);
  build();
  kvr::test::expectFieldLook(spin(c.field), c.look);
}

// The limits are in the field's base unit, not the World's: the 10 and 20 mm columns of "TwoGaps"
// appear as 0.01 and 0.02 m, and an anode of 1 to 100 µm as 1e-6 to 100e-6 m. The anode field
// appears twice because one spin box serves both tubes, as an angle in degrees or a thickness in
// metres. Energy, flux and ring current need no arranging, since those fields are set up whatever
// the source is.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldSetUp,
    ::testing::Values(
        SetUpCase{"Current", "tubePowerCurrentSpinBox", nullptr, {4, "A", std::numeric_limits<double>::min(), kHighest,
                  5, true}},
        SetUpCase{"Voltage", "voltageSpinBox", nullptr, {4, "V", 20000, 1000000, 4, false}},
        SetUpCase{"AnodeAngle", "anodeDataSpinBox", nullptr, {0, QString(QChar(0x00B0)), 5, 30, 4, false}},
        SetUpCase{"AnodeThickness", "anodeDataSpinBox", useTransmission, {3, "m", 1e-6, 100e-6, 4, true}},
        SetUpCase{"TransmissionVoltage", "voltageSpinBox", useTransmission, {4, "V", 2000, 278000, 4, false}},
        SetUpCase{"Gap", "gapSpinBox", [](World& w) { useSpectraFile(w, "TwoGaps", 10); }, {4, "m", 0.01, 0.02, 4,
                  false}},
        SetUpCase{"RingCurrent", "ringCurrentSpinBox", nullptr, {4, "A", std::numeric_limits<double>::min(), kHighest,
                  5, true}},
        SetUpCase{"Flux", "monochromaticFluxSpinBox", nullptr, {2, "", std::numeric_limits<float>::min(),
                  std::numeric_limits<float>::max(), 5, true}},
        SetUpCase{"Energy", "energySpinBox", nullptr, {4, "eV", 1000, 1000000, 4, false}},
        SetUpCase{"EnergyWidth", "sigmaEnergySpinBox", nullptr, {0, "%", 0, 300, 6, false}},
        SetUpCase{"SpotWidth", "spotWidthSpinBox", nullptr, {3, "m", 0, kHighest, 5, true}},
        SetUpCase{"SpotHeight", "spotHeightSpinBox", nullptr, {3, "m", 0, kHighest, 5, true}}),
    [](const auto& info) { return std::string(info.param.name); });

// Texts and item data are compared apart because they differ for the reflexion tube: the text is
// translated for the user, while the data is the name stored in the World and must not follow the
// language.
TEST_F(SourcePage, TypeListHoldsTheSpectraFilesThenTheThreeKinds) {
  build();
  const QComboBox& types = list("typeComboBox");
  QStringList texts, names;
  for (int i = 0; i < types.count(); ++i) {
    texts << types.itemText(i);
    names << types.itemData(i).toString();
  }
  EXPECT_EQ(texts, (QStringList{"OneGap", "TwoGaps", "X-ray tube - reflexion", "X-ray tube - transmission",
                                "Monochromatic"}));
  EXPECT_EQ(names, (QStringList{"OneGap", "TwoGaps", kReflexion, kTransmission, kMonochromatic}));
}

TEST_F(SourcePage, FillsTheFixedListsAndTheSampling) {
  // Both values are set away from the ones a new World has, so a page that ignored the World and
  // showed its form's defaults would fail here.
  world.components = 12;
  world.componentsStrategy = "Optimized";
  build();
  EXPECT_EQ(list("spectrumSamplesComboBox").currentText(), "Optimized sampling");
  EXPECT_EQ(list("spectrumSamplesComboBox").itemData(1).toString(), "Linear");
  EXPECT_EQ(field<QSpinBox>(*page, "spectrumSamplesSpinBox").value(), 12);
  EXPECT_EQ(field<QSpinBox>(*page, "spectrumSamplesSpinBox").maximum(), 100);
  const QComboBox& modes = list("sourcePowerModeComboBox");
  // The checks below read entries 0 and 1, so a wrong count ends the test at once.
  ASSERT_EQ(modes.count(), 2);
  EXPECT_EQ(modes.itemData(0).toString(), "power");
  EXPECT_EQ(modes.itemData(1).toString(), "current");
  EXPECT_EQ(list("anodeCompoundComboBox").count(), 3) << "the tube folder's tables";
}

TEST_F(SourcePage, LogsItsCreationAndDestruction) { kvr::test::expectPageLog<SourceWidget>(world, "Source widget"); }

// --- A World the page only shows ----------------------------------------------

TEST_F(SourcePage, ANewWorldIsShownAsItIs) {
  // Taken before the page exists, so that anything the constructor writes shows up as a
  // difference, including the gap range that stored() adds.
  const QJsonObject before = stored();
  build();
  EXPECT_EQ(stored(), before);
  EXPECT_EQ(world.source.name, "X-ray tube");
  EXPECT_EQ(world.source.type, 1);
  EXPECT_TRUE(bus.emitted().isEmpty()) << bus.emitted().join(", ").toStdString();
  // The World's type is 1 and its name "X-ray tube", which no entry carries as data. The entry is
  // found from the type, and types 1 and 2 lead to the same one.
  EXPECT_EQ(list("typeComboBox").currentData().toString(), kReflexion);
  EXPECT_EQ(field<QStackedWidget>(*page, "sourceStackedWidget").currentWidget()->objectName(), "pageTube");
  EXPECT_EQ(list("sourcePowerModeComboBox").currentText(), "Current");
  EXPECT_EQ(spin("tubePowerCurrentSpinBox").text(), "10 µA");
  EXPECT_EQ(list("anodeCompoundComboBox").currentText(), "Tungsten");
  EXPECT_EQ(spin("voltageSpinBox").text(), "100 kV");
  EXPECT_TRUE(field<QLabel>(*page, "sourceStatusLabel").isHidden());
}

TEST_F(SourcePage, AMissingSpectraFileIsShownMissingAndKept) {
  useSpectraFile(world, "Undulator", 12);
  // The ring current is stored in milliamperes in the same member that holds microamperes for a
  // tube, so 200 has to read "200 mA" below.
  world.source.multiplier = 200;
  const QJsonObject before = stored();
  build();
  EXPECT_EQ(stored(), before);
  EXPECT_TRUE(bus.emitted().isEmpty()) << bus.emitted().join(", ").toStdString();
  // Only the text is marked as missing. The data keeps the bare name, so the entry still stands
  // for the source as it is stored.
  EXPECT_EQ(list("typeComboBox").currentText(), "Undulator (missing)");
  EXPECT_EQ(list("typeComboBox").currentData().toString(), "Undulator");
  EXPECT_EQ(field<QStackedWidget>(*page, "sourceStackedWidget").currentWidget()->objectName(), "pageSynchrotron");
  EXPECT_EQ(spin("ringCurrentSpinBox").text(), "200 mA");
  const QLabel& status = field<QLabel>(*page, "sourceStatusLabel");
  EXPECT_FALSE(status.isHidden());
  // The failed spectrum is not mentioned as well: its own reason is added only when no missing
  // file or table explains it.
  EXPECT_EQ(status.text(), "The spectra file \"Undulator\" is missing from the resources folder.");
}

TEST_F(SourcePage, AMissingAnodeTableIsShownMissingAndKept) {
  useTransmission(world);
  // The resources have a Molybdenum table for the reflexion tube but none for the transmission
  // tube, so the anode is missing from this folder only.
  world.source.anodeCompound = "Molybdenum";
  const QJsonObject before = stored();
  build();
  EXPECT_EQ(stored(), before);
  EXPECT_EQ(list("anodeCompoundComboBox").currentText(), "Molybdenum (missing)");
  EXPECT_EQ(field<QLabel>(*page, "sourceStatusLabel").text(),
            "The anode table \"Molybdenum\" is missing from the tube folder.");
}

// With the project's owner computing the set-up's spectrum off the window's
// thread, the page never computes one: its ranges are the tube tables' own,
// known before any spectrum is, and its status line is the owner's word,
// read again when the owner says the spectrum has come.
TEST_F(SourcePage, ThePublishedSpectrumIsTheOneShown) {
  // A spectrum the page would fail to compute: the owner's says otherwise.
  world.source.anodeAngle = 40;  // beyond the tables' 30 degrees
  // No spectrum, no error and still being computed, which is the state a page meets when it opens
  // before the owner has finished.
  SetupSpectrum shown{nullptr, {}, true};
  int reads = 0;
  // The reader captures by reference: assigning to shown below changes what the next read returns,
  // and reads counts how often the page asks.
  page = std::make_unique<SourceWidget>(&world, nullptr, [&] {
    ++reads;
    return shown;
  });
  EXPECT_EQ(reads, 1);
  const TubeRanges tables = tubeRanges(TubeKind::Reflection);
  // These limits must already be there although the reader has no spectrum, since the page takes
  // them from the tube tables by the source's type.
  EXPECT_EQ(spin("voltageSpinBox").acceptedMinimum(), tables.minVoltage) << "the ranges waited for the spectrum";
  EXPECT_EQ(spin("voltageSpinBox").acceptedMaximum(), tables.maxVoltage);
  EXPECT_EQ(spin("anodeDataSpinBox").acceptedMaximum(), tables.maxSecond);
  EXPECT_TRUE(field<QLabel>(*page, "sourceStatusLabel").isHidden()) << "a spectrum being computed is no failure";

  // A change of the reader's answer does nothing by itself. The status line moves only when
  // followSpectrum() makes the page read again.
  shown = {nullptr, "no data for the owner", false};
  page->followSpectrum();
  EXPECT_EQ(field<QLabel>(*page, "sourceStatusLabel").text(), "The spectrum cannot be computed: no data for the owner");
  Spectrum published;
  shown = {&published, {}, false};
  page->followSpectrum();
  EXPECT_TRUE(field<QLabel>(*page, "sourceStatusLabel").isHidden());
  page->updateUI();
  EXPECT_TRUE(field<QLabel>(*page, "sourceStatusLabel").isHidden());
  // One read by the constructor, one by each of the two followSpectrum() calls and one by
  // updateUI(). A higher number would mean that a single refresh asks more than once.
  EXPECT_EQ(reads, 4);
}

TEST_F(SourcePage, ASpectrumThatFailsStillOpensThePageWithItsReason) {
  world.source.anodeAngle = 40;  // beyond the tables' 30 degrees
  const QJsonObject before = stored();
  build();
  EXPECT_EQ(stored(), before);
  EXPECT_EQ(spin("anodeDataSpinBox").text(), "40 °") << "the stored angle, as it is";
  EXPECT_TRUE(spin("anodeDataSpinBox").holdsOutsideValue());
  // The ranges come from the tables, not from the computed spectrum, so the page stays usable
  // while the spectrum fails and the user can type a valid angle.
  EXPECT_EQ(spin("voltageSpinBox").acceptedMaximum(), 1000000) << "the tables' range";
  const QString status = field<QLabel>(*page, "sourceStatusLabel").text();
  EXPECT_TRUE(status.startsWith("The spectrum cannot be computed: ")) << status.toStdString();
  EXPECT_TRUE(status.contains("anode angle 40")) << status.toStdString();
  // The repair clears the line once the page is told the change (the main
  // window tells it every change of what the radiographs are made from).
  typeInto(spin("anodeDataSpinBox"), "20");
  // The edit has reached the World, but the status line is refreshed by the call below, which
  // computes the spectrum again because this page has no reader.
  EXPECT_EQ(world.source.anodeAngle, 20);
  page->followSpectrum();
  EXPECT_TRUE(field<QLabel>(*page, "sourceStatusLabel").isHidden());
}

TEST_F(SourcePage, AnEmptyTubeFolderIsReportedAndTheAnodeKept) {
  resources.remove("transmissionTube/Tungsten");
  useTransmission(world);
  // The answer must be queued before build(), because the message box opens while the page is
  // being constructed.
  dialogs.answerMessageBox(QMessageBox::Ok, "Missing database");
  build();
  ASSERT_EQ(dialogs.asked().size(), 1u);
  EXPECT_EQ(dialogs.asked()[0].text, "Cannot find the anode compound in the database. Compound: Tungsten");
  EXPECT_EQ(dialogs.asked()[0].messageBox.icon, QMessageBox::Warning);
  EXPECT_EQ(world.source.anodeCompound, "Tungsten");
}

// --- One edit of each field -------------------------------------------------

struct EditCase {
  // Used as the test's name by both suites that run these cases, so it must be unique and hold
  // only letters, digits and underscores.
  const char* name;
  std::function<void(World&)> arrange;
  // Receives the fixture, not a widget, because the page does not exist yet when the table of
  // cases is made.
  std::function<void(SourcePage&)> act;
  // Run only where the edit goes through. The refused edits compare the World and the fields with
  // what they were before.
  std::function<void(const World&, SourcePage&)> check;
  // The exact list of notifications expected on the bus, so a doubled one fails as well as a
  // missing one.
  QStringList changesTold;
};

void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

// The lambda keeps bare pointers and runs long after this call, so both arguments have to be
// string literals or live as long as the table of cases.
std::function<void(SourcePage&)> typing(const char* fieldName, const char* text) {
  return [fieldName, text](SourcePage& p) { typeInto(p.spin(fieldName), text); };
}

// The voltage slider's stops over the reflexion tube's tables (20 kV to 1 MV).
const std::vector<double>& reflexionStops() {
  // A local static is built on first use. The table of edits below already calls this function
  // while the file's globals are being initialized, before any test runs.
  static const std::vector<double> stops = sourcepage::voltageStops(20000, 1000000);
  return stops;
}

// QSlider reports a change only when the value differs, so a case must slide to a position the
// page does not already show: 12 for a gap of 10, for example.
std::function<void(SourcePage&)> sliding(const char* fieldName, int value) {
  return [fieldName, value](SourcePage& p) { field<QSlider>(*p.page, fieldName).setValue(value); };
}

// The entry is looked up by its visible text when the edit runs, as the lists are filled only once
// the page is built.
std::function<void(SourcePage&)> choosing(const char* listName, const char* entry) {
  return [listName, entry](SourcePage& p) { choose(p.list(listName), p.list(listName).findText(entry)); };
}

// A consistent pair at the new World's 100 kV: 10 W / 100 kV is 1e-4 A, or 100 µA. A power above 0
// is what puts the page in power mode.
void inPowerMode(World& w) {
  w.source.power = 10;
  w.source.multiplier = 100;
}

// One user edit per row, shared by the two suites below: FieldEdit lets it through and RefusedEdit
// has it refused. A row added here is therefore tested both ways, and it must be an edit that the
// guard asks about once and that announces one change of the radiographs. Otherwise the second
// suite's single queued answer does not fit.
const std::vector<EditCase> kEdits{
    {"Power", inPowerMode, typing("tubePowerCurrentSpinBox", "20"),
     [](const World& w, SourcePage&) {
       EXPECT_EQ(w.source.power, 20);
       // 20 W at 100 kV is 2e-4 A. The current has to follow the power typed, because the spectrum
       // is computed from the current.
       EXPECT_EQ(w.source.multiplier, 200);
     },
     kRadiographChange},
    {"Current", nullptr, typing("tubePowerCurrentSpinBox", "50 µA"),
     [](const World& w, SourcePage& p) {
       // Typed in amperes with a prefix, stored in microamperes. The comparison tolerates the
       // rounding of the conversion.
       EXPECT_DOUBLE_EQ(w.source.multiplier, 50);
       EXPECT_EQ(w.source.power, 0);
       EXPECT_EQ(p.spin("tubePowerCurrentSpinBox").styleSheet(), "");
     },
     kRadiographChange},
    {"AnodeCompound", nullptr, choosing("anodeCompoundComboBox", "Molybdenum"),
     [](const World& w, SourcePage&) { EXPECT_EQ(w.source.anodeCompound, "Molybdenum"); }, kRadiographChange},
    {"Voltage", nullptr, typing("voltageSpinBox", "50 kV"),
     [](const World& w, SourcePage& p) {
       EXPECT_EQ(w.source.voltage, 50000);
       // The slider's position is an index into the stops, not a voltage, so it has to be looked
       // up before it can be compared.
       EXPECT_EQ(reflexionStops()[field<QSlider>(*p.page, "voltageSlider").value()], 50000);
     },
     kRadiographChange},
    {"VoltageSlider", nullptr, sliding("voltageSlider", sourcepage::nearestStop(reflexionStops(), 60000)),
     [](const World& w, SourcePage& p) {
       // Exactly 60 kV is expected, so 60 kV must itself be one of the stops and not merely lie
       // near one.
       EXPECT_EQ(w.source.voltage, 60000);
       EXPECT_EQ(p.spin("voltageSpinBox").text(), "60 kV");
     },
     kRadiographChange},
    {"AnodeAngle", nullptr, typing("anodeDataSpinBox", "20"),
     [](const World& w, SourcePage&) { EXPECT_EQ(w.source.anodeAngle, 20); }, kRadiographChange},
    {"AnodeThickness", useTransmission, typing("anodeDataSpinBox", "5 µm"),
     [](const World& w, SourcePage&) { EXPECT_DOUBLE_EQ(w.source.anodeThickness, 5); }, kRadiographChange},
    {"Gap", [](World& w) { useSpectraFile(w, "TwoGaps", 10); }, typing("gapSpinBox", "15 mm"),
     [](const World& w, SourcePage& p) {
       // The field works in metres, while the World and the slider hold millimetres: "15 mm" is
       // 0.015 in the field and 15 in both of the others.
       EXPECT_DOUBLE_EQ(w.source.gap, 15);
       EXPECT_EQ(field<QSlider>(*p.page, "gapSlider").value(), 15);
     },
     kRadiographChange},
    {"GapSlider", [](World& w) { useSpectraFile(w, "TwoGaps", 10); }, sliding("gapSlider", 12),
     [](const World& w, SourcePage& p) {
       // An exact comparison is possible because the slider already counts in whole millimetres,
       // so no unit conversion can round the value.
       EXPECT_EQ(w.source.gap, 12);
       EXPECT_EQ(p.spin("gapSpinBox").text(), "12 mm");
     },
     kRadiographChange},
    {"RingCurrent", [](World& w) { useSpectraFile(w, "TwoGaps", 10); }, typing("ringCurrentSpinBox", "200 mA"),
     [](const World& w, SourcePage&) { EXPECT_DOUBLE_EQ(w.source.multiplier, 200); }, kRadiographChange},
    {"Flux", useMonochromatic, typing("monochromaticFluxSpinBox", "3"),
     [](const World& w, SourcePage&) { EXPECT_EQ(w.source.multiplier, 3); }, kRadiographChange},
    {"EnergyWidth", useMonochromatic, typing("sigmaEnergySpinBox", "10"),
     [](const World& w, SourcePage&) { EXPECT_DOUBLE_EQ(w.source.sigmaEnergy, 10 * 100000 / 235.5); },
     kRadiographChange},
    {"SpotWidth", nullptr, typing("spotWidthSpinBox", "5 µm"),
     [](const World& w, SourcePage&) { EXPECT_DOUBLE_EQ(w.source.dim_x, 5e-6); }, kRadiographChange},
    {"SpotHeight", nullptr, typing("spotHeightSpinBox", "2 µm"),
     [](const World& w, SourcePage&) { EXPECT_DOUBLE_EQ(w.source.dim_y, 2e-6); }, kRadiographChange},
    {"Samples", nullptr, [](SourcePage& p) { field<QSpinBox>(*p.page, "spectrumSamplesSpinBox").setValue(12); },
     [](const World& w, SourcePage&) { EXPECT_EQ(w.components, 12); }, kRadiographChange},
    {"SamplingStrategy", nullptr, choosing("spectrumSamplesComboBox", "Optimized sampling"),
     [](const World& w, SourcePage&) { EXPECT_EQ(w.componentsStrategy, "Optimized"); }, kRadiographChange},
    {"TypeMonochromatic", nullptr, choosing("typeComboBox", "Monochromatic"),
     [](const World& w, SourcePage& p) {
       // The name, the type and the page shown must change together: the file format keeps the
       // name, the spectrum depends on the type, and the user sees the fields of the page.
       EXPECT_EQ(w.source.name, "Monochromatic");
       EXPECT_EQ(w.source.type, 4);
       EXPECT_EQ(field<QStackedWidget>(*p.page, "sourceStackedWidget").currentWidget()->objectName(),
                 "pageMonochromatic");
     },
     kRadiographChange},
};

class FieldEdit : public SourcePage, public ::testing::WithParamInterface<EditCase> {};

// No radiographs are stored here, so the guard has nothing to ask about. The last check makes sure
// of it, and the check before it compares the whole list of notifications.
TEST_P(FieldEdit, WritesTheWorldAndNotifiesOnce) {
  const EditCase& c = GetParam();
  if (c.arrange) c.arrange(world);
  build();
  c.act(*this);
  c.check(world, *this);
  EXPECT_EQ(bus.emitted(), c.changesTold);
  EXPECT_TRUE(dialogs.asked().empty()) << dialogs.askedTitles().join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Edits, FieldEdit, ::testing::ValuesIn(kEdits),
                         [](const auto& info) { return std::string(info.param.name); });

// Stored radiographs and a refused guard: the World as it was, every field as it was.
class RefusedEdit : public SourcePage, public ::testing::WithParamInterface<EditCase> {};

// Writing the World and showing the value are separate steps, so a refused edit could leave the
// field, or its slider, at a value the World does not have. Comparing the text of every spin box,
// slider and list catches such a partner field too.
TEST_P(RefusedEdit, LeavesTheWorldAndPutsTheFieldBack) {
  const EditCase& c = GetParam();
  if (c.arrange) c.arrange(world);
  // The stored radiographs are what makes the guard ask. Without them each edit would be applied
  // silently.
  writeStoredRadiographs();
  build();
  const QJsonObject before = stored();
  // Read after build(), since what counts is the page just before the edit, with its lists filled
  // and its ranges set.
  const QStringList shown = shownFields();
  dialogs.answerMessageBox(QMessageBox::Cancel, kvr::test::kProjectionsGuardTitle);
  c.act(*this);
  EXPECT_EQ(stored(), before);
  EXPECT_EQ(shownFields(), shown);
  EXPECT_TRUE(bus.emitted().isEmpty()) << bus.emitted().join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Edits, RefusedEdit, ::testing::ValuesIn(kEdits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SourcePage, AnUnknownSamplingEntryIsAnError) {
  build();
  try {
    // The signal is raised by hand because the list has only entries 0 and 1, so no user choice
    // could give index 2.
    emit list("spectrumSamplesComboBox").activated(2);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Invalid sampling type.");
  }
  EXPECT_EQ(world.componentsStrategy, "Linear");
}

// --- Power and current ----------------------------------------------------------

TEST_F(SourcePage, PowerModeHoldsThePowerWhileTheVoltageChanges) {
  inPowerMode(world);
  build();
  EXPECT_EQ(list("sourcePowerModeComboBox").currentText(), "Power");
  EXPECT_EQ(spin("tubePowerCurrentSpinBox").text(), "10 W");
  typeInto(spin("voltageSpinBox"), "50 kV");
  EXPECT_EQ(world.source.power, 10);
  // 10 W / 50 kV is 2e-4 A, or 200 µA: halving the voltage doubles the 100 µA the World started
  // with, and the field goes on showing the power.
  EXPECT_EQ(world.source.multiplier, 200);
  EXPECT_EQ(spin("tubePowerCurrentSpinBox").text(), "10 W");
}

TEST_F(SourcePage, CurrentModeHoldsTheCurrentWhileTheVoltageChanges) {
  world.source.multiplier = 100;
  build();
  typeInto(spin("voltageSpinBox"), "50 kV");
  // The counterpart of the test above: with a power of 0 the voltage edit must leave the current
  // alone and must not start holding a power.
  EXPECT_EQ(world.source.multiplier, 100);
  EXPECT_EQ(world.source.power, 0);
}

TEST_F(SourcePage, SwitchingBetweenPowerAndCurrentKeepsTheTube) {
  inPowerMode(world);
  build();
  choose(list("sourcePowerModeComboBox"), 1);
  EXPECT_EQ(world.source.multiplier, 100);
  // Current mode is stored as a power that is not above 0. The switch writes -1, while a World
  // that never was in power mode has 0, as the test above shows.
  EXPECT_EQ(world.source.power, -1);
  EXPECT_EQ(spin("tubePowerCurrentSpinBox").text(), "100 µA");
  EXPECT_EQ(spin("tubePowerCurrentSpinBox").unit(), "A");
  choose(list("sourcePowerModeComboBox"), 0);
  // The power is worked out again from the tube as it stands: 100 µA at 100 kV is 10 W. The tube
  // runs as before, which is why nothing is announced.
  EXPECT_DOUBLE_EQ(world.source.power, 10);
  EXPECT_EQ(spin("tubePowerCurrentSpinBox").text(), "10 W");
  EXPECT_TRUE(bus.emitted().isEmpty()) << "how the tube is held changes no image";
}

TEST_F(SourcePage, ANewEnergyKeepsTheRelativeWidth) {
  useMonochromatic(world);
  build();
  // 1000 eV x 235.5 / 100000 eV is 2.355 %.
  EXPECT_EQ(spin("sigmaEnergySpinBox").text(), "2.355 %");
  typeInto(spin("energySpinBox"), "50 keV");
  EXPECT_EQ(world.source.energy, 50000);
  // Half the energy gives half the sigma, 1000 x 50 / 100 = 500 eV, so the percentage stays.
  // Keeping the sigma instead would have made the field jump to 4.71 %.
  EXPECT_DOUBLE_EQ(world.source.sigmaEnergy, 500);
  EXPECT_EQ(spin("sigmaEnergySpinBox").text(), "2.355 %");
}

// Multiplied before it is divided, the width of a line of 12 eV at 20 keV
// comes back whole when 15 keV is typed and then 20 keV (divided first it
// came back as 11.999999999999998 eV); the width field names it.
TEST_F(SourcePage, AnEnergyTypedBackGivesTheWidthBack) {
  useMonochromatic(world);
  world.source.energy = 20000;
  world.source.sigmaEnergy = 12;
  build();
  EXPECT_EQ(spin("sigmaEnergySpinBox").text(), "0.1413 %");
  typeInto(spin("energySpinBox"), "15 keV");
  // 12 x 15000 / 20000 is 9 and, two lines on, 9 x 20000 / 15000 is 12. Both are compared exactly,
  // as a rounding left over from each edit would pile up while the user tries energies.
  EXPECT_EQ(world.source.sigmaEnergy, 9);
  typeInto(spin("energySpinBox"), "20 keV");
  EXPECT_EQ(world.source.sigmaEnergy, 12);
  // A detour to another width, so that typing 0.1413 % afterwards is a real edit and not the value
  // the field already holds.
  typeInto(spin("sigmaEnergySpinBox"), "1 %");
  typeInto(spin("sigmaEnergySpinBox"), "0.1413 %");
  EXPECT_EQ(world.source.sigmaEnergy, 12);
}

// The width shows as many digits as name the line: typed back (after
// another width) it is the line's sigma to the bit. In binary 0.1884 % of
// 10 keV came back as 8.000000000000002 eV, and 44.7 % as 1898.0891 eV.
struct WidthCase {
  double energy;
  // The line's spread in eV. The width in percent follows as sigma x 235.5 / energy, for example 8
  // x 235.5 / 10000 = 0.1884.
  double sigma;
  // Compared with the field's text and then typed back, so it must be written just as the field
  // shows it, with all its digits. At 12345 eV a sigma of 7 eV needs 17 decimals.
  const char* shown;
};

TEST_F(SourcePage, TheWidthShownTypedBackIsTheLine) {
  const WidthCase cases[] = {
      {10000, 8, "0.1884 %"},       {10000, 1898, "44.6979 %"}, {10000, 1899, "44.72145 %"},
      {20000, 10, "0.11775 %"},     {20000, 12, "0.1413 %"},    {1000, 1, "0.2355 %"},
      {100000, 1000, "2.355 %"},    {12345, 7, "0.13353584447144592 %"},
      {50000, 8, "0.03768 %"},  // a monochromator's width, below a tenth of a percent
  };
  useMonochromatic(world);
  for (const WidthCase& c : cases) {
    world.source.energy = c.energy;
    world.source.sigmaEnergy = c.sigma;
    build();
    // Looked up again on each pass, because build() replaces the page and a reference to the
    // previous page's field would dangle.
    SpinBox& width = spin("sigmaEnergySpinBox");
    EXPECT_EQ(width.text(), c.shown) << c.sigma << " eV at " << c.energy;
    // Without this step the next one would type the value already there, and the sigma would match
    // without having been worked out from the text.
    typeInto(width, "1 %");
    typeInto(width, c.shown);
    EXPECT_EQ(world.source.sigmaEnergy, c.sigma) << c.shown;
    EXPECT_EQ(width.text(), c.shown);
  }
}

// Whole widths and tenths of an eV at energies whose ratio to 235.5 ends and
// whose ratio never ends, every whole width of the range at 1.49 keV (where
// 742 of its 1898 came back otherwise in binary, and 348 still would from a
// percent of 17 digits read on its shortest text): the shown text read back
// by the field gives the sigma to the bit.
struct WidthSweep {
  double energy;
  // The smaller of this and 300 % of the energy ends the sweep of whole widths, which keeps the
  // high energies short: 300 % of 10 keV would be 12738 eV, and the sweep stops at 1500.
  double highestWhole;  // eV; the range's top at most
  double highestTenth;  // eV
};

TEST_F(SourcePage, EveryWidthOfTheRangeTypedBackIsTheLine) {
  useMonochromatic(world);
  build();
  // The field's own settings are taken from the page, so the sweep formats and reads text under
  // the rules a user meets, without typing thousands of values into the widget.
  const spinbox::NumberField field = spin("sigmaEnergySpinBox").numberField();
  // Follows the path of a user copying the shown text: sigma to percent, percent to text, text to
  // number, number to sigma. The sigma returned must equal the one put in, bit for bit.
  const auto typedBack = [&field](double sigma, double energy) {
    Source line;
    line.energy = energy;
    line.sigmaEnergy = sigma;
    const spinbox::ParsedText typed = spinbox::readText(spinbox::shownText(sourcepage::shownEnergyWidth(line), field), field);
    // A refused text gives -1, which no swept sigma can equal, so it is counted as a miss.
    return typed.accepted ? sourcepage::energyWidthSigma(spinbox::shownValue(typed.value, field), energy) : -1.0;
  };
  // Stands for no cap: the minimum below then gives 300 % of the energy, which at 1490 eV is
  // 1898.09 eV, so the sweep runs up to 1898.
  const double wholeRange = std::numeric_limits<double>::max();
  const WidthSweep sweeps[] = {
      {1490, wholeRange, 200}, {1000, wholeRange, 100}, {10000, 1500, 50}, {12345, 1500, 50}, {20000, 1500, 50}};
  for (const WidthSweep& s : sweeps) {
    // 0 % to 300 % of the energy, as sigmas.
    const double lowest = 0, highest = std::min(300 * s.energy / 235.5, s.highestWhole);
    int swept = 0;
    // Misses are collected rather than checked one by one, so a failure gives one line with their
    // number and the first of them instead of thousands.
    std::vector<double> missed;
    // Adding 1 to a whole double is exact at these sizes, so no error builds up along the loop.
    for (double sigma = std::ceil(lowest); sigma <= highest; ++sigma, ++swept)
      if (typedBack(sigma, s.energy) != sigma) missed.push_back(sigma);
    // Counts tenths as integers and divides by 10.0, which gives the double nearest to each tenth.
    // Adding 0.1 again and again would drift to values that no typed text names.
    for (int tenths = static_cast<int>(std::ceil(lowest * 10)); tenths <= s.highestTenth * 10; ++tenths, ++swept)
      if (typedBack(tenths / 10.0, s.energy) != tenths / 10.0) missed.push_back(tenths / 10.0);
    // The text after the condition, missed.front() included, is evaluated only when the
    // expectation fails, and then the list is not empty.
    EXPECT_TRUE(missed.empty()) << missed.size() << " of " << swept << " widths at " << s.energy << " eV, "
                                << missed.front() << " eV first";
  }
}

// --- Ranges of the tables and spectra files -----------------------------------------

TEST_F(SourcePage, ASingleGapColumnLeavesNoGapToChoose) {
  useSpectraFile(world, "OneGap", 5);
  build();
  EXPECT_FALSE(spin("gapSpinBox").isEnabled());
  EXPECT_FALSE(field<QSlider>(*page, "gapSlider").isEnabled());
  // Showing the page is what writes the range into the World. With one column the lowest and the
  // highest gap are the same 5 mm, which leaves the field and the slider nothing to move over.
  EXPECT_EQ(world.source.minGap, 5);
  EXPECT_EQ(world.source.maxGap, 5);
}

TEST_F(SourcePage, TwoGapColumnsGiveTheGapRange) {
  // 30 mm lies beyond the file's 20 mm column on purpose, to see how each widget shows a stored
  // value it could not accept from the user.
  useSpectraFile(world, "TwoGaps", 30);
  build();
  EXPECT_TRUE(spin("gapSpinBox").isEnabled());
  const QSlider& slider = field<QSlider>(*page, "gapSlider");
  EXPECT_EQ(slider.minimum(), 10);
  EXPECT_EQ(slider.maximum(), 20);
  // A slider cannot stand outside its range, so it stops at 20 while the field beside it tells the
  // stored 30 mm. The World must not take over the slider's value.
  EXPECT_EQ(slider.value(), 20);
  EXPECT_EQ(spin("gapSpinBox").text(), "30 mm") << "the stored gap, as it is";
  EXPECT_TRUE(spin("gapSpinBox").holdsOutsideValue());
  EXPECT_EQ(spin("gapSpinBox").acceptedMaximum(), 0.02);
  EXPECT_EQ(world.source.gap, 30) << "a stored gap beyond the file is kept";
  EXPECT_TRUE(bus.emitted().isEmpty());
}

TEST_F(SourcePage, AVoltageBeyondTheTablesIsShownAsItIsAndKept) {
  world.source.voltage = 1500000;
  build();
  EXPECT_EQ(spin("voltageSpinBox").text(), "1.5 MV");
  EXPECT_TRUE(spin("voltageSpinBox").holdsOutsideValue());
  // The slider rests on its last stop, 1 MV, as it has no position for 1.5 MV. The handlers are
  // connected after the first values are shown, so this does not come back to the World as an
  // edit.
  EXPECT_EQ(reflexionStops()[field<QSlider>(*page, "voltageSlider").value()], 1000000);
  // A refresh runs with the handlers connected, unlike the first showing, so this is where a
  // clamped value could leak into the World.
  page->updateUI();
  EXPECT_EQ(world.source.voltage, 1500000);
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// The switch's guard covers the clamped voltage: one question, one notification.
TEST_F(SourcePage, ATypeSwitchWritesTheClampedVoltageThroughTheGuard) {
  // Above both tubes' tables: the reflexion tube ends at 1 MV and the transmission tube at 278 kV,
  // so the switch has to lower the voltage.
  world.source.voltage = 1500000;
  writeStoredRadiographs();
  build();
  dialogs.answerMessageBox(QMessageBox::Cancel, kvr::test::kProjectionsGuardTitle);
  choose(list("typeComboBox"), typeEntry(kTransmission));
  // The clamping was done on a copy of the World, so refusing the question leaves the voltage
  // unclamped as well as the type unchanged.
  EXPECT_EQ(world.source.voltage, 1500000);
  EXPECT_EQ(world.source.type, 1);
  dialogs.answerMessageBox(QMessageBox::Ok, kvr::test::kProjectionsGuardTitle);
  choose(list("typeComboBox"), typeEntry(kTransmission));
  // The same switch accepted: type and voltage arrive in one change, 1.5 MV cut to the
  // transmission tables' 278 kV. A second write for the voltage would ask again and add a
  // notification.
  EXPECT_EQ(world.source.voltage, 278000);
  EXPECT_EQ(world.source.type, 3);
  EXPECT_EQ(spin("voltageSpinBox").text(), "278 kV");
  EXPECT_EQ(bus.emitted(), kRadiographChange);
}

TEST_F(SourcePage, ASwitchToASpectraFileClampsTheGapIntoTheFile) {
  build();
  choose(list("typeComboBox"), typeEntry("TwoGaps"));
  EXPECT_EQ(world.source.type, 0);
  EXPECT_EQ(world.source.name, "TwoGaps");
  // The new World's gap is raised to the file's lowest column, 10 mm. The range has to be read
  // from the file before the gap is clamped, otherwise the gap would be fitted to the limits of an
  // earlier source.
  EXPECT_EQ(world.source.gap, 10);
  EXPECT_EQ(world.source.minGap, 10);
  EXPECT_EQ(world.source.maxGap, 20);
  EXPECT_EQ(spin("gapSpinBox").text(), "10 mm");
  EXPECT_EQ(bus.emitted(), kRadiographChange);
}

// --- Type switch ----------------------------------------------------------------------

TEST_F(SourcePage, ARefusedTypeSwitchPutsOnlyTheListBack) {
  // With radiographs stored, the guard asks once the trial spectrum has been computed. The list
  // already shows the entry the user chose by then, so a refusal has to put it back.
  writeStoredRadiographs();
  build();
  const QJsonObject before = stored();
  dialogs.answerMessageBox(QMessageBox::Cancel, kvr::test::kProjectionsGuardTitle);
  choose(list("typeComboBox"), typeEntry(kMonochromatic));
  EXPECT_EQ(stored(), before);
  EXPECT_EQ(world.source.name, "X-ray tube");
  // Back to the entry of type 1, whose data is the reflexion name although the World's own name is
  // "X-ray tube".
  EXPECT_EQ(list("typeComboBox").currentData().toString(), kReflexion);
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// The switch is tried on the new source alone: the filters, whose cost grows
// with their number, are the same before and after, and a fault of theirs
// is the status line's, not a reason to keep the old source.
TEST_F(SourcePage, ATypeSwitchIsTriedWithoutTheFilters) {
  world.filters.assign(3, Filter{"Qq2", 0.001, 1000.0});
  build();
  // Shows that the filters do make the set-up's spectrum fail. Without this check, the switch
  // below could succeed simply because nothing was wrong with them.
  EXPECT_TRUE(field<QLabel>(*page, "sourceStatusLabel").text().contains("Qq2"));
  choose(list("typeComboBox"), typeEntry(kMonochromatic));
  EXPECT_EQ(world.source.type, 4);
  EXPECT_EQ(bus.emitted(), kRadiographChange);
  EXPECT_TRUE(dialogs.asked().empty()) << "the switch was refused for the filters";
}

// A tube folder without a table leaves no anode to compute a spectrum with.
TEST_F(SourcePage, ATubeFolderWithoutTablesLeavesTheSourceAsItWas) {
  // The reflexion folder has Molybdenum, so the page opens without a problem. The emptied
  // transmission folder can offer no anode in its place, so the trial keeps Molybdenum and its
  // spectrum fails on that table.
  world.source.anodeCompound = "Molybdenum";
  resources.remove("transmissionTube/Tungsten");
  build();
  const QJsonObject before = stored();
  dialogs.answerMessageBox(QMessageBox::Ok, "Source not changed");
  choose(list("typeComboBox"), typeEntry(kTransmission));
  EXPECT_EQ(stored(), before);
  EXPECT_EQ(list("typeComboBox").currentData().toString(), kReflexion);
  // The tube page must still be in front: the page is refreshed only after a change was applied,
  // and a failed trial returns before that.
  EXPECT_EQ(field<QStackedWidget>(*page, "sourceStackedWidget").currentWidget()->objectName(), "pageTube");
  EXPECT_TRUE(bus.emitted().isEmpty()) << bus.emitted().join(", ").toStdString();
  ASSERT_EQ(dialogs.asked().size(), 1u);
  // The reason names the table the trial looked for, which also shows that the anode had not been
  // replaced by another one.
  EXPECT_TRUE(dialogs.asked()[0].text.contains("transmissionTube/Molybdenum")) << dialogs.asked()[0].text.toStdString();
}

// Whatever the anode, a tube type can be chosen: the tube takes an anode its
// own folder offers (the source's, else Tungsten, else the folder's first),
// in the one change of the switch.
struct AnodeCase {
  const char* name;
  const char* fromName;  // the source's name, which gives its type
  // The source's anode before the switch. It need not exist in any folder: Osmium has no table
  // here.
  const char* anode;
  const char* removed;  // a table taken from the resources, or null
  const char* toName;
  const char* expected;
};

void PrintTo(const AnodeCase& c, std::ostream* os) { *os << c.name; }

// The transmission folder offers only Tungsten, so Copper and Molybdenum both give way to it. A
// line source keeps an anode it does not use, and the reflexion tube then takes that Copper
// because its folder has it. In the last case Osmium has no table and Tungsten is removed, which
// leaves Copper and Molybdenum, and Copper comes first.
const AnodeCase kAnodeCases[] = {
    {"CopperReflexionToTransmission", "X-ray tube - Extended", "Copper", nullptr, "X-ray tube - transmission",
     "Tungsten"},
    {"MolybdenumReflexionToTransmission", "X-ray tube", "Molybdenum", nullptr, "X-ray tube - transmission",
     "Tungsten"},
    {"TransmissionToReflexion", "X-ray tube - transmission", "Tungsten", nullptr, "X-ray tube - Extended", "Tungsten"},
    {"LineToReflexionTakesTheSourcesAnode", "Monochromatic", "Copper", nullptr, "X-ray tube - Extended", "Copper"},
    {"ReflexionWithoutTungstenTakesTheFirst", "Monochromatic", "Osmium", "reflexionTube/Tungsten",
     "X-ray tube - Extended", "Copper"},
};

class AnodeChoice : public SourcePage, public ::testing::WithParamInterface<AnodeCase> {};

TEST_P(AnodeChoice, ATubeTypeTakesAnAnodeOfItsOwnFolder) {
  const AnodeCase& c = GetParam();
  world.source.name = c.fromName;
  // The type is derived from the name, as the page does it, so the two cannot disagree in the
  // World a case starts from.
  world.source.type = sourcepage::typeOfName(c.fromName);
  world.source.anodeCompound = c.anode;
  // Before build(), so that the page and the switch both see the folder without the table.
  if (c.removed) resources.remove(c.removed);
  build();
  choose(list("typeComboBox"), typeEntry(c.toName));
  EXPECT_EQ(world.source.name, c.toName);
  EXPECT_EQ(world.source.type, sourcepage::typeOfName(c.toName));
  EXPECT_EQ(world.source.anodeCompound, c.expected);
  EXPECT_EQ(list("anodeCompoundComboBox").currentText(), c.expected);
  EXPECT_TRUE(field<QLabel>(*page, "sourceStatusLabel").isHidden()) << "the spectrum computes";
  // The anode is chosen on the trial copy, before the World is touched. Correcting it after the
  // switch would show here as a second notification.
  EXPECT_EQ(bus.emitted(), kRadiographChange) << "one change";
  EXPECT_TRUE(dialogs.asked().empty());
}

INSTANTIATE_TEST_SUITE_P(Switches, AnodeChoice, ::testing::ValuesIn(kAnodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SourcePage, AReflexionTubeTakesBackTheAnodeItShowed) {
  // Type 2 from the start, so that the way back restores the type exactly. A World of type 1 would
  // come back as type 2, the type that belongs to the entry's name.
  world.source.type = 2;
  world.source.name = kReflexion.toStdString();
  world.source.anodeCompound = "Molybdenum";
  build();
  choose(list("typeComboBox"), typeEntry(kMonochromatic));
  choose(list("typeComboBox"), typeEntry(kReflexion));
  EXPECT_EQ(world.source.type, 2);
  EXPECT_EQ(world.source.anodeCompound, "Molybdenum");
  EXPECT_EQ(list("anodeCompoundComboBox").currentText(), "Molybdenum");
  // Two switches, one notification each: the restored anode comes with the second switch and is
  // not a change of its own.
  EXPECT_EQ(bus.emitted(), kRadiographChange + kRadiographChange);
}

// Copper is no transmission tube's anode: the switch there takes Tungsten,
// and the switch back brings back the Copper the reflexion tube had, on this
// page and on a page built later with the pane's memory.
TEST_F(SourcePage, ASwitchBackToATubeTakesTheAnodeItHad) {
  world.source.type = sourcepage::typeOfName(kReflexion.toStdString());
  world.source.name = kReflexion.toStdString();
  world.source.anodeCompound = "Copper";
  // Stands in for the memory the properties pane keeps. It is handed to both pages of this test,
  // while a page built without one remembers anodes only for itself.
  sourcepage::AnodesHad had;
  page = std::make_unique<SourceWidget>(&world, nullptr, SetupSpectrumReader{}, &had);
  choose(list("typeComboBox"), typeEntry(kTransmission));
  // Leaving the reflexion tube has noted Copper under its folder. The source itself now holds
  // Tungsten, so only that note can bring Copper back below.
  EXPECT_EQ(world.source.anodeCompound, "Tungsten");
  choose(list("typeComboBox"), typeEntry(kReflexion));
  EXPECT_EQ(world.source.anodeCompound, "Copper");
  EXPECT_EQ(list("anodeCompoundComboBox").currentText(), "Copper");

  choose(list("typeComboBox"), typeEntry(kTransmission));
  // A new page with the same memory. Its World is a transmission tube with Tungsten, so nothing
  // but the memory handed in still knows of Copper.
  page = std::make_unique<SourceWidget>(&world, nullptr, SetupSpectrumReader{}, &had);
  choose(list("typeComboBox"), typeEntry(kReflexion));
  EXPECT_EQ(world.source.anodeCompound, "Copper") << "the pane's memory outlives the page";
  EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(SourcePage, AReflexionTubeOfAnotherFolderStartsFromTungsten) {
  // The page starts on the transmission tube and remembers nothing for the reflexion folder, so
  // the switch takes the source's own Tungsten, which that folder has.
  useTransmission(world);
  build();
  choose(list("typeComboBox"), typeEntry(kReflexion));
  EXPECT_EQ(world.source.type, 2);
  EXPECT_EQ(world.source.name, kReflexion.toStdString());
  EXPECT_EQ(world.source.anodeCompound, "Tungsten");
  // The shared anode field must change its meaning with the tube, from a thickness in metres to an
  // angle in degrees, along with its label.
  EXPECT_EQ(spin("anodeDataSpinBox").unit(), QString(QChar(0x00B0)));
  EXPECT_EQ(field<QLabel>(*page, "anodeDataLabel").text(), "Anode angle:");
}

TEST_F(SourcePage, ChoosingAnotherFileReplacesTheMissingOne) {
  useSpectraFile(world, "Undulator", 12);
  build();
  choose(list("typeComboBox"), typeEntry("OneGap"));
  EXPECT_EQ(world.source.name, "OneGap");
  // findData() gives -1 when no entry has that data. A missing entry exists only while the World
  // names the file, and the refresh after the change takes it out.
  EXPECT_EQ(typeEntry("Undulator"), -1) << "the missing entry is gone";
  EXPECT_TRUE(field<QLabel>(*page, "sourceStatusLabel").isHidden());
}

// --- Refreshing -------------------------------------------------------------------------

TEST_F(SourcePage, UpdateShowsTheWorldAfterAnUndo) {
  build();
  // Prepared on a copy and assigned in one step, so the page never sees a half-changed World. The
  // assignment keeps the object's address, which the page's pointer relies on.
  World previous = world;
  useMonochromatic(previous);
  previous.source.energy = 50000;
  previous.source.dim_x = 3e-6;
  world = previous;  // as an undo does
  page->updateUI();
  EXPECT_EQ(list("typeComboBox").currentData().toString(), kMonochromatic);
  EXPECT_EQ(field<QStackedWidget>(*page, "sourceStackedWidget").currentWidget()->objectName(), "pageMonochromatic");
  EXPECT_EQ(spin("energySpinBox").text(), "50 keV");
  EXPECT_EQ(spin("spotWidthSpinBox").text(), "3 µm");
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// Each refresh replaces the handlers it connects: one edit, one question, one
// notification (the power mode, only how the tube is held, asks and tells
// nothing, once). Each edit finds a series of the set-up as it is.
TEST_F(SourcePage, RefreshingTwiceLeavesOneHandlerPerField) {
  inPowerMode(world);
  writeStoredRadiographs();
  build();
  // Two extra refreshes on top of the one in the constructor: handlers that were added and not
  // replaced would now answer each edit three times.
  page->updateUI();
  page->updateUI();
  dialogs.answerMessageBox(QMessageBox::Ok, kvr::test::kProjectionsGuardTitle);
  typeInto(spin("tubePowerCurrentSpinBox"), "20");
  // The accepted edit does away with the stored radiographs. That has to be over before a new
  // series is written, so that the next question is about a series belonging to the current
  // set-up.
  ASSERT_TRUE(document.waitForRemovals(kvr::test::kPatientMs));
  writeStoredRadiographs();
  dialogs.answerMessageBox(QMessageBox::Ok, kvr::test::kProjectionsGuardTitle);
  typeInto(spin("anodeDataSpinBox"), "20");
  ASSERT_TRUE(document.waitForRemovals(kvr::test::kPatientMs));
  writeStoredRadiographs();
  dialogs.answerMessageBox(QMessageBox::Ok, kvr::test::kProjectionsGuardTitle);
  choose(list("anodeCompoundComboBox"), list("anodeCompoundComboBox").findText("Molybdenum"));
  // Entry 1 is the current mode. No answer is queued for it, and the count below shows that it
  // asked nothing.
  choose(list("sourcePowerModeComboBox"), 1);
  // Three edits were guarded: the power, the anode angle and the anode compound.
  EXPECT_EQ(dialogs.asked().size(), 3u);
  EXPECT_EQ(bus.emitted(), kRadiographChange + kRadiographChange + kRadiographChange);
  EXPECT_EQ(world.source.anodeAngle, 20);
  EXPECT_EQ(world.source.anodeCompound, "Molybdenum");
  EXPECT_EQ(world.source.power, -1);
}

// Without the World's anode the list keeps its own choice and writes it, as
// a change of the project.
TEST_F(SourcePage, TubeParametersNotFromTheWorldKeepTheListsChoice) {
  world.source.anodeCompound = "Molybdenum";
  build();
  // Changed behind the page's back: the list still shows Molybdenum, and the folder has no Osmium
  // table, so the World and the list now disagree.
  world.source.anodeCompound = "Osmium";
  Spectrum spectrum;
  page->updateTubeParameters(false, spectrum);
  // With false the list decides: its Molybdenum is in the tube folder, so it stays chosen and
  // replaces the World's Osmium.
  EXPECT_EQ(world.source.anodeCompound, "Molybdenum");
  EXPECT_EQ(list("anodeCompoundComboBox").currentText(), "Molybdenum");
  EXPECT_EQ(bus.emitted(), kRadiographChange);
  EXPECT_TRUE(document.isModified());
  // Cleared so that the last check covers only the calls with true, which show the World and must
  // announce nothing.
  bus.clear();
  page->updateTubeParameters(true, spectrum);
  EXPECT_EQ(list("anodeCompoundComboBox").currentText(), "Molybdenum");
  world.source.anodeCompound = "Osmium";
  page->updateTubeParameters(true, spectrum);
  // With true the World decides: the same disagreement as before now ends with the list showing
  // Osmium as missing, and the World keeps it.
  EXPECT_EQ(list("anodeCompoundComboBox").currentText(), "Osmium (missing)");
  EXPECT_EQ(world.source.anodeCompound, "Osmium");
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// --- Language -----------------------------------------------------------------------------

TEST_F(SourcePage, ALanguageChangeRetranslatesTheFormAndTheLists) {
  inPowerMode(world);
  build();
  page->show();
  // Two translators are needed because the texts have two contexts: those of the form belong to
  // "SourceForm", and those the page sets with tr() belong to "SourceWidget".
  kvr::test::BracketTranslator form("SourceForm");
  kvr::test::BracketTranslator lists("SourceWidget");
  QCoreApplication::installTranslator(&form);
  QCoreApplication::installTranslator(&lists);
  const QLabel& type = field<QLabel>(*page, "typeLabel");
  // The language change reaches the page through the event loop, hence the wait. The checks after
  // it need none, since one handler retranslates the form and then the lists.
  EXPECT_TRUE(QTest::qWaitFor([&] { return type.text() == "[Source type:]"; })) << type.text().toStdString();
  EXPECT_EQ(list("typeComboBox").itemText(typeEntry(kMonochromatic)), "[Monochromatic]");
  EXPECT_EQ(list("sourcePowerModeComboBox").currentText(), "[Power]");
  EXPECT_EQ(list("spectrumSamplesComboBox").itemText(0), "[Optimized sampling]");
  EXPECT_EQ(field<QLabel>(*page, "anodeDataLabel").text(), "[Anode angle:]");
  // Taken out while both objects still exist. The wait below then shows that the page returns to
  // its own texts, as it would when the user goes back to the first language.
  QCoreApplication::removeTranslator(&lists);
  QCoreApplication::removeTranslator(&form);
  EXPECT_TRUE(QTest::qWaitFor([&] { return type.text() == "Source type:"; }));
  EXPECT_EQ(list("sourcePowerModeComboBox").currentText(), "Power");
  // Retranslating refreshes the whole page with its handlers connected, and none of it may count
  // as an edit of the World.
  EXPECT_TRUE(bus.emitted().isEmpty());
}

}  // namespace
