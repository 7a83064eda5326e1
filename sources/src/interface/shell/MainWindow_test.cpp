// Construction and teardown of the main window: first start, saved layout,
// per-user folders, element data and catalogues, the GPU check, and a loader
// that fails.

#include "interface/shell/MainWindowTestSupport.h"

#include "common/core/Log.h"
#include "interface/shell/ShellSettings.h"
#include "interface/testing/FakeDialogs.h"
#include "interface/testing/QtPrinters.h"
#include "interface/widgets/DialogSeam.h"
#include "world/records/DataBase.h"
#include "world/elements/PeriodicTable.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>

namespace {

using kvr::test::MainWindowTest;

// Returns the first top-level widget that is a MainWindow, or null when there is none. The cast
// already succeeds while the body of the window's constructor runs, so a handler called from there
// can reach a window that the test holds no pointer to yet. After a failed or finished window it
// returns null, which the failure tests use as proof that nothing was left behind.
MainWindow* windowUnderConstruction() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<MainWindow*>(widget)) return window;
  return nullptr;
}

// Answers the boxes of the GPU check with Ok and counts the triggers of
// "Advanced Settings" that follow, from inside the window's constructor; the
// dialogs run are recorded by class and closed at once.
class GpuCheckWatch {
public:
  GpuCheckWatch() : handlers_(watchingHandlers()) {}

  std::vector<dialogs::MessageBoxRequest> boxes;
  QStringList dialogsRun;
  int triggersBeforeFirstBox = -1;
  // The count covers what comes after the first box, since the spy is created there; until then it
  // is 0.
  int triggers() const { return spy_ ? spy_->count() : 0; }

private:
  dialogs::Handlers watchingHandlers() {
    // Starts from the refusing handlers and replaces two of them, so every other kind of dialog
    // keeps the refusing behaviour.
    dialogs::Handlers handlers = kvr::test::refusingDialogHandlers();
    handlers.messageBox = [this](const dialogs::MessageBoxRequest& request) {
      boxes.push_back(request);
      // The action to spy on belongs to the window being built, so the spy can only be attached
      // from inside the first box. Later boxes keep the same spy and its count.
      if (!spy_) {
        MainWindow* window = windowUnderConstruction();
        // A non-fatal failure, because the lambda must still return an answer to its caller; the
        // spy then stays null and the next box tries again.
        if (!window) ADD_FAILURE() << "a box came before the window existed";
        else spy_ = std::make_unique<QSignalSpy>(MainWindowProbe::ui(*window).actionAdvancedSettings, &QAction::triggered);
        triggersBeforeFirstBox = triggers();
      }
      return dialogs::MessageBoxAnswer{QMessageBox::Ok, -1};
    };
    handlers.exec = [this](QDialog& dialog) {
      // The dynamic class name lets the test tell the dialog by a string, without including its
      // header.
      dialogsRun << dialog.metaObject()->className();
      return static_cast<int>(QDialog::Rejected);
    };
    return handlers;
  }

  // Declared before the handlers, which capture this object: members are destroyed in reverse
  // order, so the handlers go before the spy and the lists they write to.
  std::unique_ptr<QSignalSpy> spy_;
  dialogs::ScopedHandlers handlers_;
};

TEST_F(MainWindowTest, FirstStartKeepsTheFormSizeAndSplitsItAt400) {
  // Must exist before the window, whose constructor writes the records looked for below.
  kvr::log::CaptureSink log;
  const auto window = makeWindow();
  Ui::MainWindow& ui = MainWindowProbe::ui(*window);

  EXPECT_EQ(window->size(), QSize(1240, 680));
  // The two sizes fill the form's width: 400 + 840 = 1240.
  EXPECT_EQ(kvr::test::savedSizes(*ui.splitter), (QList<int>{400, 840}));
  EXPECT_EQ(ui.splitter->widget(0), ui.sceneWidget);
  // No translation in the resources: the program's own texts, named.
  bool languageLogged = false;
  for (const auto& record : log.records()) languageLogged |= record.message == "Current language is: english";
  EXPECT_TRUE(languageLogged) << "no record \"Current language is: english\"";
  EXPECT_EQ(window->windowTitle(), "Pelorix 1.4.12");
  EXPECT_FALSE(window->isVisible()) << "the constructor does not show the window";
}

// A second, different world is refused with an exception, which shows that each of the three
// widgets was already given one during construction.
TEST_F(MainWindowTest, HandsItsWorldToTheTwoTabsAndTheSceneEditor) {
  const auto window = makeWindow();
  Ui::MainWindow& ui = MainWindowProbe::ui(*window);
  World other;
  EXPECT_THROW(ui.projectionTab->setWorld(&other), std::runtime_error);
  EXPECT_THROW(ui.reconstructionTab->setWorld(&other), std::runtime_error);
  EXPECT_THROW(ui.sceneWidget->setWorld(&other), std::runtime_error);
}

