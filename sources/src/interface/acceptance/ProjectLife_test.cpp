// A project's life around its edits: undone and redone, an acquisition run,
// saved, the program started again on it, another language, and the log of
// the run looked at.

#include "interface/acceptance/AcceptanceSupport_test.h"

#include "interface/app/AppDataDirectory.h"
#include "interface/app/LogSinks.h"
#include "interface/logs/LogViewerDialog.h"
#include "interface/logs/LogsFolder.h"
#include "interface/tabs/projection/ProjectionWidget.h"
#include "interface/viewers/image/ImageViewer.h"
#include "interface/widgets/SpinBox.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>


namespace {

class ProjectLife : public kvr::test::AcceptanceTest {
protected:
  // The program writes its log file as it does when it runs; once for the test program.
  static void startLogFile() {
    static const bool started = [] {
      addLogSinks(logfiles::logsFolderPath().toStdString(), false, kvr::log::Severity::info);
      return true;
    }();
    (void)started;
  }
  // The figures under the spectrum: mean, noise, energy and fluxes.
  QStringList figures() {
    QStringList texts;
    for (QLineEdit* field : ui().spectrumTab->findChildren<QLineEdit*>()) texts << field->text();
    return texts;
  }
  // The figures of the set-up as it is now, once the document's worker has
  // made them (they are shown as they are published).
  QStringList settledFigures() {
    EXPECT_TRUE(kvr::test::waitFor([this] { return document().figures() != nullptr; }))
        << "the figures of the set-up were never published";
    kvr::test::deliverPostedEvents();
    return figures();
  }
  // Every item of the scene tree, indented by depth.
  QStringList treeTexts() {
    QStringList texts;
    auto* tree = ui().sceneWidget->findChild<QTreeWidget*>("sceneTreeWidget");
    if (!tree) return texts;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
      int depth = 0;
      for (QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent()) ++depth;
      texts << QString(depth, ' ') + (*it)->text(0);
    }
    return texts;
  }
  QStringList tabTexts() {
    QStringList texts;
    for (int i = 0; i < ui().tabWidget->count(); ++i) texts << ui().tabWidget->tabText(i);
    return texts;
  }
  QString shownVoltage() {
    auto* field = named<SpinBox>("voltageSpinBox");
    return field ? field->text() : QString("<no voltage field>");
  }
  // Ctrl and a key while the scene tree has the focus in the active window,
  // where the keyboard's keys go.
  void pressInTree(Qt::Key key) {
    auto* tree = ui().sceneWidget->findChild<QTreeWidget*>("sceneTreeWidget");
    ASSERT_NE(tree, nullptr);
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    tree->setFocus();
    ASSERT_TRUE(kvr::test::waitFor([tree] { return QApplication::focusWidget() == tree; }));
    QTest::keyClick(tree, key, Qt::ControlModifier);
    kvr::test::deliverPostedEvents();
  }
  ProjectDocument& document() { return MainWindowProbe::document(window()); }
  // Edits are kept in the history once they have settled: the state
  // debounce has recorded the last one.
  void letTheEditSettle() {
    EXPECT_TRUE(kvr::test::waitFor([this] { return !document().stateTimer()->isActive(); }))
        << "the edit was never recorded";
  }
  ProjectionWidget* projectionTab() { return ui().projectionTab; }
  // No run holds the folders, waits for them or renders, and the tab has
  // nothing left to read.
  bool runEnded() {
    return !document().runState().runInProgress() && !projectionTab()->_isActive() &&
           !projectionTab()->imageReadRunning();
  }
};

