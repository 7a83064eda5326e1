// Every page of the window edits the project the same way: an edit made as
// the user makes it marks the project modified, and one Ctrl+Z pressed where
// the edit left the focus gives the value back, in the World and on the page.

#include "interface/shell/ProjectWindowTestSupport_test.h"

#include "interface/shell/AdvancedSettingsDialog.h"
#include "interface/testing/EventWait.h"
#include "interface/widgets/SpinBox.h"
#include "interface/worldWidget/SceneWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <functional>

namespace {

using kvr::test::FakeDialogs;

class EditSweep : public kvr::test::ProjectWindowTest {
protected:
  // A cube holding a part bound to it, in a project that computes its figures.
  void SetUp() override {
    ProjectWindowTest::SetUp();
    if (IsSkipped()) return;
    writeCubeWithPartProject();
    openProject(file);
    ASSERT_EQ(world().sampleComponents.size(), 1u);
    showActive();
  }

public:
  using ProjectWindowTest::focusOn;
  Ui::MainWindow& ui() { return MainWindowProbe::ui(*window); }

  // A click on the tree item of that text: the tree has the focus, its page shows.
  void selectItem(const QString& text) {
    SceneTreeWidget& tree = *ui().sceneWidget->sceneTreeWidget;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
      if ((*it)->text(0) != text) continue;
      focusOn(&tree);
      tree.setCurrentItem(*it, 0, QItemSelectionModel::ClearAndSelect);
      kvr::test::deliverPostedEvents();
      return;
    }
    FAIL() << "no tree item " << text.toStdString();
  }
  template <class T>
  T* pageChild(const char* name) {
    return ui().sceneWidget->findChild<T*>(name);
  }
  // The transformation table's editor of that row and column (translation 0, rotation 1, scale 2).
  SpinBox* cell(int row, int column) {
    auto* table = pageChild<QTableWidget>("transformationTable");
    return table ? qobject_cast<SpinBox*>(table->cellWidget(row, column)) : nullptr;
  }
  using ProjectWindowTest::typeValue;
  void typeInto(const char* name, const QString& text) { typeValue(pageChild<SpinBox>(name), text); }
  static QString textOf(const QWidget* field) {
    if (!field) return "<no field>";
    if (const auto* tree = qobject_cast<const SceneTreeWidget*>(field)) {
      const QTreeWidgetItem* item = tree->findComponentItem(0);
      return item ? item->text(0) : "<no item>";
    }
    if (const auto* box = qobject_cast<const QAbstractSpinBox*>(field)) return box->text();
    if (const auto* list = qobject_cast<const QComboBox*>(field)) return list->currentText();
    if (const auto* button = qobject_cast<const QAbstractButton*>(field))
      return button->text() + (button->isChecked() ? " (on)" : " (off)");
    return "<unread field>";
  }
};

// Numbers are compared by their text: a failure shows both values.
QString number(double value) { return QString::number(value, 'g', 17); }
const ObjectSample& cube(const World& w) { return w.sampleComponents.at(0).objectSample; }
const SampleSubComponent& part(const World& w) { return w.sampleComponents.at(0).sampleSubComponents.at(0); }

struct SweepRow {
  const char* name;
  // The tree item whose page is edited; empty for the menus' dialogs.
  QString item;
  // As the user makes the edit, leaving the focus where it ends.
  std::function<void(EditSweep&)> edit;
  // The value the edit changes, in the World.
  std::function<QString(const World&)> value;
  // Where the page shows it; null for a dialog that has closed.
  std::function<const QWidget*(EditSweep&)> shown;
};

void PrintTo(const SweepRow& row, std::ostream* os) { *os << row.name; }

