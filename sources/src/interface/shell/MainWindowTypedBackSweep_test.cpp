// Every numeric field of every page gives the project back when what it
// showed is typed back: a few other values typed first, as a user tries
// them, then the shown text, and the World is the file's to the last bit
// (its project form compared, every key), which is what a series recorded
// from the file's set-up is judged by.
//
// The fields are found on the pages as the user finds them (every spin box
// and editable table cell shown and enabled), so a field added to a page is
// swept the day it is added. The projects are the bundled examples, with a
// few values given the digits that binary arithmetic misses: 1.001 g/cm3
// (x 1000 gives 1000.9999999999999), 123 µA (x 1e-6 and back is
// 122.99999999999999), 20 µm (x 1e-6 is 1.9999999999999998e-05), 33.3 %
// (/ 100 is 0.33299999999999996) and 1.6 µm (/ 1e6 is not 1.6e-6). Then
// each field takes a table of values across its range, in each prefix.

#include "interface/shell/ProjectWindowTestSupport_test.h"

#include "interface/tabs/reconstruction/ReconstructionWidget.h"
#include "interface/tabs/reconstruction/ResultNames.h"
#include "interface/testing/FolderCopy.h"
#include "runs/RenderRun.h"
#include "runs/SeriesRecord.h"
#include "runs/SeriesTestSupport_test.h"
#include "world/DigestThreads_test.h"
#include "interface/widgets/SpinBox.h"
#include "interface/widgets/SpinBoxText.h"
#include "interface/worldWidget/SceneWidget.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QJsonArray>
#include <QSpinBox>
#include <QTableWidget>
#include <QRegularExpression>
#include <QToolTip>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

namespace {

using kvr::test::FakeDialogs;

// Keys whose values differ between two project forms, with both values.
void collectDifferences(const QJsonValue& a, const QJsonValue& b, const QString& path, QStringList& out) {
  if (a.isObject() && b.isObject()) {
    const QJsonObject x = a.toObject(), y = b.toObject();
    QStringList keys = x.keys() + y.keys();
    keys.removeDuplicates();
    for (const QString& key : keys) collectDifferences(x.value(key), y.value(key), path + "/" + key, out);
  } else if (a.isArray() && b.isArray() && a.toArray().size() == b.toArray().size()) {
    for (int i = 0; i < a.toArray().size(); ++i)
      collectDifferences(a.toArray().at(i), b.toArray().at(i), path + "/" + QString::number(i), out);
  } else if (a != b) {
    const auto text = [](const QJsonValue& v) {
      return v.isDouble() ? QString::number(v.toDouble(), 'g', 17) : QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact));
    };
    out << path + ": " + text(a) + " -> " + text(b);
  }
}

// The project form, with the one value a page edits that the file does not
// hold (the Monte Carlo run's angular subsampling).
QJsonObject projectForm(const World& world) {
  QJsonObject form;
  world.writeSetUp(form);
  form.insert("angularSubsampling (not saved)", world.angularSubsampling);
  return form;
}

// A field of a page, found again after every edit: a page may rebuild its
// cells. A spin box by its name, or by its table and place; a table's own
// editable cell (typed into through the table's editor) by its table and place.
struct FieldPlace {
  QString name;
  QString table;
  int row = -1, column = -1;
  bool tableItem = false;

  QString label() const {
    return table.isEmpty() ? name : QString("%1 (%2, %3)").arg(table).arg(row).arg(column);
  }
};

QAbstractSpinBox* fieldAt(QWidget& pane, const FieldPlace& place) {
  if (place.table.isEmpty()) return pane.findChild<QAbstractSpinBox*>(place.name);
  auto* table = pane.findChild<QTableWidget*>(place.table);
  return table ? qobject_cast<QAbstractSpinBox*>(table->cellWidget(place.row, place.column)) : nullptr;
}

QTableWidgetItem* itemAt(QWidget& pane, const FieldPlace& place) {
  auto* table = pane.findChild<QTableWidget*>(place.table);
  return table ? table->item(place.row, place.column) : nullptr;
}

bool shownAndEnabled(const QWidget& field, QWidget& pane) { return field.isVisibleTo(&pane) && field.isEnabled(); }

// Every spin box and editable table cell the page shows enabled, in the page's order.
std::vector<FieldPlace> fieldsOf(QWidget& pane) {
  std::vector<FieldPlace> places;
  for (QAbstractSpinBox* field : pane.findChildren<QAbstractSpinBox*>()) {
    if (!shownAndEnabled(*field, pane) || field->isReadOnly()) continue;
    FieldPlace place{field->objectName()};
    auto* table = qobject_cast<QTableWidget*>(field->parentWidget() ? field->parentWidget()->parentWidget() : nullptr);
    for (int r = 0; table && r < table->rowCount(); ++r)
      for (int c = 0; c < table->columnCount(); ++c)
        if (table->cellWidget(r, c) == field) place = {QString(), table->objectName(), r, c};
    places.push_back(place);
  }
  for (QTableWidget* table : pane.findChildren<QTableWidget*>()) {
    if (!shownAndEnabled(*table, pane) || table->editTriggers() == QAbstractItemView::NoEditTriggers) continue;
    for (int r = 0; r < table->rowCount(); ++r)
      for (int c = 0; c < table->columnCount(); ++c) {
        const QTableWidgetItem* item = table->item(r, c);
        if (item && (item->flags() & Qt::ItemIsEditable) && (item->flags() & Qt::ItemIsEnabled))
          places.push_back({QString(), table->objectName(), r, c, true});
      }
  }
  return places;
}