TEST_F(ProjectLife, UndoRedoSaveReopenLanguageAndLog) {
  startLogFile();
  const QString file = copyExample("water_sphere_cone");
  openProject(file);
  const QString folder = QFileInfo(file).absolutePath();

  // A small acquisition, then a voltage of its own: two states of the history.
  selectTreeItem("Acquisition Setup");
  typeInto("widthSpinBox", "64");
  typeInto("heightSpinBox", "64");
  typeInto("numberProjectionsSpinBox", "36");
  typeInto("numberReferencesSpinBox", "2");
  typeInto("numberDarksSpinBox", "2");
  letTheEditSettle();
  ASSERT_EQ(world().width, 64);
  ASSERT_EQ(world().n, 36);
  selectTreeItem("Source");
  const QString voltageBefore = shownVoltage();
  const QStringList figuresBefore = settledFigures();
  typeInto("voltageSpinBox", "80 kV");
  letTheEditSettle();
  ASSERT_DOUBLE_EQ(world().source.voltage, 80000.0);
  const QString voltageAfter = shownVoltage();
  const QStringList figuresAfter = settledFigures();
  ASSERT_NE(figuresAfter, figuresBefore) << "the edit changed no figure";

  // Undo gives the page and the figures of the state before, redo those after.
  pressInTree(Qt::Key_Z);
  EXPECT_EQ(shownVoltage(), voltageBefore);
  // The figures are computed on a worker.
  EXPECT_EQ(settledFigures(), figuresBefore);
  EXPECT_EQ(world().width, 64) << "undo went back more than one state";
  EXPECT_TRUE(shot("G01_undone", {voltageBefore}));
  pressInTree(Qt::Key_Y);
  EXPECT_EQ(shownVoltage(), voltageAfter);
  EXPECT_EQ(settledFigures(), figuresAfter);
  EXPECT_DOUBLE_EQ(world().source.voltage, 80000.0);
  EXPECT_TRUE(shot("G02_redone", {voltageAfter}));

  // An acquisition, so that the project has results to find again.
  showTab(projectionTab());
  auto* run = projectionTab()->findChild<QPushButton*>("runSimulationButton");
  ASSERT_NE(run, nullptr);
  ASSERT_TRUE(kvr::test::waitFor([&] { return run->isEnabled() && runEnded(); }));
  // The run may first wait for the removals the edits asked for: it has
  // ended once it has said so.
  QSignalSpy computed(projectionTab(), &ProjectionWidget::projectionsComputed);
  run->click();
  ASSERT_TRUE(kvr::test::waitFor([&] { return computed.count() == 1 && runEnded(); }, 120000))
      << "the acquisition never ended";
  kvr::test::deliverPostedEvents();
  ASSERT_TRUE(projectionTab()->isShowingSimulation()) << "no results page after the run";
  EXPECT_EQ(QDir(folder + "/projections").entryList({"proj_*"}, QDir::Files).size(), 36);

  // Saved, the program started again on it: the same tree, spectrum and results.
  pressInTree(Qt::Key_S);
  MainWindowProbe::finishSaves(window());
  EXPECT_TRUE(MainWindowProbe::saved(window()));
  EXPECT_FALSE(window().windowTitle().contains('*')) << window().windowTitle().toStdString();
  const QStringList tree = treeTexts();
  const QStringList savedFigures = settledFigures();
  restartProgram();
  openProject(file);
  EXPECT_EQ(treeTexts(), tree);
  EXPECT_EQ(settledFigures(), savedFigures);
  EXPECT_DOUBLE_EQ(world().source.voltage, 80000.0);
  // The projections folder is listed off the window's thread; the user looks
  // at the projections once it is.
  ASSERT_TRUE(kvr::test::waitFor([&] { return document().projectionFiles().present(world()).has_value(); }))
      << "the projections folder was never listed";
  kvr::test::deliverPostedEvents();
  showTab(projectionTab());
  EXPECT_TRUE(projectionTab()->isShowingSimulation()) << "the reopened project shows no results";
  // The image read while the tab was hidden is plotted a moment after it shows.
  ASSERT_TRUE(kvr::test::waitFor([&] { return runEnded() && projectionTab()->viewer()->image(); }))
      << "the results were never shown";
  EXPECT_TRUE(shot("G03_reopened_with_results", {"Water sphere"}, {projectionTab()->viewer()}));

  // French from the Languages menu: the tree and the tabs change language.
  QAction* french = nullptr;
  QStringList languages;
  for (QAction* entry : ui().menuLanguages->actions()) {
    languages << entry->text();
    if (entry->text() == QString::fromUtf8("français")) french = entry;
  }
  ASSERT_NE(french, nullptr) << "no French in the menu: " << languages.join(", ").toStdString();
  french->trigger();
  kvr::test::deliverPostedEvents();
  EXPECT_NE(treeItem("Détecteur"), nullptr);
  EXPECT_NE(treeItem("Échantillon"), nullptr);
  EXPECT_EQ(treeItem("Detector"), nullptr);
  EXPECT_TRUE(tabTexts().contains("Spectre")) << tabTexts().join(", ").toStdString();
  EXPECT_TRUE(tabTexts().contains("Vue 3D")) << tabTexts().join(", ").toStdString();
  EXPECT_TRUE(shot("G04_french", {"Détecteur", "Échantillon", "Spectre"}));

  // The log viewer shows this run's log, the project's loading in it.
  ui().actionView_log->trigger();
  LogViewerDialog* viewer = nullptr;
  ASSERT_TRUE(kvr::test::waitFor([&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* v = qobject_cast<LogViewerDialog*>(top); v && v->isVisible()) viewer = v;
    return viewer != nullptr;
  })) << "no log viewer";
  EXPECT_EQ(viewer->viewedLogPath(), logfiles::currentLogPath());
  auto* text = viewer->findChild<QPlainTextEdit*>();
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(kvr::test::waitFor([&] { return text->toPlainText().contains("Project opened: " + file); }))
      << "the log viewer does not show this run's loading of " << file.toStdString();
  EXPECT_TRUE(shotOf(*viewer, "G05_log_viewer", {"Project opened"}));
  viewer->close();
  kvr::test::deliverPostedEvents();
}

}  // namespace
