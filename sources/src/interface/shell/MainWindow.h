#pragma once
// The single top-level window of the desktop program: a view of the open
// project's document (its World, to which every tab and the scene editor keep
// a pointer, its undo history and its reactions to changes), with the form
// holding the scene editor and the five tabs, the autosave timer, the
// installed translations and the splash shown while the element data load. main builds it once, after the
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
#include <functional>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/image/MemoryImage.h"
#include "interface/document/ProjectDocument.h"
#include "interface/shell/ProjectSave.h"
#include "interface/widgets/SplashScreenWidget.h"
#include "ui_MainWindow.h"
#include "world/World.h"

class QOpenGLContext;
class QThread;
class QTimer;
class QTranslator;
class Viewer3dHeaderWidget;

class GestureEnd;
class MeshSweep;
class PreviewInSight;
class WheelNeedsFocus;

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
  // The scene editor, every tab but the start page, Save and Save as.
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
  // The program ends by a signal: the running work stops as Stop stops it,
  // without a question, but a projection run keeps the images it finished,
  // its record saying it was interrupted.
  void interruptRunningWork();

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
  // Writes the project file beside the window (ProjectSave); only a write
  // that succeeded marks the project saved, and only when no edit came while
  // it was built. Asked while another save runs, it follows that one.
  void save();
  // Writes the project into a new folder with its meshes; the editing goes on there.
  void saveAs();
  void newProject();

  // The 3-D view follows the World. Without OpenGL all of them but
  // setBackgroundColors return at once. The view holds one actor per drawn
  // mesh, components in order, each followed by its sub-components, as
  // updateViewer3D_objects builds them. None of them draws: the view is
  // drawn on a later turn of the event loop, a few times a second at most,
  // and not before it shows (a frame of a large mesh takes a second in
  // software rendering).
  void updateViewer3D_sceneGeometry();
  void updateViewer3D_objects();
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
  // the file (a link to one is written through), and once it has its name
  // starts the sweep of unused meshes in the project's "data" folder. The
  // text is built and written beside the window, which waits for it (the
  // event loop turning, the user's input held). Anything but a regular file
  // at the path (a pipe, a device, a folder, a link to one or to nothing) is
  // refused unopened. A failure is logged, shows the error box and leaves the
  // previous file whole. Neither `saved` nor the title changes.
  bool saveToFile(QString filename);
  // Puts the project file at the head of "RecentlyOpened" (missing files
  // dropped) and rebuilds the start page's list.
  void saveRecentlyOpened();
  void showErrorMessage(QString message);

  // The undo history, kept by the document: a change restarts its 500 ms
  // debounce, which records the World. Undo and redo step through the
  // recorded states.
  void stateChange();
  void saveStateInHistory();
  void undo();
  void redo();

protected:
  // The window closes only when the project does.
  void closeEvent(QCloseEvent* event) override;
  // After the base class: the notes of a first installation or an upgrade,
  // once per installed version (setting "version").
  void showEvent(QShowEvent* event) override;