// Two values the user might try instead, inside the range: multiples and
// steps of the value, as the field writes them.
QStringList otherTexts(double value, double minimum, double maximum, double step,
                       const std::function<QString(double)>& text, const QString& shown) {
  QStringList texts;
  for (const double candidate : {value * 1.5, value * 0.5, value + step, value + 2 * step, value - step}) {
    if (!(candidate >= minimum && candidate <= maximum)) continue;
    const QString t = text(candidate);
    if (t != shown && !texts.contains(t)) texts << t;
    if (texts.size() == 2) break;
  }
  return texts;
}

QStringList otherTexts(QAbstractSpinBox& field) {
  if (auto* box = qobject_cast<QDoubleSpinBox*>(&field))
    return otherTexts(box->value(), box->minimum(), box->maximum(), box->singleStep(),
                      [box](double v) { return box->textFromValue(v); }, field.text());
  auto* box = qobject_cast<QSpinBox*>(&field);
  if (!box) return {};
  return otherTexts(box->value(), box->minimum(), box->maximum(), box->singleStep(),
                    [](double v) { return QString::number(std::lround(v)); }, field.text());
}

// A cell's text is a number and the cell's unit after it; its range is the page's to judge.
QStringList otherTexts(const QTableWidgetItem& item) {
  const QString unit = item.text().section(' ', 1);
  const spinbox::ParsedText shown = spinbox::readText(item.text(), spinbox::NumberField{{spinbox::kShorter, unit}});
  const double highest = std::numeric_limits<double>::max();
  return otherTexts(shown.value, -highest, highest, 1,
                    [unit](double v) { return (QString::number(v, 'g', 6) + " " + unit).trimmed(); }, item.text());
}

class TypedBackSweep : public kvr::test::ProjectWindowTest {
protected:
  // A window on resources that compute the examples' spectra: every element,
  // the tube tables and the spectra files of the build.
  void SetUp() override {
    ProjectWindowTest::SetUp();
    if (IsSkipped()) return;
    window.reset();
    const QString build = QStringLiteral(PELORIX_RESOURCES_DIR);
    QFile abbr(build + "/elements/abbr");
    ASSERT_TRUE(abbr.open(QFile::ReadOnly));
    resources.writeFile("elements/abbr", abbr.readAll());
    for (const char* entry : {"reflexionTube", "transmissionTube", "spectrums"})
      ASSERT_TRUE(QFile::link(build + "/" + entry, resources.path() + "/" + entry)) << entry;
    window = makeWindow();
  }

public:
  Ui::MainWindow& ui() { return MainWindowProbe::ui(*window); }
  QWidget& pane() { return *ui().sceneWidget->findChild<QWidget*>("sceneElementPropertiesWidget"); }

  // The example in the projects folder, with `digits` applied, opened.
  void openExample(const QString& name, const std::function<void(World&)>& digits) {
    const QString copy = projects.path() + "/" + name;
    ASSERT_TRUE(kvr::test::copyFolder(QStringLiteral(PELORIX_RESOURCES_DIR) + "/examples/" + name, copy));
    const std::string path = (copy + "/" + name + ".vexa").toStdString();
    MeshManager::getInstance().reset((copy + "/data").toStdString(), (resources.path() + "/meshes").toStdString());
    World example;
    example.setPaths(resources.path().toStdString(), copy.toStdString());
    ASSERT_EQ(example.readProjectFile(path), HashValid);
    example.projectionsDirectory = (copy + "/projections").toStdString();
    example.reconstructionDirectory = (copy + "/reconstruction").toStdString();
    // Previews would only slow the sweep: no field here changes because of them.
    example.autoPreview = false;
    digits(example);
    // What every change of the radiographs derives: the file holds a scatter
    // blur of 0 beside the automatic one it stands for, which the first such
    // change writes in. The sweep starts from the values the program keeps.
    example.updateAutoGeomConfig();
    if (example.autoScatterBlur) example.scatterBlur = example.automaticScatterBlur();
    example.saveProjectFile(path);
    openProject(QString::fromStdString(path));
    ASSERT_EQ(MainWindowProbe::projectFile(*window).absoluteFilePath().toStdString(), path);
  }

