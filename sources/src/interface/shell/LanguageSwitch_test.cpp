// A change of language reaches every text of the window: each tab and each
// page of the scene editor, switched from English to French while it is
// shown, reads word for word as the same tab or page of a window started in
// French (the build's own catalogue). A list filled once from tr() at
// construction, a label set once, a tooltip given once would keep English
// after the switch and fail here, named by its place in the window.

#include "interface/shell/ProjectWindowTestSupport_test.h"
#include "interface/shell/BuildCatalogue_test.h"

#include "interface/shell/ShellSettings.h"
#include "interface/testing/QtPrinters.h"
#include "interface/testing/Screenshot.h"
#include "world/elements/PeriodicTable.h"
#include "interface/worldWidget/SceneElementPropertiesWidget.h"
#include "interface/worldWidget/SceneTreeWidget.h"
#include "interface/worldWidget/SceneWidget.h"
#include "interface/worldWidget/SourceWidget.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace {

const QString kFrench = QStringLiteral("français");

// Where a widget sits under the root: its object names, or class and rank
// among its siblings of that class where it has none.
QString placeOf(const QObject* object, const QObject* root) {
  QStringList steps;
  for (const QObject* o = object; o && o != root; o = o->parent()) {
    QString step = o->objectName();
    if (step.isEmpty()) {
      int rank = 0;
      if (o->parent())
        for (const QObject* sibling : o->parent()->children()) {
          if (sibling == o) break;
          if (sibling->metaObject() == o->metaObject()) ++rank;
        }
      step = QString("%1[%2]").arg(o->metaObject()->className()).arg(rank);
    }
    steps.prepend(step);
  }
  return steps.join('/');
}

void addTreeTexts(const QTreeWidget& tree, const QString& at, QStringList& texts) {
  if (const QTreeWidgetItem* header = tree.headerItem())
    for (int c = 0; c < header->columnCount(); ++c) texts << at + " header " + header->text(c);
  for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it)
    for (int c = 0; c < (*it)->columnCount(); ++c)
      texts << at + " item " + (*it)->text(c) + " | " + (*it)->toolTip(c);
}

void addTableTexts(const QTableWidget& table, const QString& at, QStringList& texts) {
  for (int c = 0; c < table.columnCount(); ++c)
    if (const QTableWidgetItem* item = table.horizontalHeaderItem(c)) texts << at + " column " + item->text();
  for (int r = 0; r < table.rowCount(); ++r) {
    if (const QTableWidgetItem* item = table.verticalHeaderItem(r)) texts << at + " row " + item->text();
    for (int c = 0; c < table.columnCount(); ++c)
      if (const QTableWidgetItem* item = table.item(r, c))
        texts << at + " cell " + item->text() + " | " + item->toolTip();
  }
}

// Every text the user can come to read under the root, shown now or once a
// page, a list or a tip opens: each with its place.
QStringList readableTexts(const QWidget& root) {
  QStringList texts;
  QList<const QWidget*> widgets{&root};
  // A tool tip's pop-up comes and goes with time, and is not the page's.
  for (const QWidget* child : root.findChildren<QWidget*>())
    if (child->objectName() != QLatin1String("qtooltip_label")) widgets << child;
  for (const QWidget* w : widgets) {
    const QString at = placeOf(w, &root);
    texts << at + " tip " + w->toolTip() << at + " what " + w->whatsThis();
    if (w->isWindow()) texts << at + " title " + w->windowTitle();
    if (auto* label = qobject_cast<const QLabel*>(w)) texts << at + " text " + label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(w)) texts << at + " text " + button->text();
    if (auto* group = qobject_cast<const QGroupBox*>(w)) texts << at + " title " + group->title();
    if (auto* line = qobject_cast<const QLineEdit*>(w))
      texts << at + " text " + line->text() << at + " placeholder " + line->placeholderText();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(w)) texts << at + " text " + spin->text();
    if (auto* combo = qobject_cast<const QComboBox*>(w))
      for (int i = 0; i < combo->count(); ++i) texts << at + " entry " + combo->itemText(i);
    if (auto* tabs = qobject_cast<const QTabWidget*>(w))
      for (int i = 0; i < tabs->count(); ++i) texts << at + " tab " + tabs->tabText(i) + " | " + tabs->tabToolTip(i);
    if (auto* tree = qobject_cast<const QTreeWidget*>(w)) addTreeTexts(*tree, at, texts);
    if (auto* table = qobject_cast<const QTableWidget*>(w)) addTableTexts(*table, at, texts);
    if (auto* plot = qobject_cast<const QCustomPlot*>(w))
      for (const QCPAxis* axis : plot->axisRect() ? plot->axisRect()->axes() : QList<QCPAxis*>())
        texts << at + " axis " + axis->label();
    if (auto* menu = qobject_cast<const QMenu*>(w)) texts << at + " menu " + menu->title();
    for (const QAction* action : w->actions()) texts << at + " action " + action->text() + " | " + action->toolTip();
  }
  return texts;
}