TEST_F(MainWindowTest, LoadsTheElementsWithTheSplashAndTheCatalogues) {
  const auto window = makeWindow();
  PeriodicTable& table = PeriodicTable::getInstance(true);
  EXPECT_EQ(table.getElementNames().size(), 21u) << "the 20 elements of the test's data and the empty entry";
  EXPECT_TRUE(table.isCompositeMaterial("Alumina"));
  EXPECT_TRUE(DataBase<Detector>::getInstance().hasElement("Default"));
  EXPECT_FALSE(DataBase<Lens>::getInstance().getElementNames(false).empty());
  EXPECT_FALSE(DataBase<Scintillator>::getInstance().getElementNames(false).empty());
  EXPECT_FALSE(DataBase<Screen>::getInstance().getElementNames(false).empty());

  SplashScreenWidget& splash = MainWindowProbe::splashScreen(*window);
  EXPECT_FALSE(splash.isVisible());
  auto* bar = splash.findChild<QProgressBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->value(), 100);
  // A child of a hidden splash is never visible, so isVisible would prove nothing here; isHidden
  // is true only if the bar itself was hidden.
  EXPECT_TRUE(bar->isHidden());
}

TEST_F(MainWindowTest, ProgressOfTheElementsReachesTheSplashAndTheLog) {
  kvr::log::CaptureSink log;
  const kvr::log::Severity level = kvr::log::level();
  // The level is shared by the whole process: it is lowered just for the construction and put back
  // before the checks, so that other tests keep theirs.
  kvr::log::setLevel(kvr::log::Severity::trace);
  const auto window = makeWindow();
  kvr::log::setLevel(level);
  // Element z of 20 reports z * 100 / 21 before it is read, truncated.
  EXPECT_TRUE(log.contains("Loading elements cross sections: 4%"));
  // Integer division: element 1 gives 100 / 21 = 4 and element 20 gives 2000 / 21 = 95, so 100 is
  // never reported.
  EXPECT_TRUE(log.contains("Loading elements cross sections: 95%"));
  EXPECT_FALSE(log.contains("Loading elements cross sections: 100%"));
}

TEST_F(MainWindowTest, TimersOfTheAutosaveAndOfTheHistory) {
  const auto window = makeWindow();
  auto* autoSave = window->findChild<QTimer*>("autoSaveTimer");
  ASSERT_NE(autoSave, nullptr);
  EXPECT_TRUE(autoSave->isActive());
  EXPECT_FALSE(autoSave->isSingleShot());
  EXPECT_EQ(autoSave->interval(), 60000);
  QTimer* state = MainWindowProbe::stateTimer(*window);
  ASSERT_NE(state, nullptr);
  // The document's timer; the document lives with the window.
  EXPECT_EQ(state->parent()->parent(), window.get());
  // Building the window leaves no state change pending; once started, the timer would fire a
  // single time, after 500 ms.
  EXPECT_FALSE(state->isActive());
  EXPECT_TRUE(state->isSingleShot());
  EXPECT_EQ(state->interval(), 500);
}

// Two of the three folders exist beforehand, one with a file in it: the window must add the
// missing one and keep the file.
TEST_F(MainWindowTest, CreatesThePerUserFoldersAndLeavesExistingOnesAlone) {
  const QString root = kvr::test::userDocumentsResources();
  ASSERT_TRUE(QDir().mkpath(root + "/cameras"));
  ASSERT_TRUE(QDir().mkpath(root + "/lenses"));
  QFile mine(root + "/cameras/my camera.json");
  ASSERT_TRUE(mine.open(QFile::WriteOnly));
  mine.write("{}");
  mine.close();

  const auto window = makeWindow();
  for (const char* sub : {"/cameras", "/lenses", "/scintillators"}) EXPECT_TRUE(QDir(root + sub).exists()) << sub;
  EXPECT_TRUE(QFile::exists(root + "/cameras/my camera.json"));
}

TEST_F(MainWindowTest, FirstStartCreatesTheWholePerUserTree) {
  const auto window = makeWindow();
  const QString root = kvr::test::userDocumentsResources();
  for (const char* sub : {"/cameras", "/lenses", "/scintillators"}) EXPECT_TRUE(QDir(root + sub).exists()) << sub;
}

// The inner scope destroys the first window, and its destructor writes the setting. The sizes
// differ from the default left width of 400, so a second window that ignored the setting would
// fail.
TEST_F(MainWindowTest, TheSplitterIsSavedOnDestructionAndComesBack) {
  {
    const auto window = makeWindow();
    MainWindowProbe::ui(*window).splitter->setSizes({300, 694});
  }
  ASSERT_TRUE(shellSettings().contains("leftPanelSplitter")) << "written without any project ever open";
  const auto window = makeWindow();
  EXPECT_EQ(kvr::test::savedSizes(*MainWindowProbe::ui(*window).splitter), (QList<int>{300, 694}));
}

// Only the geometry is stored, not the splitter, so the left panel takes its default 400 and the
// rest is 1200 - 400 = 800.
TEST_F(MainWindowTest, SavedGeometryComesBackAndTheSplitterFollowsItsWidth) {
  {
    QMainWindow sized;
    sized.resize(1200, 700);
    shellSettings().setValue("geometry_v2", sized.saveGeometry());
  }
  const auto window = makeWindow();
  EXPECT_EQ(window->size(), QSize(1200, 700));
  EXPECT_EQ(kvr::test::savedSizes(*MainWindowProbe::ui(*window).splitter), (QList<int>{400, 800}));
}