  void selectItem(const QString& text) {
    SceneTreeWidget& tree = *ui().sceneWidget->sceneTreeWidget;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
      if ((*it)->text(0) != text) continue;
      tree.setCurrentItem(*it, 0, QItemSelectionModel::ClearAndSelect);
      kvr::test::deliverPostedEvents();
      return;
    }
    FAIL() << "no tree item " << text.toStdString();
  }

  // Types into a table's cell through the table's editor, as a double click and Return do.
  void typeIntoCell(const FieldPlace& place, const QString& text) {
    auto* table = pane().findChild<QTableWidget*>(place.table);
    QTableWidgetItem* item = itemAt(pane(), place);
    ASSERT_TRUE(table && item) << place.label().toStdString();
    table->setCurrentItem(item);
    table->editItem(item);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "no editor in " << place.label().toStdString();
    typeValue(editor, text);
  }

  QString shownText(const FieldPlace& place) {
    if (place.tableItem) return itemAt(pane(), place) ? itemAt(pane(), place)->text() : QString();
    return fieldAt(pane(), place) ? fieldAt(pane(), place)->text() : QString();
  }

  void type(const FieldPlace& place, const QString& text) {
    if (place.tableItem)
      typeIntoCell(place, text);
    else
      typeValue(fieldAt(pane(), place), text);
  }

  // The differences a field's sweep left in the World; none when it gave the
  // file back.
  QStringList sweep(const FieldPlace& place, const QJsonObject& file) {
    const QString shown = shownText(place);
    QStringList others;
    if (place.tableItem)
      others = itemAt(pane(), place) ? otherTexts(*itemAt(pane(), place)) : QStringList();
    else if (QAbstractSpinBox* field = fieldAt(pane(), place))
      others = otherTexts(*field);
    if (shown.isEmpty() || others.isEmpty()) return {"nothing to type into, or nothing else to type"};
    for (const QString& other : others) {
      type(place, other);
      if (shownText(place).isEmpty()) return {"the field went away after " + other};
      if (projectForm(world()) == file) return {"typing " + other + " changed nothing"};
    }
    type(place, shown);
    QStringList differences;
    collectDifferences(file, projectForm(world()), QString(), differences);
    if (shownText(place) != shown) differences << "the field shows " + shownText(place) + " instead of " + shown;
    return differences;
  }
};

struct SweptPage {
  const char* name;
  const char* example;
  std::function<void(World&)> digits;
  QString item;
};

void PrintTo(const SweptPage& page, std::ostream* out) { *out << page.name; }

// The digits binary conversions miss, on the water sphere's set-up.
void waterDigits(World& w) {
  w.sampleComponents.at(0).objectSample.setDensity(1001);   // 1.001 g/cm3
  w.source.multiplier = 123;                                // 123 µA
  w.detector.thickness = 2e-5;                              // 20 µm
  w.detector.screen.effectivePixelSurface = 0.333;          // 33.3 %
  w.filters.at(0).density = 1003;                           // 1.003 g/cm3, a foam
}

void phaseDigits(World& w) {
  w.detector.lens.transmission = 0.333;  // 33.3 %
  w.detector.screen.pixelSize_X = 1.6e-6;  // 1.6 / 1e6 is not 1.6e-6
}

// A spectra file: the gap in metres on the page, millimetres in the World.
void spectraFileDigits(World& w) {
  w.source.type = 0;
  w.source.name = "Wiggler_6GeV";
  w.source.multiplier = 123;  // 0.123 A
  w.source.gap = 17.5;        // mm, inside the file's columns (15 to 40)
}

// The reconstruction's own geometry, whose table takes voxel sizes in µm
// (floats in the World).
void ownGeometryDigits(World& w) {
  waterDigits(w);
  w.autoGeomConfig = false;
  w.voxelSize_x = w.voxelSize_y = w.voxelSize_z = 3.3e-5f;
}

// A Gaussian blur, whose width the PSF page shows.
void blurDigits(World& w) {
  waterDigits(w);
  w.detector.mtf.setModel(1, {2.5});
}

class EveryField : public TypedBackSweep, public ::testing::WithParamInterface<SweptPage> {
protected:
  // The page's example opened and the page shown: the file's project form.
  QJsonObject openPage() {
    const SweptPage& page = GetParam();
    openExample(page.example, page.digits);
    showActive();
    const QJsonObject file = projectForm(world());
    selectItem(page.item);
    return file;
  }
};

TEST_P(EveryField, TypedBackGivesTheFileBack) {
  FakeDialogs dialogs;
  const QJsonObject file = openPage();
  const std::vector<FieldPlace> fields = fieldsOf(pane());
  ASSERT_FALSE(fields.empty()) << "the page shows no field";
  for (const FieldPlace& place : fields) {
    const QStringList differences = sweep(place, file);
    EXPECT_TRUE(differences.isEmpty()) << place.label().toStdString() << ":\n  "
                                       << differences.join("\n  ").toStdString();
  }
  EXPECT_TRUE(dialogs.asked().empty()) << dialogs.askedTitles().join(", ").toStdString();
}