// The texts that stand in one list and not in the other, each marked.
QStringList difference(const QStringList& switched, const QStringList& built) {
  QStringList out;
  for (const QString& text : switched)
    if (!built.contains(text)) out << "after the switch: " + text;
  for (const QString& text : built)
    if (!switched.contains(text)) out << "built in French:  " + text;
  return out;
}

using Kind = SceneItemKind;

struct PageRow {
  const char* name;
  Kind kind;
};

const PageRow kPages[] = {
    {"acquisition", Kind::AcquisitionSetup}, {"source", Kind::Source}, {"detector", Kind::Detector},
    {"scintillator", Kind::Scintillator},    {"sensor", Kind::Sensor}, {"lens", Kind::Lens},
    {"psf", Kind::PSF},                      {"sample", Kind::Sample}, {"component", Kind::Component},
    {"subcomponent", Kind::SubComponent},    {"reconstruction", Kind::Reconstruction},
    {"scatter", Kind::ScatterSimulation},
};

class LanguageSwitch : public kvr::test::ProjectWindowTest {
protected:
  // A cube holding a part, in a project whose figures are computed; the
  // build's French catalogue beside the window.
  void SetUp() override {
    ProjectWindowTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(kvr::test::installBuildCatalogue(resources));
    writeCubeWithPart();
  }

  Ui::MainWindow& ui() { return MainWindowProbe::ui(*window); }

  // A window on the project, every figure and preview of its opening in;
  // `beforeOpening` runs once the window has loaded its tables.
  void openWindow(const std::function<void()>& beforeOpening = {}) {
    window = makeWindow();
    if (beforeOpening) beforeOpening();
    window->resize(1280, 800);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    openProject(file);
    ASSERT_TRUE(world().projectLoaded);
    settle();
  }
  void settle() {
    kvr::test::deliverPostedEvents();
    ASSERT_TRUE(waitFor([this] { return !window->isWorkRunning(); }));
    kvr::test::deliverPostedEvents();
  }

  void select(Kind kind) {
    SceneTreeWidget& tree = *ui().sceneWidget->sceneTreeWidget;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
      const auto* item = dynamic_cast<const SceneTreeWidgetItem*>(*it);
      if (!item || item->kind != kind) continue;
      tree.setCurrentItem(*it, 0, QItemSelectionModel::ClearAndSelect);
      settle();
      return;
    }
    FAIL() << "no tree item of kind " << int(kind);
  }

  // Each tab's texts, then the scene editor's with each page shown.
  std::map<QString, QStringList> everyText() {
    std::map<QString, QStringList> texts;
    QTabWidget& tabs = *ui().tabWidget;
    for (int i = 0; i < tabs.count(); ++i)
      texts["tab " + tabs.widget(i)->objectName()] = readableTexts(*tabs.widget(i));
    for (const PageRow& page : kPages) {
      select(page.kind);
      texts[QString("page ") + page.name] = readableTexts(*ui().sceneWidget);
    }
    return texts;
  }

  QAction* languageEntry(const QString& text) {
    for (QAction* action : ui().menuLanguages->actions())
      if (action->text() == text) return action;
    return nullptr;
  }
};

TEST_F(LanguageSwitch, EveryTabAndPageReadsAsTheSameBuiltInTheNewLanguage) {
  openWindow();
  // The page on show when the language changes: it stays, in French.
  select(Kind::Source);
  QAction* french = languageEntry(kFrench);
  ASSERT_NE(french, nullptr);
  french->trigger();
  settle();
  auto* pane = ui().sceneWidget->findChild<SceneElementPropertiesWidget*>();
  ASSERT_NE(pane, nullptr);
  EXPECT_NE(pane->findChild<SourceWidget*>(), nullptr) << "the page shown stays shown";
  EXPECT_FALSE(ui().sceneWidget->sceneTreeWidget->selectedItems().isEmpty()) << "the tree keeps its selection";

  const auto* modes = ui().projectionTab->findChild<QComboBox*>("renderModeComboBox");
  ASSERT_NE(modes, nullptr);
  QStringList switchedModes;
  for (int i = 0; i < modes->count(); ++i) switchedModes << modes->itemText(i);

  const std::map<QString, QStringList> switched = everyText();
  window.reset();
  ASSERT_EQ(shellSettings().value("language").toString(), kFrench);
  openWindow();
  ASSERT_EQ(MainWindowProbe::currentLanguage(*window), kFrench);
  const std::map<QString, QStringList> built = everyText();

  // The projection tab's "Image:" list, on its own.
  const auto* builtModes = ui().projectionTab->findChild<QComboBox*>("renderModeComboBox");
  ASSERT_NE(builtModes, nullptr);
  QStringList frenchModes;
  for (int i = 0; i < builtModes->count(); ++i) frenchModes << builtModes->itemText(i);
  EXPECT_EQ(switchedModes, frenchModes);
  EXPECT_NE(frenchModes.value(0), "Radio") << "the list is French when built in French";

  ASSERT_EQ(switched.size(), built.size());
  for (const auto& [place, texts] : built) {
    SCOPED_TRACE(place.toStdString());
    EXPECT_EQ(difference(switched.at(place), texts), QStringList());
  }
}

