#pragma once
// What tests of the main window share: a small resources folder the window
// can start from, a fixture that gives every test a first start (no settings,
// no per-user folders, no GPU), and access to the window's members.

#include <QByteArray>
#include <QSignalBlocker>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "common/mesh/Mesh.h"
#include "interface/shell/GpuCheck.h"
#include "interface/shell/MainWindow.h"
#include "interface/testing/DisplayTest.h"

class QSplitter;

// Reads and sets the members of a window (a friend of MainWindow).
struct MainWindowProbe {
  static Ui::MainWindow& ui(MainWindow& window) { return window.ui; }
  static SplashScreenWidget& splashScreen(MainWindow& window) { return window.splashScreen; }
  static World& world(MainWindow& window) { return window.world; }
  static const std::vector<QTranslator*>& translators(const MainWindow& window) { return window.translators; }
  static std::int32_t currentLanguageIndex(const MainWindow& window) { return window.currentLanguageIndex; }
  static QString currentLanguage(const MainWindow& window) { return window.currentLanguage; }
  static QTimer* stateTimer(const MainWindow& window) { return window.stateTimer; }
  static ProjectDocument& document(MainWindow& window) { return window.document; }
  // Without the title's update that a change of the mark brings.
  static void setProject(MainWindow& window, const QString& projectFilePath, bool saved) {
    window.projectFile = QFileInfo(projectFilePath);
    const QSignalBlocker quiet(window.document);
    window.document.setModified(!saved);
  }
  static const QFileInfo& projectFile(const MainWindow& window) { return window.projectFile; }
  static bool saved(const MainWindow& window) { return window.saved; }
  static const std::string& autoSavePath(const MainWindow& window) { return window.autoSavePath; }
  static std::deque<document::State>& history(MainWindow& window) { return window.history; }
  static std::int64_t historyIndex(const MainWindow& window) { return window.historyIndex; }
  static bool selectProjectFile(MainWindow& window, const QString& path) { return window.selectProjectFile(path); }
  static bool createProjectDataDirectory(MainWindow& window) { return window.createProjectDataDirectory(); }
  static bool loadProjectFile(MainWindow& window) { return window.loadProjectFile(); }
  // No sweep of unused meshes is under way (the last one has removed what it found).
  static bool meshSweepEnded(const MainWindow& window);
  // A save's text is being built or written beside the window.
  static bool saving(const MainWindow& window) { return window.projectSave.running(); }
  // Until the saves under way have ended, their ends told.
  static void finishSaves(MainWindow& window) { window.projectSave.wait(); }
  // Save (Ctrl+S), until it has ended.
  static void save(MainWindow& window) {
    window.save();
    window.projectSave.wait();
  }
  static bool viewer3dAvailable(const MainWindow& window) { return window.viewer3dAvailable; }
  static Viewer3dHeaderWidget* viewer3dHeader(const MainWindow& window) { return window.viewer3dHeader; }
  static std::vector<std::uint64_t>& selectedObjects(MainWindow& window) { return window.selectedObjects; }
  static bool logViewerOpen(const MainWindow& window) { return window.logViewerOpen; }
};

namespace kvr::test {

// A resources folder for a window: the first 20 elements of the build's
// element data (enough for the window, quick to load), two composite
// materials, the build's catalogues and meshes, and an empty "i18n".
class WindowResources {
public:
  WindowResources();

  QString path() const { return root_.path(); }
  // Puts the test catalogue (every text of the form in French) into "i18n" as fileName.
  void installTestCatalogue(const QString& fileName = "fr.qm") const;
  // Writes a file below the folder, replacing one there (a link included).
  void writeFile(const QString& relativePath, const QByteArray& content) const;
  void removeFile(const QString& relativePath) const;

private:
  QTemporaryDir root_;
};

// The sizes a splitter was given, as it saves them: a splitter of a window
// never shown reports its widgets' unlaid-out sizes instead.
QList<int> savedSizes(const QSplitter& splitter);

// "<documents>/Pelorix/resources", which the window creates.
QString userDocumentsResources();

// A first start: no settings, no per-user documents folders.
void resetUserState();

// A built-in mesh of the build's resources folder ("cube_1mm.stl",
// "sphere_d1mm.stl"), read once per test program.
std::shared_ptr<Mesh> builtInMesh(const std::string& name);

// Every window test starts as a first start on a machine without GPU, with
// this version's notes already seen (the setting "version").
// Windows are built on the test's resources folder, on the X server (the 3-D
// viewer of the form draws with OpenGL): without one the tests skip.
class MainWindowTest : public DisplayTest {
protected:
  void SetUp() override;

  std::unique_ptr<MainWindow> makeWindow() const { return std::make_unique<MainWindow>(resources.path()); }

  WindowResources resources;
  gpucheck::ScopedDeviceCounter noGpu{[] { return 0; }};
};

}  // namespace kvr::test