// A project's value outside its field's range (a file written by hand or by
// another program) shows on its page as it is, never as the bound: visiting
// the pages changes nothing, and the saved file holds the values it held. A
// monochromator's width of hundredths of a percent lies inside its field.
TEST_F(TypedBackSweep, AValueOutsideItsFieldIsShownAsItIsAndSavedAsTheFileHeldIt) {
  FakeDialogs dialogs;
  openExample("water_sphere_cone", [](World& w) {
    w.startingAngle = 400;
    w.detector.screen.effectivePixelSurface = 0.0005;
    w.detector.mtf.setModel(1, {250.0});
    w.source.type = 4;
    w.source.energy = 50000;
    w.source.sigmaEnergy = 8;
  });
  showActive();
  const QJsonObject file = projectForm(world());
  // The page of the tree's item, its field's text, and whether the field marks it outside.
  const auto expectShown = [this](const QString& item, const char* name, const QString& shown, bool outside) {
    SCOPED_TRACE(name);
    selectItem(item);
    auto* field = pane().findChild<SpinBox*>(name);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), shown);
    EXPECT_EQ(field->holdsOutsideValue(), outside);
    EXPECT_EQ(field->toolTip().contains("lies outside"), outside) << field->toolTip().toStdString();
  };
  expectShown("Acquisition Setup", "startAngleSpinBox", QString::fromUtf8("400 \u00B0"), true);
  expectShown("Sensor", "pixelEffectiveSurfaceSpinBox", "0.05 %", true);
  expectShown("PSF", "fwhmSpinBox", "250 pixels", true);
  expectShown("Source", "sigmaEnergySpinBox", "0.03768 %", false);
  QStringList differences;
  collectDifferences(file, projectForm(world()), QString(), differences);
  EXPECT_TRUE(differences.isEmpty()) << differences.join("\n").toStdString();

  const std::string saved = (projects.path() + "/saved.vexa").toStdString();
  world().saveProjectFile(saved);
  World reread;
  reread.setPaths(resources.path().toStdString(), projects.path().toStdString());
  ASSERT_EQ(reread.readProjectFile(saved), HashValid);
  EXPECT_EQ(reread.startingAngle, 400);
  EXPECT_EQ(reread.detector.screen.effectivePixelSurface, 0.0005);
  EXPECT_EQ(reread.detector.mtf.param, std::vector<double>{250.0});
  EXPECT_EQ(reread.source.sigmaEnergy, 8);
  EXPECT_TRUE(dialogs.asked().empty()) << dialogs.askedTitles().join(", ").toStdString();
}

const SweptPage kSweptPages[] = {
    {"acquisition", "water_sphere_cone", waterDigits, "Acquisition Setup"},
    {"tube", "water_sphere_cone", waterDigits, "Source"},
    {"monochromaticLine", "phase_contrast_mono", phaseDigits, "Source"},
    {"spectraFile", "water_sphere_cone", spectraFileDigits, "Source"},
    {"scintillator", "water_sphere_cone", waterDigits, "Scintillator"},
    {"sensor", "water_sphere_cone", waterDigits, "Sensor"},
    {"sensorBehindALens", "phase_contrast_mono", phaseDigits, "Sensor"},
    {"lens", "phase_contrast_mono", phaseDigits, "Lens"},
    {"psf", "water_sphere_cone", blurDigits, "PSF"},
    {"component", "water_sphere_cone", waterDigits, "Water sphere"},
    {"subComponent", "water_sphere_cone", waterDigits, "Water sphere#1"},
    {"reconstruction", "water_sphere_cone", waterDigits, "Reconstruction"},
    {"reconstructionOwnGeometry", "water_sphere_cone", ownGeometryDigits, "Reconstruction"},
    {"scatterSimulation", "water_sphere_cone", waterDigits, "Scatter Simulation (beta)"},
};

std::string pageName(const ::testing::TestParamInfo<SweptPage>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Pages, EveryField, ::testing::ValuesIn(kSweptPages), pageName);

// --- A table of values per field -------------------------------------------------

// Each field takes a table of values across its range, integers and
// decimals of its unit in several decades, each typed in the field's unit,
// in other prefixes of its base unit and as a number alone (in the base
// unit, as the manual says). Every spelling of a value gives the same
// project to the bit; the shown text typed back after another value gives
// it again; the World holds the very digits the field shows; typing what the
// file's page showed gives the file back; and a text that is no number is
// refused with a message quoting what was typed. A field reading typed text
// its own way (a cell read with QString::toDouble, a QSpinBox) fails here.

