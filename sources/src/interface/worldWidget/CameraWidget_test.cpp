// The camera sensor page: its catalogue list, the fields and what an edit
// writes and tells the bus, the switch to the custom sensor, choosing, saving
// and deleting catalogue entries, the guard, and the list following the World
// after an undo.

#include "interface/worldWidget/CameraWidget.h"

#include <QGroupBox>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTest>

#include <boost/filesystem/operations.hpp>

#include <memory>
#include <string>

#include "interface/widgets/SpinBox.h"
#include "interface/worldWidget/CatalogueTestSupport.h"
#include "world/records/CatalogueFolders.h"
#include "world/World.h"

namespace {

using namespace kvr::test;

// Tests look this entry up by name and expect it to be in the catalogue as one that cannot be
// removed. Without it, most of the page's catalogue cases lose their footing.
const std::string kBuiltIn = "CCD 6.45um";
const char* const kCameras = catalogue::kCamerasFolder;

// Makes a sensor with square pixels. The pitch is in metres, so 2e-6 reads as 2 in a pixel size
// field. The readout deviation of 2 sets it apart from a default sensor in more than name and
// pitch.
Screen userSensor(const std::string& name, double pitch) {
  Screen screen;
  screen.name = name;
  screen.pixelSize_X = pitch;
  screen.pixelSize_Y = pitch;
  screen.readoutDeviation = 2;
  return screen;
}

// Fixture for the page. A test first sets the World's sensor, the catalogue and any stored
// radiographs, and then calls build(), since the page reads them as it opens.
class CameraPage : public CataloguePageTest {
protected:
  // The page gets a pointer to this sensor, so it is declared before the page: members are
  // destroyed in reverse order, and the page goes first.
  Screen custom;
  std::unique_ptr<CameraWidget> page;

  // A recognisable name lets the tests tell an action that keeps the detector name from one that
  // clears it.
  CameraPage() { world.detector.name = "Catalogue detector"; }

  // A second call replaces the page. The new one is made before the old one is destroyed, so for a
  // moment both exist on the same World and custom sensor.
  CameraWidget& build() {
    page = std::make_unique<CameraWidget>(&world, &custom);
    return *page;
  }
  Screen& sensor() { return world.detector.screen; }
  // Expectations compare with the catalogue's own record instead of copied figures, so a changed
  // figure in a built-in sensor does not break them.
  static const Screen& catalogued(const std::string& name) { return DataBase<Screen>::getInstance().getElement(name); }
  QComboBox& list() { return field<QComboBox>(*page, "typeComboBox"); }
  SpinBox& spin(const char* name) { return field<SpinBox>(*page, name); }
  QPushButton& save() { return field<QPushButton>(*page, "saveButton"); }
  QPushButton& remove() { return field<QPushButton>(*page, "removeButton"); }
  // Gives -1 for a name without a row. The list is not refilled when the catalogue changes behind
  // it, so a row can still be found after its entry has gone.
  int entry(const std::string& name) { return list().findText(QString::fromStdString(name)); }