// How much of the widget's width its parents leave to be seen: each parent
// clips it to its own width. (Its height is a scroll away, and not looked at.)
int widthSeen(const QWidget* widget) {
  int left = 0, right = widget->width();
  for (const QWidget* w = widget; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
    left += w->x();
    right += w->x();
    left = std::max(left, 0);
    right = std::min(right, w->parentWidget()->width());
  }
  return std::max(right - left, 0);
}

// The controls of a page that the pane does not show whole across: a
// button, a list or a field cut at the pane's edge.
QStringList cutAcross(const QWidget& pane) {
  QStringList cut;
  for (const QWidget* control : pane.findChildren<QWidget*>()) {
    const bool kind = qobject_cast<const QAbstractButton*>(control) || qobject_cast<const QComboBox*>(control) ||
                      qobject_cast<const QAbstractSpinBox*>(control) || qobject_cast<const QLineEdit*>(control);
    if (!kind || !control->isVisible() || control->parentWidget()->inherits("QAbstractSpinBox")) continue;
    if (widthSeen(control) < control->width())
      cut << placeOf(control, &pane) + " " + control->property("text").toString();
  }
  // A table's column narrower than its header's text cuts the text.
  for (const QTableWidget* table : pane.findChildren<QTableWidget*>()) {
    if (!table->isVisible()) continue;
    const QHeaderView& header = *table->horizontalHeader();
    for (int c = 0; c < table->columnCount(); ++c) {
      const QTableWidgetItem* item = table->horizontalHeaderItem(c);
      if (item && !item->text().isEmpty() && header.sectionSize(c) < header.sectionSizeHint(c))
        cut << placeOf(table, &pane) + " column " + item->text();
    }
  }
  return cut;
}

// The pages as a user has them in the window at its first start, in English
// and in French: the material row with its edit and remove buttons (a user
// material), "Unlink to parent", every list and field stand whole within the
// pane's width.
TEST_F(LanguageSwitch, NoControlOfAPageIsCutAtThePanesEdge) {
  // The cube made of a material of the user's, whose row shows edit and remove.
  QFile project(file);
  ASSERT_TRUE(project.open(QIODevice::ReadOnly));
  QJsonObject json = QJsonDocument::fromJson(project.readAll()).object();
  project.close();
  QJsonArray components = json["sampleComponents"].toArray();
  QJsonObject cube = components[0].toObject();
  QJsonObject body = cube["objectSample"].toObject();
  body["material"] = "My resin of long name";
  body["density"] = 1190.0;
  cube["objectSample"] = body;
  components[0] = cube;
  json["sampleComponents"] = components;
  ASSERT_TRUE(project.open(QIODevice::WriteOnly | QIODevice::Truncate));
  project.write(QJsonDocument(json).toJson());
  project.close();

  ASSERT_TRUE(kvr::test::useProgramStyleSheet());
  for (const bool french : {false, true}) {
    SCOPED_TRACE(french ? "French" : "English");
    shellSettings().setValue("language", french ? kFrench : QStringLiteral("english"));
    openWindow([] {
      PeriodicTable::getInstance(false).addCompositeMaterial("My resin of long name", "H8C5O2", 1190);
    });
    auto* pane = ui().sceneWidget->findChild<SceneElementPropertiesWidget*>();
    ASSERT_NE(pane, nullptr);
    for (const PageRow& page : kPages) {
      SCOPED_TRACE(page.name);
      select(page.kind);
      EXPECT_EQ(cutAcross(*pane), QStringList());
      if (page.kind == Kind::Component || page.kind == Kind::SubComponent)
        EXPECT_TRUE(kvr::test::takeScreenshot(*pane,
                                              QString("scene_%1_page_%2").arg(page.name, french ? "fr" : "en"),
                                              {french ? "Matériau" : "Material"}));
    }
    window.reset();
  }
}

}  // namespace