// Fields the table takes apart, each on the page it is on, with why: a
// field whose World value is worked out from what it shows (its digits are
// not the shown ones), or one that reads typed text its own way. A listed
// field the page no longer shows fails too.
enum class Apart { Derived, OwnReading };
struct Exception {
  const char* page;
  QString field;  // an object name, or a table's name and row ("transformationTable row 1")
  Apart apart;
  const char* why;
};
const Exception kExceptions[] = {
    {"acquisition", "frameRateSpinBox", Apart::Derived, "the World keeps the exposure time, 1 / rate"},
    {"acquisition", "sourceDetectorDistanceSpinBox", Apart::Derived,
     "the World keeps the sample-detector distance, the total less d0"},
    {"monochromaticLine", "sigmaEnergySpinBox", Apart::Derived,
     "the World keeps the line's sigma in eV, from a percent of the energy"},
    {"component", "transformationTable row 1", Apart::Derived, "rotations are shown in degrees, kept in radians"},
    {"subComponent", "transformationTable row 1", Apart::Derived, "rotations are shown in degrees, kept in radians"},
    {"tube", "spectrumSamplesSpinBox", Apart::OwnReading,
     "a count of 1 to 100 without unit, in a QSpinBox of the Source page, which the work on its spectrum "
     "rebuilds; it becomes a SpinBox with it"},
    {"monochromaticLine", "spectrumSamplesSpinBox", Apart::OwnReading, "as on the tube's page"},
    {"spectraFile", "spectrumSamplesSpinBox", Apart::OwnReading, "as on the tube's page"},
};

QString exceptionName(const FieldPlace& place) {
  return place.table.isEmpty() ? place.name : QString("%1 row %2").arg(place.table).arg(place.row);
}

const Exception* exceptionFor(const char* page, const FieldPlace& place) {
  for (const Exception& e : kExceptions)
    if (QString(e.page) == page && e.field == exceptionName(place)) return &e;
  return nullptr;
}

// The significant digits of the shortest text of a value: 0.0254 and 25.4 are "254".
QString significantDigits(QString text) {
  text = text.toLower().section('e', 0, 0).remove('-').remove('+').remove('.');
  text.remove(QRegularExpression("^0+"));
  text.remove(QRegularExpression("0+$"));
  return text;
}

QString shortestDigits(double value) { return significantDigits(QString::number(value, 'g', QLocale::FloatingPointShortest)); }

// A float of the World is written to the form as the double it widens to.
QString shortestFloatDigits(double value) {
  const float f = static_cast<float>(value);
  for (int digits = 1; digits <= 9; ++digits) {
    const QString text = QString::number(static_cast<double>(f), 'g', digits);
    if (static_cast<float>(text.toDouble()) == f) return significantDigits(text);
  }
  return shortestDigits(value);
}

// The numbers of the form that differ between the two.
std::vector<double> changedNumbers(const QJsonValue& a, const QJsonValue& b) {
  std::vector<double> out;
  if (a.isObject() && b.isObject()) {
    for (const QString& key : b.toObject().keys()) {
      const std::vector<double> inner = changedNumbers(a.toObject().value(key), b.toObject().value(key));
      out.insert(out.end(), inner.begin(), inner.end());
    }
  } else if (a.isArray() && b.isArray() && a.toArray().size() == b.toArray().size()) {
    for (int i = 0; i < b.toArray().size(); ++i) {
      const std::vector<double> inner = changedNumbers(a.toArray().at(i), b.toArray().at(i));
      out.insert(out.end(), inner.begin(), inner.end());
    }
  } else if (b.isDouble() && a != b) {
    out.push_back(b.toDouble());
  }
  return out;
}

// What the sweep needs of a field: the unit of its numbers, their range, and
// the value it shows, in that unit.
struct FieldFacts {
  QString unit;
  bool integer = false;
  double minimum = std::numeric_limits<double>::lowest();
  double maximum = std::numeric_limits<double>::max();
  double value = 0;
};

const QMap<int, QString> kPrefixOfDecades{{-9, "n"}, {-6, "\u00B5"}, {-3, "m"}, {0, ""}, {3, "k"}, {6, "M"}};

QString numberText(double value) { return QString::number(value, 'g', 15); }

QString withUnit(const QString& number, const QString& unit) { return unit.isEmpty() ? number : number + " " + unit; }

// A value of the field's unit spelled as a user may type it: with the
// field's unit, as a number alone, and in other prefixes of its base unit.
QStringList spellings(double value, const QString& unit) {
  QStringList texts{withUnit(numberText(value), unit)};
  const spinbox::UnitParts parts = spinbox::unitParts(unit);
  // A base unit that takes prefixes: "m", "eV"...; a field without unit takes them alone.
  const bool prefixed = unit.isEmpty() || spinbox::unitParts("k" + parts.base).decades == 3;
  const double inBase = spinbox::shiftDecimal(value, parts.decades);
  texts << numberText(prefixed ? inBase : value);
  if (!prefixed) return texts;
  for (auto it = kPrefixOfDecades.cbegin(); it != kPrefixOfDecades.cend(); ++it) {
    const double number = spinbox::shiftDecimal(inBase, -it.key());
    if (it.key() == parts.decades || !(std::abs(number) >= 1e-3 && std::abs(number) < 1e5)) continue;
    texts << withUnit(numberText(number), it.value() + parts.base).trimmed();
  }
  return texts;
}