private:
  friend struct MainWindowProbe;  // tests read the members through it

  // Ctrl+L, Ctrl+S, Ctrl+Y and Ctrl+Z, from any widget of the window (WindowShortcuts).
  void installShortcuts();
  // The views' side of the document's news, wired by connectDocument.
  void connectDocument();
  // The set-up's figures computed again: spectrum, projection figures, reconstruction tab.
  void showSetupFigures();
  // Every change of the World, an edit's or a step's of the history: the
  // 3-D view, the scene editor, the tabs and the pages follow what differs,
  // the scene's views by the parts that differ.
  void showChange(const document::Change& change);
  // What an edit changes in the tabs: the reconstruction's settings, the preview page or the series.
  void showEditInTabs(const document::Change& change);
  // The scene editor shows the edits it makes itself (the item it selects,
  // the page it opens); it is told the 3-D view's moves and the steps of the
  // history, which no page of it has shown.
  void followInSceneEditor(const document::Change& change);
  // The photon tracks drawn, and the preview on the detector screen, are of
  // the set-up before: they go, the screen and the stage following the
  // geometry when it changed too.
  void dropOtherPreview(bool geometry);
  void markModified();
  // Undo (-1) or redo (+1), not while the scene editor is off (a run).
  void stepHistory(int step);
  // The spectrum tab shows the document's spectrum of the set-up, rescaled.
  void showSpectrum();
  // closeProject in two steps, so that a new project can ask for its file in
  // between: the question about a modified project (false: keep it open),
  // then the closing itself.
  bool askToSaveChanges();
  void finishClosing();
  // The window after a project was closed and none took its place: nothing
  // of it editable, its name gone from the title.
  void showNoProject();
  // Shows the waiting box until the running work has ended or the user closes anyway.
  void waitForRunningWork();
  // The project as it is after an open or a new project: tree, tabs, 3-D view.
  void showOpenedProject();
  // Copies the project's meshes into the new project's "data" folder
  // (newData); the meshes that could not be copied, relative to the data folder.
  QStringList copyMeshes(const std::vector<boost::filesystem::path>& meshes, const boost::filesystem::path& oldData,
                         const boost::filesystem::path& newData) const;
  // save(), waiting for it as told (a project that closes after it, without
  // a turn of the event loop): false when nothing was written (no project,
  // or the write failed).
  bool saveProject(ProjectSave::Wait wait = ProjectSave::Wait::Turning);
  // Starts the save of the project file, the recent list first; `ended` is
  // told whether it was written (a failure's box shown). False when none
  // started: no project, or another save runs (this one follows it).
  bool startSave(std::function<void(bool)> ended = {}, ProjectSave::Job job = {});
  // NewProjectWindow with that title and name filled in: the chosen project
  // file, empty when cancelled.
  QString askNewProjectFile(const QString& title, const QString& name = {});
  void onClearMonteCarloPreview();
  void onPreviewAngleChanged(double angle);
  void onFilteredFluxChanged(double value);
  void onNewProjection(MemoryImagePtr image);
  void onProjectionGone();
  void onDisplayRange(double low, double high);
  void onSceneSelectionChanged(std::vector<std::uint64_t> selection);
  void onViewerSelectionChanged(std::vector<std::uint64_t> selection);
  void onTabChanged(int index);
  // A project opened or created with a view of its preview in front (no
  // page is shown anew for it): the document is told.
  void askPreviewIfInSight();
  void showViewer3dSettings();
  void showTutorialVideo();
  void openExamplesFolder();
  void showLogSendingDialog();
  void connectViewer3D();
  void applyStoredBackgroundColors();
  // The 3-D view follows the parts that differ: the actors of the objects
  // replaced are made, those of the parts changed updated, the others kept.
  void showSceneDifference(const document::SceneDifference& scene);
  // The meshes of that object were read: its actors are made again, the others kept.
  void showObjectMeshes(std::uint64_t uuid);
  // The actors of the parts named take what differs of each.
  void updateViewer3D_parts(const std::vector<document::PartChange>& parts);
  // The sample stage turned by the angle of the image on show (the
  // projection browsed, else the preview's), and the tool bar's angle.
  void turnSampleStage();
  // Whether the projection tab shows the results of a full simulation rather than the preview.
  bool projectionTabShowsSimulation() const;
  // Shared by the two manuals.
  struct ManualTexts;
  void openManual(const ManualTexts& texts);

  // Project files. selectProjectFile adopts a project file (the open-file
  // dialog for an empty path; a missing file is created empty): the World's
  // project folder, the autosave file named from the local time, and the
  // pruning to the three newest autosave copies (an Open prunes only once the
  // file has loaded, sparing it). False, with the box shown,
  // for a file that cannot be opened or is not named "*.vexa"; false without
  // a box when the dialog is cancelled. Nothing changes then.
  bool selectProjectFile(const QString& path);
  // The open-file chooser, in the last project's folder; it lists the
  // autosave copies (dot files) beside the project files. Empty when cancelled.
  QString chooseProjectFile();
  // Whether the path may become the project file, with the box shown when it
  // may not: an Open needs an existing, readable "*.vexa" file (a read-only
  // one opens, and its title says so); a new project or Save as needs one it
  // can write, and creates a missing one. Checked before anything is closed.
  enum class ProjectPath { MustExist, MayCreate };
  bool checkProjectPath(const QString& path, ProjectPath use);
  // The checked path becomes the project file: the World's project folder and
  // the autosave name follow it.
  void adoptProjectFile(const QString& path);
  // Makes "<project>/data" when nothing is there, except in a read-only
  // project folder, which opens without one (read-only); false, with the box
  // shown and logged, when it cannot be made or a link there leads to no
  // folder (dangling, a loop, itself). Of the World's project folder, or of
  // the folder given (Save as, before the project moves there).
  bool createProjectDataDirectory();
  bool createProjectDataDirectory(const std::string& projectFolder);
  // A path or folder refused while a project opens (or a file is chosen):
  // logged, and shown in the error box, or in a critical box of that title.
  void showRefusal(const QString& text, const QString& title = {});
  // Every minute, while the project is open and modified. A failure is said
  // once (box and log) until an autosave of the project succeeds again: a
  // read-only folder would otherwise put a box in front of the user's work
  // every minute.
  void autoSave();
  // What saveToFile does without the box or the wait: `done` is told why the
  // file could not be written, empty once it is; at once for a target
  // refused or a state refused already, else once the save's job (by
  // default a copy of the World built and written) has ended. Not while
  // another save runs.
  void writeProjectFile(const QString& filename, std::function<void(const QString&)> done, ProjectSave::Job job = {});
  // Why nothing may be written at the path (not a regular file, cannot be
  // replaced); empty when it may.
  QString targetRefusal(const QString& filename) const;
  // What a save of `filename` is held to: the project file's look, none for another name.
  std::optional<projectsave::NameLook> lookHeldTo(const QString& filename) const;
  // Starts the sweep of unused meshes of the project's "data" folder
  // (MeshSweep), once a save's file has its name.
  void removeUnusedMeshes();
  // The mesh files the open project uses, when `projectFolder` is its folder.
  std::optional<std::vector<boost::filesystem::path>> meshesInUse(const boost::filesystem::path& projectFolder) const;

  // Reads the project file into the World off the GUI thread behind the
  // loading dialog (through the dialog seam). Returns once the loading thread
  // has ended, with worker, thread and dialog released: true when the World
  // was replaced by the loaded one; after an error (shown) or a cancel the
  // World is as it was.
  bool loadProjectFile();
  // Once, after a project opened: the values of its file that were read
  // through a conversion of their JSON type, each naming its key.
  void showConvertedValues();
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
  // What the project file's name held at the open or the last save: a link
  // put there since is not written through.
  std::optional<projectsave::NameLook> projectFileLook;
  QString resourcesDirectory;
  // The open project; it goes after the widgets that point into its World.
  // The members below read it: what changes them is the document's.
  ProjectDocument document{Debounce::steadyClock(), this};
  World& world = document.world();
  // The spectrum the loading worker computed of the World just opened, for
  // the document's figures of it.
  std::optional<Spectrum> openedSpectrum_;
  const bool& saved = document.saved();
  std::deque<document::State>& history = document.history();
  const std::int64_t& historyIndex = document.historyIndex();
  static constexpr std::int32_t historyLimit = ProjectDocument::kHistoryLimit;
  QTimer* const stateTimer = document.stateTimer();
  // Owned by the window, installed in the application while their language is chosen.
  std::vector<QTranslator*> translators;
  // 0: the built-in English texts; k > 0: translators[k - 1] is installed.
  std::int32_t currentLanguageIndex = 0;
  QString currentLanguage;
  bool viewer3dAvailable = false;
  std::string autoSavePath;
  // The autosave's failure has been said since it last succeeded (or since
  // the project file was chosen).
  bool autoSaveFailureSaid = false;
  // Made at the first save.
  MeshSweep* meshSweep = nullptr;
  // The saves, one at a time; it goes before the document its ends tell.
  ProjectSave projectSave;
  // Save was asked for while another save ran.
  bool saveAgain = false;
  // The program ends by a signal (interruptRunningWork): nothing new starts.
  bool interrupted = false;
  // Looked at by Save as's copy of the meshes, on its pool thread.
  std::shared_ptr<std::atomic<bool>> copyStop = std::make_shared<std::atomic<bool>>(false);
  // The open refused the text of the document's state `state` (its
  // modifications()): it is not built again until the state changes.
  struct Refusal {
    std::uint64_t state;
    std::string why;
  };
  std::optional<Refusal> refusal;
  std::vector<std::uint64_t> selectedObjects;
  // Application-wide: the end of the user's gestures for the document, and
  // value fields that take the wheel only once focused.
  GestureEnd* gestureEnd = nullptr;
  // The user discarded the project's changes when it closed.
  bool changesDiscarded = false;
  WheelNeedsFocus* wheelNeedsFocus = nullptr;
  // The projection tab and the 3-D view coming into sight ask the document
  // for the preview a project owes.
  PreviewInSight* previewInSight = nullptr;
  bool logViewerOpen = false;
  // The open log viewer, brought to the front when asked for again.
  QPointer<QDialog> logViewer;
  SplashScreenWidget splashScreen;
  Ui::MainWindow ui;
  Viewer3dHeaderWidget* viewer3dHeader = nullptr;
  // Made by the OpenGL check; it serves nothing else and lives with the window.
  std::unique_ptr<QOpenGLContext> openGlCheckContext;
};
