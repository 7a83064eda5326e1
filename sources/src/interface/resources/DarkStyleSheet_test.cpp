// The dark style sheet, applied as the program applies it: it parses without a
// warning over every widget kind the program shows, its texts read against
// their backgrounds when enabled, disabled and selected, and it gives the
// table delegate its line colour.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextStream>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "interface/resources/ColourContrast.h"

namespace {

using kvr::test::contrastRatio;

// Read as the program's start-up reads it: the whole resource through a text stream.
QString darkStyleSheet() {
  QFile file(":/dark.qss");
  // An empty string stands for failure, which SetUp turns into a failed test. The Text flag turns
  // "\r\n" into "\n", so that splitting the sheet into lines leaves no stray "\r".
  if (!file.open(QFile::ReadOnly | QFile::Text)) return {};
  return QTextStream(&file).readAll();
}

// Collects Qt's warnings while it lives, but for the offscreen platform's
// notes on what it cannot do with windows.
class WarningLog {
public:
  // The handler is global to the process, so the former one is kept and put back. Logs that
  // overlap have to end in the reverse order of their creation.
  WarningLog() { previous_ = qInstallMessageHandler(&WarningLog::collect); }
  ~WarningLog() { qInstallMessageHandler(previous_); }
  // Static because Qt takes a plain function as its handler, which has no object to write to. The
  // list outlives each log, so a test has to clear it before it starts collecting.
  static QStringList& messages() {
    static QStringList list;
    return list;
  }

private:
  static void collect(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Keeps warnings and whatever is graver. The messages are not passed on to the former handler,
    // so they show up only in the test's own failure text.
    if (type != QtDebugMsg && type != QtInfoMsg && !message.startsWith("This plugin does not support"))
      messages() << message;
  }
  QtMessageHandler previous_;
};

class DarkStyleSheet : public ::testing::Test {
protected:
  void SetUp() override {
    sheet = darkStyleSheet();
    // A fatal failure in SetUp keeps the test's body from running on an empty sheet, which would
    // give misleading results.
    ASSERT_FALSE(sheet.isEmpty()) << "\":/dark.qss\" cannot be read";
  }
  // The sheet is set on the application, not on a widget, so it would otherwise stay in force for
  // the tests that follow.
  void TearDown() override { qApp->setStyleSheet(QString()); }
  QString sheet;
};

// One of every widget kind the program puts on screen, in a main window.
std::unique_ptr<QMainWindow> everyWidgetKind() {
  // The window ends up owning everything made below: items and widgets created with plain new pass
  // to a parent when they are added to a menu, layout, tab or splitter. Only the window needs a
  // smart pointer.
  auto window = std::make_unique<QMainWindow>();
  QMenu* menu = window->menuBar()->addMenu("File");
  menu->addAction("Open");
  menu->addSeparator();
  QAction* checkable = menu->addAction("Automatic preview");
  checkable->setCheckable(true);
  // Checked, so that the menu also draws its check mark.
  checkable->setChecked(true);
  menu->addAction("Disabled")->setEnabled(false);
  QToolBar* toolBar = window->addToolBar("Tools");
  toolBar->addAction("Centre");
  toolBar->addSeparator();
  window->statusBar()->showMessage("Ready");

  auto* splitter = new QSplitter;
  auto* tree = new QTreeWidget;
  tree->setHeaderLabels({"Scene"});
  auto* item = new QTreeWidgetItem(tree, {"Sample"});
  // A child under an expanded item makes the tree draw a branch, and the current item set below
  // makes it draw a selection.
  new QTreeWidgetItem(item, {"Sphere"});
  tree->expandAll();
  tree->setCurrentItem(item);
  splitter->addWidget(tree);

  auto* tabs = new QTabWidget;
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* group = new QGroupBox("Detector");
  group->setCheckable(true);
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(new QCheckBox("Average"));
  groupLayout->addWidget(new QRadioButton("Cone beam"));
  groupLayout->addWidget(new QSpinBox);
  groupLayout->addWidget(new QDoubleSpinBox);
  auto* combo = new QComboBox;
  combo->addItems({"Default", "Flat panel"});
  groupLayout->addWidget(combo);
  groupLayout->addWidget(new QLineEdit("12.5 mm"));
  layout->addWidget(group);
  auto* table = new QTableWidget(3, 2);
  table->setHorizontalHeaderLabels({"Energy", "Weight"});
  table->setItem(0, 0, new QTableWidgetItem("10 keV"));
  // Rows count from 0, so this selects the second one and leaves the filled cell in its unselected
  // state.
  table->selectRow(1);
  layout->addWidget(table);
  auto* list = new QListWidget;
  list->addItems({"water_sphere_cone", "phase_contrast_mono"});
  list->setCurrentRow(0);
  layout->addWidget(list);
  auto* progress = new QProgressBar;
  progress->setValue(40);
  layout->addWidget(progress);
  layout->addWidget(new QSlider(Qt::Horizontal));
  layout->addWidget(new QScrollBar(Qt::Horizontal));
  layout->addWidget(new QPlainTextEdit("log line"));
  layout->addWidget(new QPushButton("Run"));
  auto* tool = new QToolButton;
  tool->setText("Lock");
  tool->setCheckable(true);
  layout->addWidget(tool);
  auto* disabled = new QPushButton("Stop");
  // Disabled widgets are drawn by other rules of the style; the second tab is disabled below for
  // the same reason.
  disabled->setEnabled(false);
  layout->addWidget(disabled);
  tabs->addTab(page, "Projections");
  tabs->addTab(new QWidget, "Reconstruction");
  tabs->setTabEnabled(1, false);
  splitter->addWidget(tabs);
  // Until here the splitter has no parent; this call hands it and all its contents to the window.
  window->setCentralWidget(splitter);
  return window;
}

// The tool tip Qt shows for the text (a private label class).
QWidget* shownToolTip(const QString& text) {
  QToolTip::showText(QPoint(40, 40), text);
  // The label is a top-level widget of a class that is not public, so it is searched for by its
  // class name. A hidden one is passed over. The result still belongs to Qt and must not be
  // deleted.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("QTipLabel") && w->isVisible()) return w;
  return nullptr;
}

TEST_F(DarkStyleSheet, AppliesToEveryWidgetKindWithoutWarnings) {
  // Has to be in place before the sheet is set, since a syntax error is reported while Qt parses
  // it.
  WarningLog log;
  WarningLog::messages().clear();
  qApp->setStyleSheet(sheet);
  auto window = everyWidgetKind();
  window->resize(700, 600);
  window->show();
  // Rendering into a pixmap runs the painting code at once, without waiting for the event loop;
  // some warnings come up only while a widget is drawn.
  window->grab();
  // A menu is a window of its own and is not part of the main window's picture, so it is drawn
  // separately.
  window->menuBar()->actions().first()->menu()->grab();
  QDialog dialog;
  dialog.setLayout(new QVBoxLayout);
  dialog.layout()->addWidget(new QLabel("Radiographs already generated."));
  // Drawn without being executed: exec would open the dialog and wait for a user.
  dialog.grab();
  QMessageBox box(QMessageBox::Warning, "Simulation already generated", "If you continue, they will be deleted.",
                  QMessageBox::Ok | QMessageBox::Cancel);
  box.grab();
  QWidget* tip = shownToolTip("Isometric view");
  ASSERT_NE(tip, nullptr);
  tip->grab();
  // The collected messages are printed on failure, since the handler has kept them off the
  // console.
  EXPECT_TRUE(WarningLog::messages().isEmpty()) << qPrintable(WarningLog::messages().join("\n"));
}

// The colour the widget's background shows: a translucent one lets its parents' through.
QColor shownBackground(const QWidget* w, QPalette::ColorGroup group) {
  QColor colour = w->palette().color(group, w->backgroundRole());
  for (const QWidget* p = w->parentWidget(); colour.alpha() < 255 && p; p = p->parentWidget())
    colour = kvr::test::over(colour, p->palette().color(group, p->backgroundRole()));
  // With no parent left to show through, a colour that is still translucent is laid over black.
  return colour.alpha() < 255 ? kvr::test::over(colour, Qt::black) : colour;
}

struct Kind {
  const char* name;
  // Null for the tool tip, which cannot be constructed here and is obtained by showing one.
  std::function<QWidget*()> make;
  bool selects;  // shows selected items or text
};

TEST_F(DarkStyleSheet, TextsReadOnTheirBackgroundsWhenEnabledDisabledAndSelected) {
  qApp->setStyleSheet(sheet);
  const Kind kinds[] = {
      {"QWidget", [] { return new QWidget; }, false},
      {"QLabel", [] { return new QLabel("Pixel size"); }, false},
      {"QPushButton", [] { return new QPushButton("Run"); }, false},
      {"QToolButton", [] { return new QToolButton; }, false},
      {"QCheckBox", [] { return new QCheckBox("Average"); }, false},
      {"QRadioButton", [] { return new QRadioButton("Cone"); }, false},
      {"QGroupBox", [] { return new QGroupBox("Filters"); }, false},
      {"QLineEdit", [] { return new QLineEdit("1"); }, true},
      {"QSpinBox", [] { return new QSpinBox; }, true},
      {"QDoubleSpinBox", [] { return new QDoubleSpinBox; }, true},
      {"QComboBox", [] { return new QComboBox; }, true},
      {"QPlainTextEdit", [] { return new QPlainTextEdit; }, true},
      {"QTableWidget", [] { return new QTableWidget(2, 2); }, true},
      {"QHeaderView", [] { return new QHeaderView(Qt::Horizontal); }, false},
      {"QTreeWidget", [] { return new QTreeWidget; }, true},
      {"QListWidget", [] { return new QListWidget; }, true},
      {"QTabWidget", [] { return new QTabWidget; }, false},
      {"QProgressBar", [] { return new QProgressBar; }, false},
      {"QMenu", [] { return new QMenu; }, true},
      {"QMenuBar", [] { return new QMenuBar; }, false},
      {"QToolBar", [] { return new QToolBar; }, false},
      {"QStatusBar", [] { return new QStatusBar; }, false},
      {"QDialog", [] { return new QDialog; }, false},
      {"QMessageBox", [] { return new QMessageBox; }, false},
      {"QToolTip", nullptr, false},
  };
  // Parent of the widgets made in the loop, so they are deleted with it and also inherit its
  // palette. It is polished first so that it already has its styled colours when they are read
  // through a child.
  QWidget window;
  window.ensurePolished();
  for (const Kind& kind : kinds) {
    QWidget* w = kind.make ? kind.make() : shownToolTip("Isometric view");
    ASSERT_NE(w, nullptr) << kind.name;
    // Removing the window bit makes even a menu or a dialog an ordinary child. The tool tip is
    // left alone, as Qt owns it.
    if (kind.make) w->setParent(&window, w->windowFlags() & ~Qt::Window);
    // A style sheet reaches a widget's palette only when the widget is polished, which otherwise
    // happens when it is first shown; without this the colours read below would be the default
    // ones.
    w->ensurePolished();
    const QPalette& p = w->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Disabled}) {
      // Enabled text has to reach a ratio of 4.5, disabled text only 3.
      const double least = group == QPalette::Active ? 4.5 : 3.0;
      // Widget classes draw with different palette entries, so the widget is asked for its role
      // instead of assuming one.
      const QColor text = p.color(group, w->foregroundRole());
      const QColor ground = shownBackground(w, group);
      EXPECT_GE(contrastRatio(text, ground), least)
          << kind.name << (group == QPalette::Active ? " enabled: " : " disabled: ") << qPrintable(text.name())
          << " on " << qPrintable(ground.name());
    }
    // Selected text is drawn with its own pair of colours, which the check above does not touch;
    // it is held to the same 4.5 as enabled text.
    if (kind.selects) {
      EXPECT_GE(contrastRatio(p.color(QPalette::Active, QPalette::HighlightedText),
                              p.color(QPalette::Active, QPalette::Highlight)),
                4.5)
          << kind.name << " selected";
    }
  }
}