// Integers and decimals of the field's unit around the value it shows, and
// the ends of its range where they are values a user types.
std::vector<double> candidates(const FieldFacts& f) {
  std::vector<double> values;
  if (f.integer) {
    values = {7, 12, 100, 1234};
    if (f.minimum > -1e9) values.insert(values.end(), {f.minimum, f.minimum + 1});
  } else {
    const int decade = f.value != 0 ? static_cast<int>(std::floor(std::log10(std::abs(f.value)))) : 0;
    values = {spinbox::shiftDecimal(1, decade - 3), spinbox::shiftDecimal(2.5, decade - 1),
              spinbox::shiftDecimal(12, decade), spinbox::shiftDecimal(33.3, decade),
              spinbox::shiftDecimal(150, decade + 1)};
    for (const double end : {f.minimum, f.maximum})
      if (std::abs(end) < 1e12 && shortestDigits(end).size() <= 4) values.push_back(end);
  }
  std::vector<double> inside;
  for (const double v : values)
    if (v >= f.minimum && v <= f.maximum && v != f.value && std::find(inside.begin(), inside.end(), v) == inside.end())
      inside.push_back(v);
  return inside;
}

class ValueTables : public EveryField {
public:
  FieldFacts factsOf(const FieldPlace& place) {
    FieldFacts f;
    const QString shown = shownText(place);
    if (auto* box = qobject_cast<SpinBox*>(place.tableItem ? nullptr : fieldAt(pane(), place))) {
      f.unit = box->unit();
      f.integer = spinbox::isIntegerMode(box->displayMode());
      f.minimum = box->minimum();
      f.maximum = box->maximum();
      f.value = box->value();
      return f;
    }
    // A cell's unit follows its number; the page judges its range.
    f.unit = shown.section(' ', 1);
    const spinbox::ParsedText read = spinbox::readText(shown, spinbox::NumberField{{spinbox::kShorter, f.unit}});
    f.value = read.accepted ? read.value : 0;
    f.integer = !shown.contains('.') && !shown.contains('e') && f.unit.isEmpty();
    return f;
  }

  QString tipShown() { return QToolTip::isVisible() ? QToolTip::text() : QString(); }

  // What went wrong with the field's table; nothing when all held.
  QStringList sweepValues(const FieldPlace& place, const QJsonObject& file, bool derived, int& typed) {
    QStringList faults;
    const QString original = shownText(place);
    const FieldFacts facts = factsOf(place);
    // A text that is no number, refused as typed.
    const QString notANumber = withUnit("x", facts.unit);
    QToolTip::hideText();
    type(place, notANumber);
    if (projectForm(world()) != file) faults << "'" + notANumber + "' was taken";
    if (tipShown() != "'" + notANumber + "' isn't a number.") faults << "'" + notANumber + "' was refused with \"" + tipShown() + "\"";
    for (const double value : candidates(facts)) {
      const QStringList texts = spellings(value, facts.unit);
      type(place, texts.front());
      const QJsonObject taken = projectForm(world());
      const QString shown = shownText(place);
      if (taken == file) continue;  // refused: beyond a limit the page knows
      ++typed;
      const QString row = "'" + texts.front() + "' (shown " + shown + ")";
      if (!derived) {
        const QString digits = significantDigits(shown.section(' ', 0, 0));
        bool held = false;
        for (const double number : changedNumbers(file, taken))
          held = held || shortestDigits(number) == digits || shortestFloatDigits(number) == digits;
        if (!held) faults << row + ": the World holds other digits than the field shows";
      }
      for (const QString& spelling : texts.mid(1)) {
        type(place, original);
        type(place, spelling);
        if (projectForm(world()) != taken || shownText(place) != shown)
          faults << row + ": '" + spelling + "' gives another value, shown " + shownText(place);
      }
      type(place, original);
      type(place, shown);
      if (projectForm(world()) != taken) faults << row + ": typed back, another value";
      type(place, original);
      QStringList back;
      collectDifferences(file, projectForm(world()), QString(), back);
      if (!back.isEmpty()) faults << row + ": the file's " + original + " typed back gave " + back.join("; ");
      if (!faults.isEmpty()) break;  // the first value that fails tells enough
    }
    return faults;
  }
};