const SweepRow kRows[] = {
    {"scene tree, a rename", "cube",
     [](EditSweep& t) {
       SceneTreeWidget& tree = *t.ui().sceneWidget->sceneTreeWidget;
       tree.editItem(tree.currentItem(), 0);
       auto* name = qobject_cast<QLineEdit*>(QApplication::focusWidget());
       ASSERT_NE(name, nullptr) << "no name editor";
       EditSweep::typeValue(name, "box");
     },
     [](const World& w) { return QString::fromStdString(w.sampleComponents.at(0).name); },
     [](EditSweep& t) { return t.ui().sceneWidget->sceneTreeWidget; }},
    {"component page, a translation", "cube", [](EditSweep& t) { EditSweep::typeValue(t.cell(0, 0), "3"); },
     [](const World& w) { return number(cube(w).translation.x); }, [](EditSweep& t) { return t.cell(0, 0); }},
    {"component page, a material", "cube",
     [](EditSweep& t) {
       auto* list = t.pageChild<QComboBox>("friendlyNameComboBox");
       ASSERT_NE(list, nullptr);
       ASSERT_GT(list->count(), 1) << "no entry to choose";
       EditSweep::focusOn(list);
       const int other = list->currentIndex() == 1 ? 2 : 1;
       list->setCurrentIndex(other);
       emit list->activated(other);
     },
     [](const World& w) { return QString::fromStdString(cube(w).getMaterialName()); },
     [](EditSweep& t) { return t.pageChild<QComboBox>("friendlyNameComboBox"); }},
    {"sub-component page, Unlink to parent", "part",
     [](EditSweep& t) {
       auto* link = t.pageChild<QPushButton>("linkTransfo2Parent");
       ASSERT_NE(link, nullptr);
       EditSweep::focusOn(link);
       QTest::mouseClick(link, Qt::LeftButton);
     },
     [](const World& w) { return QString(part(w).bin2parent ? "bound" : "free"); },
     [](EditSweep& t) { return t.pageChild<QPushButton>("linkTransfo2Parent"); }},
    {"source page, the energy", "Source", [](EditSweep& t) { t.typeInto("energySpinBox", "30 keV"); },
     [](const World& w) { return number(w.source.energy); },
     [](EditSweep& t) { return t.pageChild<SpinBox>("energySpinBox"); }},
    {"acquisition page, the number of projections", "Acquisition Setup",
     [](EditSweep& t) { t.typeInto("numberProjectionsSpinBox", "36"); }, [](const World& w) { return number(w.n); },
     [](EditSweep& t) { return t.pageChild<SpinBox>("numberProjectionsSpinBox"); }},
    {"scintillator page, the thickness", "Scintillator", [](EditSweep& t) { t.typeInto("thicknessSpinBox", "300 µm"); },
     [](const World& w) { return number(w.detector.thickness); },
     [](EditSweep& t) { return t.pageChild<SpinBox>("thicknessSpinBox"); }},
    {"sensor page, the pixel size", "Sensor", [](EditSweep& t) { t.typeInto("pixelSizeXSpinBox", "50 µm"); },
     [](const World& w) { return number(w.detector.screen.pixelSize_X); },
     [](EditSweep& t) { return t.pageChild<SpinBox>("pixelSizeXSpinBox"); }},
    {"reconstruction page, the apodization", "Reconstruction",
     [](EditSweep& t) { t.typeInto("apodizationSpinBox", "70"); },
     [](const World& w) { return number(w.apodizationStart); },
     [](EditSweep& t) { return t.pageChild<SpinBox>("apodizationSpinBox"); }},
    {"scatter simulation page, the photons", "Scatter Simulation (beta)",
     [](EditSweep& t) { t.typeInto("NparticlesSpinBox", "2000"); }, [](const World& w) { return number(w.Nparticles); },
     [](EditSweep& t) { return t.pageChild<SpinBox>("NparticlesSpinBox"); }},
    {"advanced settings, no noise", "",
     [](EditSweep& t) {
       FakeDialogs fake;
       fake.answerDialog(
           [](QDialog& dialog) {
             dialog.findChild<QCheckBox*>("disableNoiseCheckBox")->click();
             dialog.reject();
           });
       t.ui().actionAdvancedSettings->trigger();
       EXPECT_EQ(fake.asked().size(), 1u);
     },
     [](const World& w) { return QString(w.disableNoise ? "no noise" : "noise"); }, nullptr},
};

