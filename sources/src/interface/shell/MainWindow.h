#pragma once
// The single top-level window of the desktop program. It owns the current
// World (every tab and the scene editor keep a pointer to it), the undo
// history, the form with the scene editor and the five tabs, the timers of the
// history and of the autosave, the installed translations and the splash
// shown while the element data load. main builds it once, after the
// application object, then shows it.

#include <QColor>
#include <QFileInfo>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <boost/filesystem/path.hpp>
#include <glm/mat4x4.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "common/image/MemoryImage.h"
#include "interface/widgets/SplashScreenWidget.h"
#include "ui_MainWindow.h"
#include "world/World.h"

class QOpenGLContext;
class QThread;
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

  // Opens the project file (the question first for an autosave file); called
  // by the start page, Open and the program's start. A file that cannot be
  // used leaves no project open.
  void openProjectFile(QString path);
  // False when the user kept the project open (Cancel at the question, or a
  // save that failed). Otherwise asks to save a modified project, writes the
  // window settings, waits for running work behind the waiting box and closes
  // the project.
  bool closeProject();
  // Whether a run of the World or of a tab is in progress.
  bool isWorkRunning() const;

signals:
  void closeWindow();
  void titleChanged();
  void doChange();
  void doStateChange();

public slots:
  // A change of the set-up: the project becomes modified and the spectrum and
  // the tabs' data are computed again.
  void change();
  void open();
  // Writes the project file; only a write that succeeded marks the project saved.
  void save();
  // Writes the project into a new folder with its meshes; the editing goes on there.
  void saveAs();
  void newProject();

  // The 3-D view follows the World. Without OpenGL all of them but
  // setBackgroundColors return at once. The colour, display-mode and
  // transformation updates address the actors that updateViewer3D_objects
  // built from the same sample: one actor per drawn mesh, components in
  // order, each followed by its sub-components.
  void updateViewer3D_sceneGeometry();
  void updateViewer3D_objects();
  void updateViewer3D_objectsColors();
  void updateViewer3D_objectsDisplayMode();
  void updateViewer3D_objectsTransformations();
  // After a project was created or opened: geometry, objects, screen and
  // field of view shown, isometric view.
  void resetViewer3D();
  // Applies the gradient and stores both colours ("backgroundColorTop",
  // "backgroundColorBottom") as QColor::rgba.
  void setBackgroundColors(QColor top, QColor bottom);
  // A drag of the selected objects in the 3-D view: each selected object's
  // transform becomes mat x transform, unless the user keeps the stored
  // radiographs that this would make stale.
  void transformSelectedObjects(glm::dmat4 mat);

  // The PDF manuals of the resources' "doc" folder in the current language,
  // English when there is none for it.
  void openUserManual();
  void openQuickStartGuide();
  // prefix + "_fullSpectrums.dat" and prefix + "_spectrumComponents.dat".
  void saveSpectrums(QString prefix);
  void checkForUpdates();
  // One log viewer at a time, titled after the window, closed with it.
  void showLogViewer();
  // "history.txt" of the resources as read-only Markdown, msg in front.
  void showVersionHistory(QString msg);
  void showVersionHistory();

  // Writes the World with its "hash" through a temporary file renamed over
  // the file, after the sweep of unused meshes in the project's "data"
  // folder. A failure shows the error box and leaves the previous file whole.
  // Neither `saved` nor the title changes.
  bool saveToFile(QString filename);
  // Puts the project file at the head of "RecentlyOpened" (missing files
  // dropped) and rebuilds the start page's list.
  void saveRecentlyOpened();
  void showErrorMessage(QString message);

  // The undo history: a change restarts the 500 ms state timer; its timeout
  // records the World. Undo and redo step through the recorded states.
  void stateChange();
  void saveStateInHistory();
  void undo();
  void redo();

protected:
  // Ctrl+L, Ctrl+S, Ctrl+Y and Ctrl+Z; every event goes on to its target.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The window closes only when the project does.
  void closeEvent(QCloseEvent* event) override;
  // After the base class: the notes of a first installation or an upgrade,
  // once per installed version (setting "version").
  void showEvent(QShowEvent* event) override;