TEST_P(ValueTables, EveryValueTypedBackGivesItBack) {
  const SweptPage& page = GetParam();
  FakeDialogs dialogs;
  const QJsonObject file = openPage();
  const std::vector<FieldPlace> fields = fieldsOf(pane());
  ASSERT_FALSE(fields.empty()) << "the page shows no field";
  int typed = 0;
  QStringList excepted;
  for (const FieldPlace& place : fields) {
    const Exception* exception = exceptionFor(page.name, place);
    if (exception) excepted << exception->field;
    if (!place.tableItem && !qobject_cast<SpinBox*>(fieldAt(pane(), place))) {
      EXPECT_TRUE(exception && exception->apart == Apart::OwnReading)
          << place.label().toStdString() << " reads typed text its own way: make it a SpinBox";
      continue;
    }
    const bool derived = exception && exception->apart == Apart::Derived;
    const QStringList faults = sweepValues(place, file, derived, typed);
    EXPECT_TRUE(faults.isEmpty()) << place.label().toStdString() << ":\n  " << faults.join("\n  ").toStdString();
  }
  for (const Exception& e : kExceptions)
    EXPECT_TRUE(QString(e.page) != page.name || excepted.contains(e.field))
        << "the page shows no " << e.field.toStdString() << ": its exception goes";
  EXPECT_GT(typed, 0) << "no value of the table was taken";
  EXPECT_TRUE(dialogs.asked().empty()) << dialogs.askedTitles().join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Pages, ValueTables, ::testing::ValuesIn(kSweptPages), pageName);

// --- The bundled example's series, a distance typed away and back -------------

// The example holds d0 = 0.1 m and d1 = 0.2 m; a series of it is recorded
// once a distance has been typed away (binary arithmetic then gave d1 =
// 0.20000000000000004 or 0.19999999999999998 back). Typing the distance the
// page showed gives the file's distances back to the bit: nothing is asked,
// nothing deleted, the series is current again, and so it is for the file
// saved then.
struct DistanceCase {
  const char* name;
  const char* field;
  const char* away;
};

void PrintTo(const DistanceCase& c, std::ostream* out) { *out << c.name; }

// A short series (the example's 180 radiographs tell nothing more here).
void shortSeries(World& w) {
  w.n = 4;
  w.Nrefs = w.Ndarks = 1;
}

class ExampleDistance : public TypedBackSweep, public ::testing::WithParamInterface<DistanceCase> {
protected:
  // The saved set-up rendered while the window shows another, one Ctrl+Z
  // (`typedBack`) or one Ctrl+Y away: see the tests below.
  void savedSetUpOneStepAway(bool typedBack, Qt::Key key, const QString& step);
  ProjectDocument& document() { return MainWindowProbe::document(*window); }
  // The series of `setUp` in the projects folder, as a run leaves it, known to the window.
  void recordSeries(const World& setUp) {
    ASSERT_TRUE(document().waitForRemovals(5000));
    runs::test::fakeRun(setUp, world().projectionsDirectory, 1.0f, runs::SeriesEnd::Whole);
    document().projectionFiles().reread();
    ASSERT_TRUE(waitFor([&] { return document().projectionFiles().listingFor(world()) != nullptr; }));
  }
};

TEST_P(ExampleDistance, TypedBackMakesItsSeriesCurrentAgain) {
  openExample("water_sphere_cone", shortSeries);
  ASSERT_EQ(world().d0, 0.1);
  ASSERT_EQ(world().d1, 0.2);
  const World example = world();
  showActive();
  selectItem("Acquisition Setup");
  QAbstractSpinBox* distance = pane().findChild<QAbstractSpinBox*>(GetParam().field);
  ASSERT_NE(distance, nullptr);
  const QString shown = distance->text();
  {
    FakeDialogs none;
    typeValue(distance, GetParam().away);
    ASSERT_TRUE(none.asked().empty()) << none.askedTitles().join(", ").toStdString();
  }
  ASSERT_FALSE(world().d0 == 0.1 && world().d1 == 0.2) << "the distance was not typed away";
  recordSeries(example);
  ASSERT_TRUE(runs::seriesCheck(world().projectionsDirectory, world()).otherSetUp);

  FakeDialogs none;
  typeValue(distance, shown);
  EXPECT_TRUE(none.asked().empty()) << none.askedTitles().join(", ").toStdString();
  ASSERT_TRUE(document().waitForRemovals(5000));
  EXPECT_EQ(world().d0, 0.1);
  EXPECT_EQ(world().d1, 0.2);
  EXPECT_TRUE(world().hasProjectionFiles());
  EXPECT_FALSE(runs::seriesCheck(world().projectionsDirectory, world()).otherSetUp);

  MainWindowProbe::save(*window);
  ASSERT_TRUE(saved());
  const QFileInfo projectFile = MainWindowProbe::projectFile(*window);
  World onFile;
  onFile.setPaths(resources.path().toStdString(), projectFile.absolutePath().toStdString());
  ASSERT_EQ(onFile.readProjectFile(projectFile.absoluteFilePath().toStdString()), HashValid);
  EXPECT_EQ(onFile.d0, 0.1);
  EXPECT_EQ(onFile.d1, 0.2);
  EXPECT_FALSE(runs::seriesCheck(world().projectionsDirectory, onFile).otherSetUp);
  EXPECT_TRUE(none.asked().empty()) << none.askedTitles().join(", ").toStdString();
}

// A series small enough to render and reconstruct in a moment: a few
// radiographs of a 32 x 32 detector (the volume follows it).
void smallSeries(World& w) {
  shortSeries(w);
  w.width = w.height = 32;
}

