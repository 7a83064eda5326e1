// The main window's form and menus: what the form builds, the entries wired
// by the window itself, the title, the error box and the project widgets.

#include "interface/shell/MainWindowTestSupport.h"

#include "interface/bus/WorldAccessor.h"
#include "interface/testing/FakeDialogs.h"
#include "interface/testing/QtPrinters.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using kvr::test::MainWindowTest;

// Every test starts from a window newly made by the fixture and reaches its form through
// MainWindowProbe. The first tests only read what was built: menus as lists of object names, icons
// as images drawn at 32 by 32, because QIcon has no comparison of its own. The later ones trigger
// an action, emit a signal or set the project state, then look at the visible result. Where a
// message box is expected, FakeDialogs is in place and its answers are queued before the action,
// since the box is asked for inside that call.
QImage iconImage(const QIcon& icon) { return icon.pixmap(32, 32).toImage(); }

// A submenu is listed under the name of its menu, since the action that opens it is not the object
// the form names: the settings menu gives "menuLanguages", then "actionAdvancedSettings". A
// separator without a name would add an empty string, so the lists compared below also fix where
// no separator stands.
QStringList objectNames(const QList<QAction*>& actions) {
  QStringList names;
  for (const QAction* action : actions)
    names << (action->menu() ? action->menu()->objectName() : action->objectName());
  return names;
}

class MainWindowForm : public MainWindowTest {
protected:
  void SetUp() override {
    // The base fixture is set up first because makeWindow belongs to it.
    MainWindowTest::SetUp();
    window = makeWindow();
  }
  // Valid only after SetUp, as it dereferences the window.
  Ui::MainWindow& ui() { return MainWindowProbe::ui(*window); }