private:
  friend struct MainWindowProbe;  // tests read the members through it

  // The reactions of connectSignals that are not slots of their own.
  void onProjectionParamsModified();
  void onOtherParamsModified();
  void onReconstructionParamsModified(bool deletePreprocessing);
  void onMCSParamsModified();
  // Deletes, on a thread of its own, the stale results of the folder the
  // World names now.
  void deleteResults(ResultRemoval::Kind kind);
  void markModified();
  void onStateTimeout();
  // Undo (-1) or redo (+1).
  void stepHistory(int step);
  // The stored results a restored state would leave stale: the user may keep
  // them (false), else they are deleted.
  bool dropResultsOfOtherState();
  // The window's World becomes `other`, except the live run state (running
  // flag and mutex), which stays; made under that mutex. With keepLocation
  // the project's folders and open state stay too.
  void assignWorld(const World& other, bool keepLocation);
  // The spectrum tab shows the World's spectrum, rescaled.
  void showSpectrum();
  // Shows the waiting box until the running work has ended or the user closes anyway.
  void waitForRunningWork();
  // The project as it is after an open or a new project: tree, tabs, 3-D view.
  void showOpenedProject();
  // Copies the project's meshes into the new project's "data" folder; the
  // meshes that could not be copied, relative to the data folder.
  QStringList copyMeshes(const std::vector<boost::filesystem::path>& meshes,
                         const boost::filesystem::path& oldData) const;
  // save(): false when nothing was written (no project, or the write failed).
  bool saveProject();
  // NewProjectWindow titled "New project": the chosen project file, empty when cancelled.
  QString askNewProjectFile();
  void onSceneGeometryParamsModified();
  void onClearMonteCarloPreview();
  void onPreviewAngleChanged(double angle);
  void onFilteredFluxChanged(double value);
  void onNewProjection(MemoryImagePtr image);
  void onDisplayRange(double low, double high);
  void onSceneSelectionChanged(std::vector<std::uint64_t> selection);
  void onViewerSelectionChanged(std::vector<std::uint64_t> selection);
  void onTabChanged(int index);
  void showViewer3dSettings();
  void showTutorialVideo();
  void openExamplesFolder();
  void showLogSendingDialog();
  void connectViewer3D();
  void applyStoredBackgroundColors();
  // The sample stage turned by the World's preview angle, and the tool bar's angle.
  void turnSampleStage();
  // Whether the projection tab shows the results of a full simulation rather than the preview.
  bool projectionTabShowsSimulation() const;
  // Shared by the two manuals.
  struct ManualTexts;
  void openManual(const ManualTexts& texts);

  // Project files. selectProjectFile adopts a project file (the open-file
  // dialog for an empty path; a missing file is created empty): the World's
  // project folder, the autosave file named from the local time, and the
  // pruning to the three newest autosave copies. False, with the box shown,
  // for a file that cannot be opened or is not named "*.vexa"; false without
  // a box when the dialog is cancelled. Nothing changes then.
  bool selectProjectFile(const QString& path);
  // Makes "<project>/data" when nothing is there; false, with the box shown,
  // when it cannot be made.
  bool createProjectDataDirectory();
  // Every minute, while the project is open and modified.
  void autoSave();
  void removeUnusedMeshes() const;

  // Reads the project file into the World off the GUI thread behind the
  // loading dialog (through the dialog seam). Returns once the loading thread
  // has ended, with worker, thread and dialog released: true when the World
  // was replaced by the loaded one; after an error (shown) or a cancel the
  // World is as it was.
  bool loadProjectFile();
  void showLoadingError(const QString& message, QThread* loadingThread);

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
  // The removal threads of deleteResults not yet deleted; the window waits for
  // them before it goes, so no removal outlives the program's end.
  std::vector<QPointer<QThread>> removalThreads;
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
  // Made by the OpenGL check; it serves nothing else and lives with the window.
  std::unique_ptr<QOpenGLContext> openGlCheckContext;
};