class EveryPage : public EditSweep, public ::testing::WithParamInterface<SweepRow> {};

// Ctrl+Z comes at the user's pace, within the edit's pause as well.
TEST_P(EveryPage, MarksTheProjectModifiedAndOneCtrlZUndoesIt) {
  const SweepRow& row = GetParam();
  if (!row.item.isEmpty()) selectItem(row.item);
  const World before = world();
  const QString shownBefore = row.shown ? textOf(row.shown(*this)) : QString();
  const std::int64_t start = MainWindowProbe::historyIndex(*window);
  ASSERT_TRUE(saved());

  row.edit(*this);
  const QString edited = row.value(world());
  ASSERT_NE(edited, row.value(before)) << "the edit never reached the World";
  EXPECT_FALSE(saved()) << "the project is not marked modified";
  EXPECT_EQ(window->windowTitle(), "scan.vexa* - Pelorix 1.4.12");

  press(Qt::Key_Z);
  EXPECT_EQ(row.value(world()), row.value(before));
  EXPECT_EQ(MainWindowProbe::historyIndex(*window), start) << "not one step";
  if (row.shown) EXPECT_EQ(textOf(row.shown(*this)), shownBefore) << "the page shows another value";
  press(Qt::Key_Y);
  EXPECT_EQ(row.value(world()), edited) << "the edit is not a state of its own";
}

INSTANTIATE_TEST_SUITE_P(Pages, EveryPage, ::testing::ValuesIn(kRows));

// A page's text field takes each keystroke into the set-up: it has no typing
// of its own, Ctrl+Z undoes the set-up and the field shows it.
TEST_F(EditSweep, InAPagesTextFieldCtrlZUndoesTheSetUp) {
  selectItem("cube");
  const std::string before = world().sampleComponents[0].objectSample.getMaterialName();
  auto* composition = pageChild<QLineEdit>("compositionEdit");
  focusOn(composition);
  QTest::keyClick(composition, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(composition, "H2");
  ASSERT_TRUE(waitFor([this] { return !MainWindowProbe::document(*window).stateTimer()->isActive(); }));
  QTest::keyClicks(composition, "O");
  ASSERT_EQ(world().sampleComponents[0].objectSample.getMaterialName(), "H2O");

  // One step of the set-up, not the field's whole typing.
  press(Qt::Key_Z);
  EXPECT_EQ(world().sampleComponents[0].objectSample.getMaterialName(), "H2");
  EXPECT_EQ(pageChild<QLineEdit>("compositionEdit")->text(), "H2");
  press(Qt::Key_Z);
  EXPECT_EQ(world().sampleComponents[0].objectSample.getMaterialName(), before);
  press(Qt::Key_Y);
  press(Qt::Key_Y);
  EXPECT_EQ(world().sampleComponents[0].objectSample.getMaterialName(), "H2O");
}

// A name being typed in the tree is taken on Return: until then Ctrl+Z takes
// back the typing, and the set-up is left as it is.
TEST_F(EditSweep, ANameBeingTypedInTheTreeUndoesItsTypingFirst) {
  selectItem("cube");
  SceneTreeWidget& tree = *ui().sceneWidget->sceneTreeWidget;
  tree.editItem(tree.currentItem(), 0);
  auto* name = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(name, nullptr) << "no name editor";
  QTest::keyClick(name, Qt::Key_End);
  QTest::keyClicks(name, "s");
  const std::int64_t start = MainWindowProbe::historyIndex(*window);

  press(Qt::Key_Z);
  EXPECT_EQ(name->text(), "cube");
  EXPECT_EQ(QApplication::focusWidget(), name) << "the editor stays open";
  EXPECT_EQ(world().sampleComponents[0].name, "cube");
  EXPECT_EQ(MainWindowProbe::historyIndex(*window), start);
  EXPECT_TRUE(saved());
}

}  // namespace