// A distance typed away and the project saved; then the distance typed back
// (an undo brings the saved set-up back) or the typing undone (a redo does).
// The console program renders the saved file. The states the window showed
// while the projections folder was still empty were digested when they were
// made: the start of a volume reconstruction is refused naming the step, one
// Ctrl+Z or Ctrl+Y brings the saved set-up back and the reconstruction starts
// at once. The window's thread takes no digest of a set-up meanwhile.
void ExampleDistance::savedSetUpOneStepAway(bool typedBack, Qt::Key key, const QString& step) {
  openExample("water_sphere_cone", smallSeries);
  showActive();
  selectItem("Acquisition Setup");
  QAbstractSpinBox* distance = pane().findChild<QAbstractSpinBox*>(GetParam().field);
  ASSERT_NE(distance, nullptr);
  const QString shown = distance->text();
  const setup::test::DigestThreads digests;
  FakeDialogs none;
  const auto recorded = [this](std::size_t states) {
    return waitFor([&] { return history().size() == states && !document().stateTimer()->isActive(); });
  };
  typeValue(distance, GetParam().away);
  ASSERT_TRUE(recorded(2));
  MainWindowProbe::save(*window);
  ASSERT_TRUE(saved());
  const QFileInfo projectFile = MainWindowProbe::projectFile(*window);
  if (typedBack) {
    typeValue(distance, shown);
    ASSERT_TRUE(recorded(3));
  } else {
    press(Qt::Key_Z);
    ASSERT_EQ(distance->text(), shown);
  }
  EXPECT_TRUE(none.asked().empty()) << none.askedTitles().join(", ").toStdString();

  // The console program's run, in a process of its own: another thread here.
  World onFile;
  onFile.setPaths(resources.path().toStdString(), projectFile.absolutePath().toStdString());
  ASSERT_EQ(onFile.readProjectFile(projectFile.absoluteFilePath().toStdString()), HashValid);
  onFile.projectionsDirectory = world().projectionsDirectory;
  onFile.setNcpu(2, false);
  onFile.setGPUids({}, false);
  std::thread([&onFile] {
    RunControl control;
    runs::RenderRun run(onFile, control);
    run.setProgram("Pelorix_cmd");
    run.acquire(onFile.projectionsDirectory);
  }).join();

  ui().tabWidget->setCurrentWidget(ui().reconstructionTab);
  auto* start = ui().reconstructionTab->findChild<QPushButton*>("startVolumeReconstructionButton");
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(waitFor([&] { return start->isEnabled(); })) << "the rendered series never reached the tab";
  const QString folder = QString::fromStdString(world().projectionsDirectory);
  {
    FakeDialogs refusal;
    refusal.answerMessageBox(QMessageBox::Ok, "Reconstruction not started");
    start->click();
    ASSERT_TRUE(waitFor([&] { return !refusal.asked().empty(); }));
    EXPECT_EQ(refusal.asked()[0].text,
              QString("The projections in %1 were computed from another set-up than the one shown, which differs "
                      "in the geometry or the detector (distances, angles, detector size or pixel size). %2 to "
                      "reconstruct them, or run the simulation again in the Projections tab.")
                  .arg(folder, step));
  }
  ASSERT_TRUE(waitFor([&] { return !ui().reconstructionTab->isRunning(); }));

  press(key);
  EXPECT_EQ(world().d0, onFile.d0);
  EXPECT_EQ(world().d1, onFile.d1);
  ASSERT_TRUE(waitFor([&] { return start->isEnabled(); }));
  const std::string volume = world().reconstructionDirectory + "/" +
                             recontab::volumeStem(world().volumeSize_x, world().volumeSize_y,
                                                  world().volumeSize_z) +
                             ".raw";
  start->click();
  EXPECT_TRUE(waitFor([&] {
    return !ui().reconstructionTab->isRunning() && QFile::exists(QString::fromStdString(volume));
  })) << "no volume reconstructed from the series";
  EXPECT_TRUE(none.asked().empty()) << none.askedTitles().join(", ").toStdString();
  EXPECT_GT(digests.all(), 0);
  EXPECT_EQ(digests.here(), 0) << "digests of a set-up taken on the window's thread";
}

TEST_P(ExampleDistance, TheSavedSetUpRenderedAfterTypingBackIsOneUndoAway) {
  savedSetUpOneStepAway(true, Qt::Key_Z, "Undo your last change (Ctrl+Z)");
}

TEST_P(ExampleDistance, TheSavedSetUpRenderedAfterAnUndoIsOneRedoAway) {
  savedSetUpOneStepAway(false, Qt::Key_Y, "Redo 1 change (Ctrl+Y)");
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ExampleDistance,
    ::testing::Values(DistanceCase{"sourceSample", "sourceSampleDistanceSpinBox", "15 cm"},
                      DistanceCase{"sampleDetector", "sampleDetectorDistanceSpinBox", "25 cm"},
                      DistanceCase{"sourceDetector", "sourceDetectorDistanceSpinBox", "40 cm"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