struct GpuCase {
  const char* name;
  int devices;
  std::optional<QString> storedSelection;  // the setting "GPUids"; absent when empty optional
  QString expectedBox;                     // empty: none
};

// Devices without a stored choice bring the offer; a stored id that is not below the device count
// brings the warning, even if the others exist. With two devices the ids are 0 and 1, so "0 2"
// warns and "0 1" stays silent.
TEST_F(MainWindowTest, GpuCheckOffersOrAsksAgainForTheDevices) {
  const GpuCase cases[] = {
      {"no device, no choice", 0, std::nullopt, ""},
      {"no device, the CPU chosen", 0, QString(""), ""},
      {"two devices, no choice", 2, std::nullopt, "Compatible GPU detected"},
      {"two devices, the CPU chosen", 2, QString(""), ""},
      {"two devices, both chosen", 2, QString("0 1"), ""},
      {"two devices, 0 and 2 chosen", 2, QString("0 2"), "GPU not found"},
      {"two devices, two missing", 2, QString("3 2"), "GPU not found"},
      {"no device, one chosen", 0, QString("0"), "GPU not found"},
  };
  for (const GpuCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts afresh, otherwise the choice stored by the previous one would decide this
    // one.
    kvr::test::resetUserState();
    if (c.storedSelection) shellSettings().setValue("GPUids", *c.storedSelection);
    // The counter and the watch come before the window because the check runs in its constructor.
    gpucheck::ScopedDeviceCounter devices([&c] { return c.devices; });
    GpuCheckWatch watch;
    const auto window = makeWindow();
    if (c.expectedBox.isEmpty()) {
      EXPECT_TRUE(watch.boxes.empty());
      EXPECT_EQ(watch.triggers(), 0);
      EXPECT_TRUE(watch.dialogsRun.isEmpty());
      continue;
    }
    // Fatal, since front() on an empty vector is undefined.
    ASSERT_EQ(watch.boxes.size(), 1u);
    const dialogs::MessageBoxRequest& box = watch.boxes.front();
    EXPECT_EQ(box.title, c.expectedBox);
    EXPECT_EQ(box.parent, nullptr);
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    if (c.expectedBox == "GPU not found") {
      EXPECT_EQ(box.icon, QMessageBox::Warning);
      EXPECT_EQ(box.text, "The GPU previously selected isn't available anymore. Please reconfigure the processing "
                          "devices.");
    } else {
      EXPECT_EQ(box.icon, QMessageBox::Information);
      EXPECT_EQ(box.text, "Configure the processing devices to use GPU computing to speed up the simulations and "
                          "reconstructions.");
    }
    EXPECT_EQ(watch.triggersBeforeFirstBox, 0);
    EXPECT_EQ(watch.triggers(), 1) << "Advanced Settings once, after the box";
    EXPECT_EQ(watch.dialogsRun, QStringList{"AdvancedSettingsDialog"});
  }
}

TEST_F(MainWindowTest, MissingElementDataLeavesNoWindow) {
  resources.installTestCatalogue();
  // A language other than English, so that a translation left installed would show in the last
  // check.
  shellSettings().setValue("language", "français");
  resources.removeFile("elements/abbr");
  try {
    // Built directly in a try block, so that the message of the exception can be compared as well
    // as its type.
    MainWindow window(resources.path());
    ADD_FAILURE() << "the window was built without element data";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Can't find " + resources.path().toStdString() + "/elements/abbr");
  }
  EXPECT_EQ(windowUnderConstruction(), nullptr);
  for (QWidget* widget : QApplication::topLevelWidgets())
    EXPECT_FALSE(qobject_cast<SplashScreenWidget*>(widget)) << "the splash outlived the window";
  EXPECT_EQ(QCoreApplication::translate("MainWindow", "Open"), "Open") << "the window's translation stayed installed";
}

TEST_F(MainWindowTest, DamagedElementDataIsAnErrorNamingTheFile) {
  // Two weights for the 20 elements of the test's data. The error is an invalid_argument, which is
  // not a runtime_error: a handler for missing files does not catch it.
  resources.writeFile("elements/weight", "1.008 4.0026\n");
  EXPECT_THROW(MainWindow window(resources.path()), std::invalid_argument);
  EXPECT_EQ(windowUnderConstruction(), nullptr);
}

TEST_F(MainWindowTest, LoadsAgainAfterAFailedStart) {
  resources.removeFile("elements/abbr");
  EXPECT_THROW(MainWindow window(resources.path()), std::runtime_error);
  // A second, complete set of resources in place of the one with the file removed.
  const kvr::test::WindowResources complete;
  EXPECT_NO_THROW(MainWindow window(complete.path()));
  // The same count as after a clean start: the failed load left neither missing nor doubled
  // elements in the shared table.
  EXPECT_EQ(PeriodicTable::getInstance(true).getElementNames().size(), 21u);
}

}  // namespace