  // As a member of the derived fixture it is destroyed after TearDown but before the members of
  // MainWindowTest, so what the base holds outlives the window.
  std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowForm, CentralAreaIsTheSceneEditorBesideFiveTabs) {
  EXPECT_EQ(window->centralWidget(), ui().centralwidget);
  EXPECT_EQ(ui().centralwidget->layout(), ui().horizontalLayout_3);
  EXPECT_EQ(ui().horizontalLayout_3->contentsMargins(), QMargins(4, 0, 4, 4));
  EXPECT_EQ(ui().splitter->orientation(), Qt::Horizontal);
  // Neither side can be dragged down to nothing; the scene editor also keeps a width of 200, while
  // its height has no lower bound.
  EXPECT_FALSE(ui().splitter->childrenCollapsible());
  ASSERT_EQ(ui().splitter->count(), 2);
  EXPECT_EQ(ui().splitter->widget(0), ui().sceneWidget);
  EXPECT_EQ(ui().splitter->widget(1), ui().tabWidget);
  EXPECT_EQ(ui().sceneWidget->minimumSize(), QSize(200, 0));
  EXPECT_EQ(ui().sceneWidget->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
  EXPECT_EQ(ui().sceneWidget->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);

  QTabWidget& tabs = *ui().tabWidget;
  EXPECT_EQ(tabs.font().pointSize(), 11);
  EXPECT_EQ(tabs.iconSize(), QSize(32, 32));
  EXPECT_EQ(tabs.currentIndex(), 0);
  struct Tab {
    QWidget* page;
    const char* className;
    QString text;
    QString icon;
    QString toolTip;
  };
  // In tab order: the index in this array is the index of the tab.
  const Tab expected[] = {
      {ui().projectSelectionTab, "ProjectSelectionWidget", "Project", ":/commonDark/project.svg",
       "Manage Pelorix projects"},
      {ui().spectrumTab, "SpectrumWidget", "Spectrum", ":/commonDark/spectrum.svg", ""},
      {ui().viewer3dTab, "QWidget", "Viewer 3d", ":/commonDark/viewer_3d.svg", ""},
      {ui().projectionTab, "ProjectionWidget", "Projections", ":/commonDark/projection.svg", ""},
      {ui().reconstructionTab, "ReconstructionWidget", "Reconstruction", ":/commonDark/reconstruction.svg", ""},
  };
  ASSERT_EQ(tabs.count(), 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(expected[i].text.toStdString());
    EXPECT_EQ(tabs.widget(i), expected[i].page);
    // The meta-object gives the class really created, so a page left as a plain QWidget would show
    // here; only the 3D viewer's page is meant to be one. The names are C strings, hence the
    // comparison by content.
    EXPECT_STREQ(expected[i].page->metaObject()->className(), expected[i].className);
    EXPECT_EQ(tabs.tabText(i), expected[i].text);
    EXPECT_EQ(tabs.tabToolTip(i), expected[i].toolTip);
    EXPECT_EQ(iconImage(tabs.tabIcon(i)), iconImage(QIcon(expected[i].icon)));
  }
  EXPECT_EQ(ui().spectrumTab->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
}

TEST_F(MainWindowForm, ViewerPageHoldsTheViewerInAGridWithoutMargins) {
  EXPECT_EQ(ui().viewer3dTab->layout(), ui().gridLayout_2);
  EXPECT_EQ(ui().gridLayout_2->contentsMargins(), QMargins(0, 0, 0, 0));
  EXPECT_EQ(ui().gridLayout_2->itemAtPosition(0, 0)->widget(), ui().viewer3dWidget);
  EXPECT_EQ(ui().viewer3dWidget->layout(), ui().verticalLayout_5);
  // The form gives the viewer a layout but puts nothing in it.
  EXPECT_EQ(ui().verticalLayout_5->count(), 0);
  EXPECT_FALSE(ui().viewer3dWidget->screenVisible);
  EXPECT_FALSE(ui().viewer3dWidget->fieldOfViewVisible);
}

TEST_F(MainWindowForm, MenusInTheirOrder) {
  // QMainWindow::menuBar() creates an empty bar when none is set, so the comparison shows that the
  // form's own bar is installed.
  ASSERT_EQ(window->menuBar(), ui().menubar);
  EXPECT_EQ(objectNames(ui().menubar->actions()),
            (QStringList{"aboutMenu", "fileMenu", "settingsMenu", "menuTools", "helpMenu"}));
  EXPECT_EQ(objectNames(ui().aboutMenu->actions()), (QStringList{"actionSplashScreen", "actionAbout"}));
  EXPECT_EQ(objectNames(ui().fileMenu->actions()),
            (QStringList{"actionNew", "actionOpen", "actionSave", "actionSaveAs", "actionQuit"}));
  EXPECT_EQ(objectNames(ui().settingsMenu->actions()), (QStringList{"menuLanguages", "actionAdvancedSettings"}));
  EXPECT_EQ(objectNames(ui().menuTools->actions()),
            (QStringList{"actionCheckForUpdates", "actionSend_logs", "actionView_log", "actionVersion_history",
                         "actionEdit_style"}));
  EXPECT_EQ(objectNames(ui().helpMenu->actions()), (QStringList{"actionQuick_Start_Guide", "actionUser_Manual"}));

  // This menu has no text; its icon alone stands for it in the bar.
  EXPECT_EQ(ui().aboutMenu->title(), "");
  EXPECT_EQ(iconImage(ui().aboutMenu->icon()), iconImage(QIcon(":/icons/app_icon_grey.png")));
  EXPECT_EQ(ui().fileMenu->title(), "File");
  EXPECT_EQ(ui().settingsMenu->title(), "Settings");
  EXPECT_EQ(ui().menuLanguages->title(), "Languages");
  EXPECT_EQ(iconImage(ui().menuLanguages->icon()), iconImage(QIcon(":/commonDark/languages.svg")));
  EXPECT_EQ(ui().menuTools->title(), "Tools");
  EXPECT_EQ(ui().helpMenu->title(), "Help");
}

TEST_F(MainWindowForm, ActionTextsAndIcons) {
  struct Entry {
    QAction* action;
    QString text;
    QString icon;  // empty: none
  };
  const Entry entries[] = {
      {ui().actionNew, "New", ":/commonDark/new.svg"},
      {ui().actionOpen, "Open", ":/commonDark/open.svg"},
      {ui().actionSave, "Save", ":/commonDark/save.svg"},
      {ui().actionSaveAs, "Save as...", ":/commonDark/saveas.svg"},
      {ui().actionQuit, "Quit", ":/commonDark/logout.svg"},
      {ui().actionSplashScreen, "Splash screen", ":/icons/app_icon.png"},
      {ui().actionAbout, "About", ":/commonDark/about.svg"},
      {ui().actionAdvancedSettings, "Advanced Settings", ":/commonDark/settings.svg"},
      {ui().actionCheckForUpdates, "Check for updates...", ":/commonDark/update.svg"},
      {ui().actionSend_logs, "Send logs", ":/commonDark/log_send.svg"},
      {ui().actionView_log, "View log", ":/commonDark/log.svg"},
      {ui().actionVersion_history, "Version history", ":/commonDark/history.svg"},
      {ui().actionEdit_style, "Edit style", ""},
      {ui().actionQuick_Start_Guide, "Quick Start Guide", ":/commonDark/quickStart.svg"},
      {ui().actionUser_Manual, "User Manual", ":/commonDark/guide.svg"},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.text.toStdString());
    EXPECT_EQ(e.action->text(), e.text);
    EXPECT_EQ(e.action->parent(), window.get());
    EXPECT_FALSE(e.action->isCheckable());
    // Keys such as Ctrl+S come from installShortcuts, so the entries carry none themselves.
    EXPECT_TRUE(e.action->shortcut().isEmpty());
    if (e.icon.isEmpty())
      EXPECT_TRUE(e.action->icon().isNull());
    else
      EXPECT_EQ(iconImage(e.action->icon()), iconImage(QIcon(e.icon)));
  }
}

TEST_F(MainWindowForm, OnlyTheStartPageIsEnabledBeforeAProject) {
  EXPECT_FALSE(ui().sceneWidget->isEnabled());
  EXPECT_TRUE(ui().tabWidget->isTabEnabled(0));
  // Index 0 is the project page, so the loop starts at 1.
  for (int i = 1; i < 5; ++i) EXPECT_FALSE(ui().tabWidget->isTabEnabled(i)) << i;

  window->setProjectWidgetsEnabled(true);
  EXPECT_TRUE(ui().sceneWidget->isEnabled());
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(ui().tabWidget->isTabEnabled(i)) << i;

  window->setProjectWidgetsEnabled(false);
  // The project page stays enabled when the others are switched off; tab 4, the last, is checked
  // for those.
  EXPECT_TRUE(ui().tabWidget->isTabEnabled(0));
  EXPECT_FALSE(ui().tabWidget->isTabEnabled(4));
}

TEST_F(MainWindowForm, SplashScreenEntryShowsTheSplashAgainWithoutItsBar) {
  SplashScreenWidget& splash = MainWindowProbe::splashScreen(*window);
  // Hidden beforehand, so that its being visible below is due to the entry.
  ASSERT_FALSE(splash.isVisible());
  ui().actionSplashScreen->trigger();
  EXPECT_TRUE(splash.isVisible());
  EXPECT_FALSE(splash.isModal());
  splash.hide();
}

TEST_F(MainWindowForm, QuitAndTheCloseSignalCloseTheWindow) {
  // A window never shown is invisible anyway, and the check after Quit would prove nothing.
  window->show();
  ui().actionQuit->trigger();
  EXPECT_FALSE(window->isVisible());

  // Closing has only hidden the window, so the same object serves for the second way.
  window->show();
  emit window->closeWindow();
  EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowForm, ManualsAreAskedForThroughTheBus) {
  // The test's resources have no manual: each request ends in two boxes.
  kvr::test::FakeDialogs dialogs;
  // For each entry openManual finds no file in the current language and warns, then openLocalFile
  // warns that the English fallback is missing: 2 entries with 2 boxes each make 4 answers.
  for (int box = 0; box < 4; ++box) dialogs.answerMessageBox(QMessageBox::Ok, "Opening help");
  QSignalSpy quickStart(WorldAccessor::instance(), &WorldAccessor::onOpenQuickStartup);
  QSignalSpy manual(WorldAccessor::instance(), &WorldAccessor::onOpenDocumentation);
  ui().actionQuick_Start_Guide->trigger();
  EXPECT_EQ(quickStart.count(), 1);
  // Each entry must send its own request only; crossed connections would show here.
  EXPECT_EQ(manual.count(), 0);
  ui().actionUser_Manual->trigger();
  EXPECT_EQ(manual.count(), 1);
}

TEST_F(MainWindowForm, EditStyleDoesNothing) {
  kvr::test::FakeDialogs dialogs;  // no answer: any dialog fails the test
  // Showing runs showEvent, which opens the version history when the stored version is older than
  // the current one; this test needs a stored version that is not.
  window->show();
  // Taken after show, so the count includes the main window. It also catches a new window that is
  // no dialog.
  const QWidgetList before = QApplication::topLevelWidgets();
  ui().actionEdit_style->trigger();
  // Lets queued work run, so that a delayed effect would appear before the checks.
  QCoreApplication::processEvents();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(QApplication::topLevelWidgets().size(), before.size());
  EXPECT_EQ(window->windowTitle(), "Pelorix 1.4.12");
}

TEST_F(MainWindowForm, TitleNamesTheProjectAndItsUnsavedState) {
  struct TitleCase {
    QString projectFile;
    bool saved;
    QString title;
  };
  // The star marks unsaved changes only when there is a project file: the second case is unsaved
  // but has no name to mark. Of the path, only the file name is shown.
  const TitleCase cases[] = {
      {"", true, "Pelorix 1.4.12"},
      {"", false, "Pelorix 1.4.12"},
      {"/data/scans/sample.vexa", true, "sample.vexa - Pelorix 1.4.12"},
      {"/data/scans/sample.vexa", false, "sample.vexa* - Pelorix 1.4.12"},
  };
  QSignalSpy titleChanged(window.get(), &MainWindow::titleChanged);
  for (const TitleCase& c : cases) {
    MainWindowProbe::setProject(*window, c.projectFile, c.saved);
    // buildWindowTitle is checked before updateWindowTitle puts the text on the window.
    EXPECT_EQ(window->buildWindowTitle(), c.title);
    window->updateWindowTitle();
    EXPECT_EQ(window->windowTitle(), c.title);
  }
  // One signal for each of the four passes, even the second, whose title equals the first.
  // Emitting only on a changed text would give fewer, and an extra update from setProject would
  // give more.
  EXPECT_EQ(titleChanged.count(), 4);
}

TEST_F(MainWindowForm, ErrorBoxHasTheWindowAsParentAndNoTitle) {
  kvr::test::FakeDialogs dialogs;
  dialogs.answerMessageBox(QMessageBox::Ok);
  window->showErrorMessage("disk full");
  // Stops the test here if no box was asked for, since front() needs an entry.
  ASSERT_EQ(dialogs.asked().size(), 1u);
  // The local variable does not hide the namespace of the same name: before "::" the compiler
  // looks only for namespaces and types.
  const dialogs::MessageBoxRequest& box = dialogs.asked().front().messageBox;
  EXPECT_EQ(box.title, "");
  // The caller passes the bare message; showErrorMessage adds the prefix.
  EXPECT_EQ(box.text, "Error: disk full");
  EXPECT_EQ(box.icon, QMessageBox::NoIcon);
  EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  EXPECT_EQ(box.parent, window.get());
}

}  // namespace
