#pragma once
// The single top-level window of the desktop program. It owns the current
// World (every tab and the scene editor keep a pointer to it), the undo
// history, the form with the scene editor and the five tabs, the timers of the
// history and of the autosave, the installed translations and the splash
// shown while the element data load. main builds it once, after the
// application object, then shows it.

#include <QFileInfo>
#include <QMainWindow>
#include <QString>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "interface/widgets/SplashScreenWidget.h"
#include "ui_MainWindow.h"
#include "world/World.h"

class QTimer;
class QTranslator;
class Viewer3dHeaderWidget;

class MainWindow : public QMainWindow {
  Q_OBJECT

public:
  // Reads the settings, installs the translation, builds the form, creates
  // the per-user folders, loads the element data (with the splash) and the
  // catalogues, restores the saved geometry and checks the selected GPUs. It
  // does not show the window. A loader's exception (missing or damaged data)
  // leaves the constructor; nothing of the window stays.
  explicit MainWindow(QString resourcesDirectory, QWidget* parent = nullptr);
  // Saves the splitter; the tabs and the scene editor go before the World.
  ~MainWindow() override;

  // "Pelorix 1.4.12", or with a project "sample.vexa - Pelorix 1.4.12", with
  // "*" after the file name while it differs from the project file.
  QString buildWindowTitle() const;
  void updateWindowTitle();
  // The scene editor and every tab but the start page.
  void setProjectWidgetsEnabled(bool enabled);
  // A language entry of the Languages menu was triggered: checked is the
  // entry's new check state.
  void changeLanguage(const QString& language, bool checked);

signals:
  void closeWindow();
  void titleChanged();
  void doChange();
  void doStateChange();

public slots:
  // The project lifecycle, the 3-D view refresh and the undo history add
  // their slots here, before and after this one, in the meta-object's order.
  void showErrorMessage(QString message);

private:
  friend struct MainWindowProbe;  // tests read the members through it

  void buildWindow();
  void loadTranslations();
  void createLanguageMenu();
  void connectSignals();
  void loadResources();
  void restoreLayout();
  void checkSelectedGpus();
  // The 3-D view's help, in the current language.
  static QString viewerToolTip();

  QFileInfo projectFile;
  QString resourcesDirectory;
  bool saved = true;
  World world;
  std::deque<World> history;
  std::int64_t historyIndex = 0;
  std::int32_t historyLimit = 100;
  QTimer* stateTimer = nullptr;
  // Owned by the window, installed in the application while their language is chosen.
  std::vector<QTranslator*> translators;
  // 0: the built-in English texts; k > 0: translators[k - 1] is installed.
  std::int32_t currentLanguageIndex = 0;
  QString currentLanguage;
  bool viewer3dAvailable = false;
  std::string autoSavePath;
  std::vector<std::uint64_t> selectedObjects;
  bool logViewerOpen = false;
  SplashScreenWidget splashScreen;
  Ui::MainWindow ui;
  Viewer3dHeaderWidget* viewer3dHeader = nullptr;
};