  // Row 0 stands for the custom sensor whatever text it bears. Such a sensor can be saved under a
  // new name, but there is no catalogue entry to delete.
  void expectCustomState(const QString& text) {
    EXPECT_EQ(list().currentIndex(), 0);
    EXPECT_EQ(list().currentText(), text);
    EXPECT_TRUE(save().isEnabled());
    EXPECT_FALSE(remove().isEnabled());
  }
  // The index is checked besides the text because row 0 can bear a sensor's name too. A catalogue
  // sensor has nothing to save, and just user entries may be deleted.
  void expectCatalogueState(const std::string& name, bool removable) {
    EXPECT_EQ(list().currentText().toStdString(), name);
    EXPECT_GE(list().currentIndex(), 1);
    EXPECT_FALSE(save().isEnabled());
    EXPECT_EQ(remove().isEnabled(), removable);
  }
};

// --- The list and the fields -------------------------------------------------------

TEST_F(CameraPage, ListsTheCustomEntryThenBuiltInThenUserEntries) {
  // Zeta goes in before Alpha, so the expected order below shows that the names are sorted and not
  // listed as they were added.
  addUserEntry(userSensor("Zeta lab", 2e-6));
  addUserEntry(userSensor("Alpha lab", 3e-6));
  build();
  QStringList expected{"<custom> (custom)"};
  for (const std::string& name : DataBase<Screen>::getInstance().getElementNames(false))
    expected << QString::fromStdString(name);
  expected << "Alpha lab (user)" << "Zeta lab (user)";
  // One custom row and two user rows make three, so five demands at least two built-in sensors.
  // With an empty built-in catalogue the comparison below would pass without testing their place.
  ASSERT_GE(expected.size(), 5);
  EXPECT_EQ(entriesAsShown(list()), expected);
  // The custom row's text changes with the sensor, and it carries no tooltip of its own. Catalogue
  // rows repeat their name there.
  EXPECT_FALSE(list().itemData(0, Qt::ToolTipRole).isValid());
  for (int i = 1; i < list().count(); ++i) EXPECT_EQ(list().itemData(i, Qt::ToolTipRole).toString(), list().itemText(i));
  // The class name is compared, not cast, because a cast would also accept a delegate derived from
  // QStyledItemDelegate.
  EXPECT_EQ(QString(list().itemDelegate()->metaObject()->className()), "QStyledItemDelegate");
  EXPECT_FALSE(list().isEditable());
}

// One field and the look it must have. The field is given by its object name, by which the fixture
// finds it on the page.
struct LookCase {
  const char* field;
  FieldLook look;
};

// GoogleTest finds this through the argument's namespace, so it has to stay in the same namespace
// as LookCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const LookCase& c, std::ostream* out) { *out << c.field; }

class CameraFieldLook : public CameraPage, public ::testing::WithParamInterface<LookCase> {};

TEST_P(CameraFieldLook, ModeUnitRangeAndPrecision) {
  build();
  expectFieldLook(spin(GetParam().field), GetParam().look);
}

// As a lower bound this shuts out zero while letting through every normal positive double, which
// suits quantities that must be positive, such as a pixel size.
constexpr double kSmallestNormal = 2.2250738585072014e-308;
constexpr double kHighest = std::numeric_limits<double>::max();
// Built from the code point of the micro sign, which looks like the Greek letter mu (U+03BC) but
// does not compare equal to it.
const QString kMicrometre = QString(QChar(0x00B5)) + "m";

// Pixel sizes, conversion and quantum efficiency shut out zero, while saturation and the noise
// figures accept it. The field name alone serves as the test name, which must be unique, so a
// field can have one row here.
INSTANTIATE_TEST_SUITE_P(
    Fields, CameraFieldLook,
    ::testing::Values(LookCase{"pixelSizeXSpinBox", {2, kMicrometre, kSmallestNormal, kHighest, 5, true}},
                      LookCase{"pixelSizeYSpinBox", {2, kMicrometre, kSmallestNormal, kHighest, 5, true}},
                      LookCase{"pixelEffectiveSurfaceSpinBox", {0, "%", 0.1, 100, 4, false}},
                      LookCase{"saturationSpinBox", {6, "ADU", 0, kHighest, 5, false}},
                      LookCase{"conversionSpinBox", {2, "ADU/e-", kSmallestNormal, kHighest, 5, true}},
                      LookCase{"quantumEfficiencySpinBox", {2, "e-/optical photon", kSmallestNormal, kHighest, 5, true}},
                      // Noise figures: the default sensor has none.
                      LookCase{"readoutNoiseLineEdit", {2, "e-", 0, kHighest, 5, true}},
                      LookCase{"darkOffsetSpinBox", {2, "ADU", 0, kHighest, 5, true}},
                      LookCase{"darkCurrentSpinBox", {2, "e-/s", 0, kHighest, 5, true}}),
    [](const auto& info) { return std::string(info.param.field); });

TEST_F(CameraPage, SurfaceAndSaturationStepByOne) {
  build();
  EXPECT_EQ(spin("pixelEffectiveSurfaceSpinBox").singleStep(), 1);
  EXPECT_EQ(spin("saturationSpinBox").singleStep(), 1);
}

// The values are in the fields' units: a pixel of 100 is 1e-4 m and a surface of 100 is the
// fraction 1. The sensor has no name yet, so the list shows the placeholder and the tooltip ends
// after its colon.
TEST_F(CameraPage, ANewProjectOpensOnTheCustomEntry) {
  build();
  expectCustomState("<custom>");
  EXPECT_EQ(spin("pixelSizeXSpinBox").value(), 100);
  EXPECT_EQ(spin("pixelEffectiveSurfaceSpinBox").value(), 100);
  EXPECT_EQ(spin("saturationSpinBox").value(), 4095);
  EXPECT_EQ(spin("quantumEfficiencySpinBox").value(), 0.55);
  EXPECT_EQ(spin("darkOffsetSpinBox").value(), 0);
  EXPECT_EQ(list().toolTip(), "Select a camera\nCurrent camera: ");
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// Row 0 takes over the name of a sensor that no catalogue entry matches. The last check makes sure
// that opening the page did not rename the sensor.
TEST_F(CameraPage, AProjectSensorOutsideTheCatalogueOpensOnTheCustomEntryShowingIt) {
  sensor().name = "Lab camera";
  build();
  expectCustomState("Lab camera");
  EXPECT_EQ(list().toolTip(), "Select a camera\nCurrent camera: Lab camera");
  EXPECT_EQ(sensor().name, "Lab camera");
}

TEST_F(CameraPage, ACatalogueSensorOpensOnItsEntry) {
  addUserEntry(userSensor("Lab", 2e-6));
  sensor() = catalogued(kBuiltIn);
  build();
  expectCatalogueState(kBuiltIn, false);
  // The sensor holds metres and the field shows micrometres, hence the factor: 2e-6 m reads 2. The
  // product may differ in its last bits, so the comparison allows for that.
  EXPECT_DOUBLE_EQ(spin("pixelSizeXSpinBox").value(), catalogued(kBuiltIn).pixelSize_X * 1e6);
  sensor() = catalogued("Lab");
  // A fresh page is built for the second sensor, so this again tests opening and not following a
  // change.
  build();
  expectCatalogueState("Lab", true);
  EXPECT_DOUBLE_EQ(spin("pixelSizeYSpinBox").value(), 2);
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// --- Field edits ------------------------------------------------------------------------

struct EditCase {
  const char* field;
  const char* typed;
  // Points at the member of Screen that the edit must reach, so one test body serves all the
  // fields.
  double Screen::*value;
  // In the sensor's unit, not the typed one: 70 percent is stored as 0.7, and 13 um as 13e-6.
  double stored;
  bool geometry;
};

void PrintTo(const EditCase& c, std::ostream* out) { *out << c.field << " <- " << c.typed; }

class CameraFieldEdit : public CameraPage, public ::testing::WithParamInterface<EditCase> {};

// Starts from a nameless default sensor, so the edit has a single effect on the record: the one
// member that the case names.
TEST_P(CameraFieldEdit, WritesTheSensorInItsUnitAndNotifies) {
  const EditCase& c = GetParam();
  build();
  typeInto(spin(c.field), c.typed);
  // To the bit: the typed decimal with its point moved, as a file holds it.
  EXPECT_EQ(sensor().*c.value, c.stored) << c.typed;
  EXPECT_EQ(bus.emitted(), c.geometry ? kRadiographChange : kRadiographChange);
  EXPECT_TRUE(custom == sensor()) << "every change is kept as the custom sensor";
  // Editing the sensor leaves the assembly's name alone, unlike a deletion that lands on a
  // catalogue entry.
  EXPECT_EQ(world.detector.name, "Catalogue detector");
}

// Four spellings must store the very same 6.5e-6: micrometres, nanometres, millimetres and bare
// metres. Multiplying 6.5 by 1e-6 could round to a neighbouring double, which the exact comparison
// would refuse. The index in the test name keeps it unique, as pixelSizeXSpinBox alone has three
// cases.
INSTANTIATE_TEST_SUITE_P(
    Fields, CameraFieldEdit,
    ::testing::Values(EditCase{"pixelSizeXSpinBox", "6.5 µm", &Screen::pixelSize_X, 6.5e-6, true},
                      EditCase{"pixelSizeYSpinBox", "13um", &Screen::pixelSize_Y, 13e-6, true},
                      // A number alone is in metres, as in every length field; any prefix is read.
                      EditCase{"pixelSizeXSpinBox", "0.0000065", &Screen::pixelSize_X, 6.5e-6, true},
                      EditCase{"pixelSizeYSpinBox", "0.0065 mm", &Screen::pixelSize_Y, 6.5e-6, true},
                      EditCase{"pixelSizeXSpinBox", "6500 nm", &Screen::pixelSize_X, 6.5e-6, true},
                      EditCase{"pixelEffectiveSurfaceSpinBox", "70", &Screen::effectivePixelSurface, 0.7, false},
                      EditCase{"saturationSpinBox", "65535", &Screen::maxCount, 65535, false},
                      EditCase{"conversionSpinBox", "0.5", &Screen::countsPerElectron, 0.5, false},
                      EditCase{"quantumEfficiencySpinBox", "0.8", &Screen::quantumEfficiency, 0.8, false},
                      EditCase{"readoutNoiseLineEdit", "3.5", &Screen::readoutDeviation, 3.5, false},
                      EditCase{"darkOffsetSpinBox", "100", &Screen::darkCountOffset, 100, false},
                      EditCase{"darkCurrentSpinBox", "0.2", &Screen::darkElectronPerSeconds, 0.2, false}),
    [](const auto& info) { return std::string(info.param.field) + "_" + std::to_string(info.index); });

TEST_F(CameraPage, OutOfRangeValuesNeverReachTheSensor) {
  build();
  // A copy, because sensor() returns a reference to the very record that a wrong edit would
  // change.
  const Screen before = sensor();
  // Each case lies just outside a bound or on an excluded one: 0.05 is below the surface's 0.1,
  // 101 is above its 100, and 0 is below the smallest normal number.
  for (const auto& [name, typed] : {std::pair{"pixelSizeXSpinBox", "0"}, std::pair{"pixelSizeYSpinBox", "-5"},
                                    std::pair{"pixelEffectiveSurfaceSpinBox", "0.05"},
                                    std::pair{"pixelEffectiveSurfaceSpinBox", "101"},
                                    std::pair{"conversionSpinBox", "0"}, std::pair{"darkCurrentSpinBox", "-1"}}) {
    typeInto(spin(name), typed);
    EXPECT_TRUE(sensor() == before) << name << " took " << typed;
  }
  // The refused text does not stay in the field: it shows the default 100 again.
  EXPECT_EQ(spin("pixelSizeXSpinBox").value(), 100);
  EXPECT_TRUE(bus.emitted().isEmpty()) << bus.emitted().join(", ").toStdString();
  // The lower bound itself is accepted: 0.1 percent arrives as the fraction 0.001.
  typeInto(spin("pixelEffectiveSurfaceSpinBox"), "0.1");
  EXPECT_DOUBLE_EQ(sensor().effectivePixelSurface, 0.001);
}

TEST_F(CameraPage, AChangeOfABuiltInSensorMakesItCustomOnce) {
  sensor() = catalogued(kBuiltIn);
  build();
  // The first change of a catalogue sensor marks its name with a star, since the record no longer
  // is what the catalogue holds under that name.
  typeInto(spin("pixelSizeXSpinBox"), "7 µm");
  EXPECT_EQ(sensor().name, kBuiltIn + "*");
  expectCustomState(QString::fromStdString(kBuiltIn + "*"));
  EXPECT_EQ(list().toolTip().toStdString(), "Select a camera\nCurrent camera: " + kBuiltIn + "*");
  // The sensor is custom by now, so a second change must not add a second star.
  typeInto(spin("darkOffsetSpinBox"), "12");
  EXPECT_EQ(sensor().name, kBuiltIn + "*");
  EXPECT_EQ(list().currentText().toStdString(), kBuiltIn + "*");
  EXPECT_DOUBLE_EQ(sensor().pixelSize_X, 7e-6);
  // A member that this test does not edit must come over from the built-in sensor, so the edit
  // works on the whole record and does not start from a default one.
  EXPECT_EQ(sensor().encodingBits, catalogued(kBuiltIn).encodingBits);
  EXPECT_TRUE(custom == sensor());
  EXPECT_EQ(bus.emitted(), kRadiographChange + kRadiographChange) << "no selection on the way";
  EXPECT_EQ(world.detector.name, "Catalogue detector");
}

// --- Choosing an entry -------------------------------------------------------------------

TEST_F(CameraPage, ChoosingAnEntryCopiesItsSensorAndKeepsTheDetectorName) {
  build();
  choose(list(), entry(kBuiltIn));
  EXPECT_TRUE(sensor() == catalogued(kBuiltIn));
  expectCatalogueState(kBuiltIn, false);
  EXPECT_DOUBLE_EQ(spin("pixelSizeXSpinBox").value(), catalogued(kBuiltIn).pixelSize_X * 1e6);
  EXPECT_EQ(bus.emitted(), kRadiographChange);
  // Choosing a sensor replaces just that part of the detector, and the detector's name stays.
  EXPECT_EQ(world.detector.name, "Catalogue detector");
}

TEST_F(CameraPage, TheCustomEntryBringsBackTheLastCustomSensor) {
  sensor() = catalogued(kBuiltIn);
  build();
  typeInto(spin("pixelSizeXSpinBox"), "9 µm");
  // Copied before the next choice overwrites the World's sensor.
  const Screen edited = sensor();
  choose(list(), entry("sCMOS 11um"));
  EXPECT_TRUE(sensor() == catalogued("sCMOS 11um"));
  // Going through a catalogue entry must not touch the stored custom sensor, or the edit would be
  // lost here. It returns with its one star and its 9 um.
  choose(list(), 0);
  EXPECT_TRUE(sensor() == edited);
  expectCustomState(QString::fromStdString(kBuiltIn + "*"));
  EXPECT_EQ(spin("pixelSizeXSpinBox").value(), 9);
}

TEST_F(CameraPage, AnEntryTheCatalogueLostSaysSoAndKeepsTheSensor) {
  addUserEntry(userSensor("Lab", 2e-6));
  build();
  // Removed after the page was built, so the list still offers a row for which the catalogue has
  // no record.
  ASSERT_TRUE(DataBase<Screen>::getInstance().removeElement("Lab"));
  // Answers are queued before the action, because the dialog opens and must be answered while the
  // action is still running.
  dialogs.answerMessageBox(QMessageBox::Ok, "Error");
  choose(list(), entry("Lab"));
  ASSERT_EQ(dialogs.asked().size(), 1u);
  EXPECT_EQ(dialogs.asked()[0].text, "Cannot find the camera named Lab in the database.");
  EXPECT_EQ(dialogs.asked()[0].messageBox.icon, QMessageBox::Warning);
  EXPECT_EQ(dialogs.asked()[0].messageBox.parent, page.get());
  // The list had already moved to the lost row when the page noticed. It has to go back to the row
  // of the sensor that the World still holds.
  expectCustomState("<custom>");
  EXPECT_TRUE(sensor() == Screen());
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// --- The guard -----------------------------------------------------------------------------

TEST_F(CameraPage, ARefusedGuardPutsTheFieldOrTheListBack) {
  sensor() = catalogued(kBuiltIn);
  // Stored radiographs are what makes the page ask before it changes the sensor. The tests without
  // them queue no answer for that question.
  writeStoredRadiographs();
  build();
  const Screen before = sensor();
  dialogs.answerMessageBox(QMessageBox::Cancel, kProjectionsGuardTitle);
  typeInto(spin("pixelSizeXSpinBox"), "20 µm");
  // The typed 20 must not stay in the field, which would then show a value that the World does not
  // have.
  EXPECT_DOUBLE_EQ(spin("pixelSizeXSpinBox").value(), before.pixelSize_X * 1e6);
  dialogs.answerMessageBox(QMessageBox::Cancel, kProjectionsGuardTitle);
  choose(list(), entry("sCMOS 11um"));
  EXPECT_EQ(dialogs.asked().size(), 2u) << "the way back asks nothing";
  expectCatalogueState(kBuiltIn, false);
  EXPECT_TRUE(sensor() == before);
  EXPECT_TRUE(bus.emitted().isEmpty());
  // The same choice goes through once it is accepted, which shows that the two refusals left the
  // page working. The bus hears of this one change alone.
  dialogs.answerMessageBox(QMessageBox::Ok, kProjectionsGuardTitle);
  choose(list(), entry("sCMOS 11um"));
  EXPECT_TRUE(sensor() == catalogued("sCMOS 11um"));
  EXPECT_EQ(bus.emitted(), kRadiographChange);
}

// Here the World's sensor has no entry to return to, so the refused choice must fall back to row 0
// with its placeholder text.
TEST_F(CameraPage, ARefusedChoiceOnANewProjectStaysOnTheCustomEntry) {
  writeStoredRadiographs();
  build();
  dialogs.answerMessageBox(QMessageBox::Cancel, kProjectionsGuardTitle);
  choose(list(), entry(kBuiltIn));
  expectCustomState("<custom>");
  EXPECT_TRUE(sensor() == Screen());
}

// --- Save as -----------------------------------------------------------------------------------

TEST_F(CameraPage, SaveAsAsksUntilTheNameIsNewAndUsable) {
  sensor() = catalogued(kBuiltIn);
  build();
  // The edit turns the built-in sensor into a custom one, which is what enables the save button.
  typeInto(spin("pixelSizeXSpinBox"), "5 µm");
  // Drops the edit's own notification, so that the empty bus further down speaks for the saving
  // alone.
  bus.clear();
  // Naming the sensor changes nothing the radiographs were computed from.
  writeStoredRadiographs();
  // Five names and three messages, in the order they are asked for. The empty name brings the
  // question back without a message, while a used or unusable name is explained first.
  dialogs.answerText(QString(""), kChooseName)
      .answerText(QString::fromStdString(kBuiltIn), kChooseName)
      .answerMessageBox(QMessageBox::Ok, "Name used")
      .answerText(QString("../x"), kChooseName)
      .answerMessageBox(QMessageBox::Ok, "Invalid name")
      .answerText(QString(300, 'c'), kChooseName)
      .answerMessageBox(QMessageBox::Ok, "Invalid name")
      .answerText(QString("Bench camera"), kChooseName);
  save().click();
  EXPECT_EQ(dialogs.askedTitles(), QStringList({kChooseName, kChooseName, "Name used", kChooseName, "Invalid name",
                                                kChooseName, "Invalid name", kChooseName}));
  // A name no file system takes is refused for its length, quoted by its ends.
  const std::string tooLong = dialogs.asked()[6].text.toStdString();
  EXPECT_NE(tooLong.find("is too long for a file name: it may have at most 250 bytes"), std::string::npos) << tooLong;
  // The refused name alone has 300 characters, so a text below 250 proves that it was shortened.
  EXPECT_LT(tooLong.size(), 250u);
  const auto& first = dialogs.asked()[0].textInput;
  EXPECT_EQ(first.label, "Camera name:");
  EXPECT_EQ(first.text, "");
  EXPECT_EQ(first.parent, page.get());
  EXPECT_EQ(dialogs.asked()[2].text.toStdString(),
            "The name " + kBuiltIn + " is already used. Please choose something else.");

  EXPECT_EQ(sensor().name, "Bench camera");
  EXPECT_DOUBLE_EQ(sensor().pixelSize_X, 5e-6);
  EXPECT_TRUE(catalogued("Bench camera") == sensor());
  EXPECT_TRUE(DataBase<Screen>::getInstance().isUserElement("Bench camera"));
  EXPECT_EQ(list().currentIndex(), list().count() - 1) << "appended, not sorted in";
  EXPECT_EQ(entriesAsShown(list()).last(), "Bench camera (user)");
  // Row 0 showed the starred name after the edit. It goes back to the placeholder once the sensor
  // has an entry of its own.
  EXPECT_EQ(list().itemText(0), "<custom>");
  expectCatalogueState("Bench camera", true);
  EXPECT_EQ(userFiles(kCameras), QStringList{"Bench camera.json"});
  // Looks for the file where the refused "../x" could have landed, outside the folder of the
  // camera entries.
  EXPECT_FALSE(boost::filesystem::exists(users.path() / "x.json"));
  EXPECT_TRUE(bus.emitted().isEmpty()) << "a name, not a choice of another sensor";

  // The custom sensor stays as it was: choosing it, the same sensor under its
  // old name, is a naming again.
  choose(list(), 0);
  EXPECT_EQ(sensor().name, kBuiltIn + "*");
  EXPECT_EQ(list().itemText(0).toStdString(), kBuiltIn + "*");
  EXPECT_TRUE(world.hasProjectionFiles());
}

TEST_F(CameraPage, CancellingSaveAsChangesNothing) {
  build();
  // No text at all stands for a cancelled dialog. An empty text is a different case: it makes the
  // page ask again.
  dialogs.answerText(std::nullopt, kChooseName);
  save().click();
  expectCustomState("<custom>");
  EXPECT_TRUE(sensor() == Screen());
  EXPECT_EQ(userFiles(kCameras), QStringList());
  EXPECT_TRUE(bus.emitted().isEmpty());
}

TEST_F(CameraPage, AFailedSaveSaysSoAndLeavesEverything) {
  build();
  const int entries = list().count();
  // This name has to pass the name checks, since the failure is meant to come from writing the
  // entry: the one message queued is about saving.
  const std::string unsavable = unsavableName(catalogue::kCamerasFolder, "Bench camera");
  dialogs.answerText(QString::fromStdString(unsavable), kChooseName).answerMessageBox(QMessageBox::Ok, "Saving failed");
  save().click();
  EXPECT_EQ(dialogs.asked().back().text.toStdString(), "Failed to save the new camera: " + unsavable + kUnsavable);
  EXPECT_EQ(dialogs.asked().back().messageBox.buttons, QMessageBox::Ok);
  // An entry that could not be written must not stay in the catalogue's memory either, or the page
  // would know a sensor that has no file.
  EXPECT_FALSE(DataBase<Screen>::getInstance().hasElement(unsavable));
  EXPECT_EQ(list().count(), entries);
  expectCustomState("<custom>");
  EXPECT_TRUE(sensor() == Screen());
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// --- Delete ----------------------------------------------------------------------------------------

class CameraDelete : public CameraPage {
protected:
  // The entries go in before the test body builds its page, so the list has rows for them. Lab B
  // sorts after Lab A and is the last row.
  CameraDelete() {
    addUserEntry(userSensor("Lab A", 2e-6));
    addUserEntry(userSensor("Lab B", 3e-6));
  }
  // Call this before the click on delete, which opens the question and waits for its answer.
  void answerYes() { dialogs.answerMessageBox(QMessageBox::Yes, "Warning"); }
};

// With the last row gone, the selection can only move up, to Lab A. That neighbour becomes the
// World's sensor, and the change is told to the bus once.
TEST_F(CameraDelete, TheLastEntryGivesWayToThePreviousOne) {
  sensor() = catalogued("Lab B");
  build();
  answerYes();
  remove().click();
  const auto& question = dialogs.asked()[0].messageBox;
  EXPECT_EQ(question.text, "Do you really want to delete the camera: Lab B");
  EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(question.icon, QMessageBox::Warning);
  EXPECT_EQ(question.parent, page.get());
  EXPECT_FALSE(DataBase<Screen>::getInstance().hasElement("Lab B"));
  EXPECT_EQ(userFiles(kCameras), QStringList{"Lab A.json"});
  EXPECT_EQ(list().findText("Lab B"), -1);
  expectCatalogueState("Lab A", true);
  EXPECT_TRUE(sensor() == catalogued("Lab A"));
  EXPECT_EQ(world.detector.name, "") << "landed on a catalogue entry";
  EXPECT_EQ(bus.emitted(), kRadiographChange);
}

// Lab B slides into the row that Lab A leaves, so the same index now shows the next entry.
TEST_F(CameraDelete, AnEntryInsideTheListGivesWayToTheNextOne) {
  sensor() = catalogued("Lab A");
  build();
  answerYes();
  remove().click();
  expectCatalogueState("Lab B", true);
  EXPECT_TRUE(sensor() == catalogued("Lab B"));
}

TEST_F(CameraDelete, TheOnlyEntryGivesWayToTheCustomSensorAndKeepsTheDetectorName) {
  // Loading from a folder without built-in sensors and then removing Lab A leaves Lab B as the
  // sole entry, so its deletion empties the catalogue.
  DataBase<Screen>::getInstance().load(dir.path() / "no built-in sensors", userFolder(kCameras));
  ASSERT_TRUE(DataBase<Screen>::getInstance().removeElement("Lab A"));
  // Set before the page is built, so that the fallback can be told from a default sensor.
  custom = userSensor("My sensor", 4e-6);
  sensor() = catalogued("Lab B");
  build();
  answerYes();
  remove().click();
  expectCustomState("My sensor");
  EXPECT_EQ(list().count(), 1);
  EXPECT_TRUE(sensor() == custom);
  // The name is cleared when a catalogue entry takes the place of the deleted one. The custom
  // sensor does not count as such.
  EXPECT_EQ(world.detector.name, "Catalogue detector");
  EXPECT_EQ(bus.emitted(), kRadiographChange);
}

TEST_F(CameraDelete, NoOrAFailedRemovalRemovesNothing) {
  sensor() = catalogued("Lab A");
  build();
  // Declining ends the first attempt after one question. The second attempt asks again and then
  // reports its failure, which makes three dialogs with the same title.
  dialogs.answerMessageBox(QMessageBox::No, "Warning");
  remove().click();
  // The file went behind the catalogue's back: the removal fails.
  boost::filesystem::remove(userFolder(kCameras) / "Lab A.json");
  answerYes();
  dialogs.answerMessageBox(QMessageBox::Ok, "Warning");
  remove().click();
  EXPECT_EQ(dialogs.askedTitles(), QStringList({"Warning", "Warning", "Warning"}));
  EXPECT_EQ(dialogs.asked().back().text, "Couldn't remove camera: Lab A");
  // After the failed removal the catalogue still knows the entry, in agreement with the row that
  // stays selected.
  EXPECT_TRUE(DataBase<Screen>::getInstance().hasElement("Lab A"));
  expectCatalogueState("Lab A", true);
  EXPECT_TRUE(sensor() == catalogued("Lab A"));
  EXPECT_EQ(world.detector.name, "Catalogue detector");
  EXPECT_TRUE(bus.emitted().isEmpty());
}

// The entry goes as the user answered; the sensor that would take its place
// in the World is another one, which a declined question keeps out, with the
// radiographs computed with the sensor the World has.
TEST_F(CameraDelete, ADeclinedQuestionKeepsTheWorldsSensorAndItsRadiographs) {
  sensor() = catalogued("Lab A");
  // A copy, as the World's record could be overwritten by the neighbour's.
  const Screen kept = sensor();
  build();
  removeDeclined(remove());
  EXPECT_FALSE(DataBase<Screen>::getInstance().hasElement("Lab A"));
  EXPECT_TRUE(sensor() == kept);
  // The World keeps a sensor whose entry is gone, so it now counts as custom and row 0 shows its
  // old name without a star.
  expectCustomState("Lab A");
  EXPECT_EQ(world.detector.name, "Catalogue detector");
}

// --- Undo and redo ------------------------------------------------------------------------------------

TEST_F(CameraDelete, AfterAnUndoTheListFollowsTheWorldAndDeleteRemovesTheWorldsEntry) {
  sensor() = catalogued("Lab A");
  build();
  // Undo to a custom sensor that the catalogue does not know.
  sensor() = userSensor("Lab A*", 8e-6);
  // The test writes the World directly, as an undo would, so the page learns of it through this
  // call.
  page->updateUI(world);
  expectCustomState("Lab A*");
  EXPECT_EQ(spin("pixelSizeXSpinBox").value(), 8);
  // Redo to another catalogue sensor than the one shown before.
  sensor() = catalogued("Lab B");
  page->updateUI(world);
  expectCatalogueState("Lab B", true);
  answerYes();
  // The page opened on Lab A, but the World now holds Lab B, and that is the entry that must go.
  remove().click();
  EXPECT_TRUE(DataBase<Screen>::getInstance().hasElement("Lab A"));
  EXPECT_FALSE(DataBase<Screen>::getInstance().hasElement("Lab B"));
  EXPECT_EQ(list().findText("Lab B"), -1);
  EXPECT_NE(list().findText("Lab A"), -1);
  EXPECT_EQ(bus.emitted(), kRadiographChange) << "following the World is no selection";
}

// --- Language and log ----------------------------------------------------------------------------------

TEST_F(CameraPage, ALanguageChangeTranslatesTheForm) {
  build();
  page->show();
  // Puts brackets around the texts of the form's own translation context, so a translated text can
  // be told from an untranslated one.
  BracketTranslator translator("CameraForm");
  const QGroupBox& group = field<QGroupBox>(*page, "sensorGroupBox");
  QCoreApplication::installTranslator(&translator);
  // Qt hands a language change on to the widgets through the event loop, so the new title has to
  // be waited for.
  EXPECT_TRUE(QTest::qWaitFor([&] { return group.title() == "[Sensor]"; })) << group.title().toStdString();
  EXPECT_EQ(list().toolTip(), "[Select a camera]") << "until the next refresh";
  QCoreApplication::removeTranslator(&translator);
  EXPECT_TRUE(QTest::qWaitFor([&] { return group.title() == "Sensor"; }));
  // Retranslating the form set the plain tooltip. This refresh adds the line with the current
  // camera again, empty here because the sensor has no name.
  page->updateUI(world);
  EXPECT_EQ(list().toolTip(), "Select a camera\nCurrent camera: ");
}

TEST_F(CameraPage, LogsItsCreationAndDestruction) {
  // Receives the page's constructor arguments and makes the page itself, so the fixture's own page
  // stays unset.
  expectPageLog<CameraWidget>(world, "Camera widget", &custom);
}

}  // namespace