TEST_F(DarkStyleSheet, EveryImageItDrawsIsInTheBundle) {
  // Accepts a path with or without double quotes and captures what is between them, so
  // url(":/a.png") and url(:/a.png) both give ":/a.png".
  QRegularExpressionMatchIterator urls = QRegularExpression("url\\(\\s*\"?([^\")]*)\"?\\s*\\)").globalMatch(sheet);
  int count = 0;
  for (; urls.hasNext(); ++count) {
    const QString name = urls.next().captured(1);
    EXPECT_TRUE(name.startsWith(":/")) << qPrintable(name) << " is not a resource";
    // An image is null when the file is missing as well as when its format cannot be decoded, so
    // both fail here.
    EXPECT_FALSE(QImage(name).isNull()) << qPrintable(name);
  }
  // Without a match the loop would check nothing and the test would pass, for instance after a
  // mistake in the expression.
  EXPECT_GT(count, 0);
}

// The table delegate reads its line colour from the sheet: the first line
// naming "QTableWidget::item", then up to the first "}" every line holding
// "border" gives the colour from its first "#" up to the ";" (the last one wins).
QColor delegateLineColour(const QString& sheet) {
  const QStringList lines = sheet.split("\n");
  int i = 0;
  while (i < lines.size() && !lines[i].contains("QTableWidget::item")) ++i;
  // Invalid until a colour is found, which is how the caller learns that the rule or its border is
  // missing.
  QColor colour;
  // Starts on the line after the selector, so a border written on the selector's own line is not
  // seen. When no line names the selector, i is already at the end and the loop does not run.
  for (++i; i < lines.size() && !lines[i].contains("}"); ++i) {
    const QString& line = lines[i];
    if (!line.contains("border")) continue;
    const int hash = line.indexOf('#');
    // In "border: 1px solid #3a3a3a;" the "#" is at 18 and the ";" at 25, so the 7 characters
    // "#3a3a3a" are taken.
    colour = QColor(line.mid(hash, line.indexOf(';') - hash));
  }
  return colour;
}

TEST_F(DarkStyleSheet, TableItemRuleGivesTheDelegateAVisibleLineColour) {
  const QColor line = delegateLineColour(sheet);
  // Checked first, because a contrast computed from an invalid colour would say nothing about the
  // sheet.
  ASSERT_TRUE(line.isValid()) << "no \"border: 1px solid #rrggbb;\" in the first QTableWidget::item rule";
  qApp->setStyleSheet(sheet);
  QTableWidget table(2, 2);
  // The table is not shown, so it has to be polished for its palette to take the sheet's colours.
  table.ensurePolished();
  const QColor cells = table.palette().color(QPalette::Active, QPalette::Base);
  // A grid line has only to be told apart from the cells, not read, so a far lower ratio than for
  // text is enough.
  EXPECT_GE(contrastRatio(line, cells), 1.3) << qPrintable(line.name()) << " vanishes on " << qPrintable(cells.name());
}

}  // namespace
