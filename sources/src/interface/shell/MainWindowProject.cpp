// The project lifecycle of the main window: new, open, save, save as, close,
// and the window's own close, which passes through the project's.

#include "interface/shell/MainWindow.h"

#include "common/core/Log.h"
#include "common/core/ReadStop.h"
#include "common/core/UserMessage.h"
#include "common/mesh/MeshManager.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/shell/MeshCopies.h"
#include "interface/shell/NewProjectWindow.h"
#include "interface/shell/ProjectFiles.h"
#include "interface/tabs/projection/ProjectionInfoWidget.h"
#include "interface/shell/ShellSettings.h"
#include "interface/widgets/DialogSeam.h"
#include "world/DataFolder.h"
#include "world/records/DataBase.h"
#include "world/records/Detector.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QProgressDialog>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <QGridLayout>
#include <QLabel>
#include <QMovie>

#include <boost/filesystem/operations.hpp>

#include <memory>
#include <utility>

namespace fs = boost::filesystem;

namespace {

constexpr int kLoaderLabelSize = 30;
constexpr int kLoaderImageSize = 25;

bool isAutosaveFile(const QString& path) { return path.contains(".autosave_"); }

std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace

QString MainWindow::askNewProjectFile(const QString& title, const QString& name) {
  NewProjectWindow dialog(this, title, name);
  QString chosen;
  connect(&dialog, &NewProjectWindow::newProjectName, this,
          [&chosen](const QString&, const QString& projectFilePath) { chosen = projectFilePath; });
  if (dialogs::exec(dialog) != QDialog::Accepted) return {};
  return chosen;
}

// The new project's file is asked for before the current project closes: a
// cancel there leaves the current project open as it was.
void MainWindow::newProject() {
  if (world.projectLoaded && !askToSaveChanges()) return;
  const QString path = askNewProjectFile(QObject::tr("New project"));
  if (interrupted || path.isEmpty() || !checkProjectPath(path, ProjectPath::MayCreate)) return;
  if (world.projectLoaded) finishClosing();
  if (interrupted) return;
  document.assignWorld(World());
  adoptProjectFile(path);
  projectfiles::pruneAutosaveFiles(projectFile.absolutePath());

  const std::string folder = world.projectDirectory;
  MeshManager::getInstance().reset(projectDataFolder(folder), fs::path(utf8(resourcesDirectory)) / "meshes");
  world.setPaths(utf8(resourcesDirectory), folder);
  world.detector = DataBase<Detector>::getInstance().getElement("Default");
  // The volume to reconstruct follows the detector, as after any edit of it.
  world.updateAutoGeomConfig();
  document.placeResultsIn(folder);
  saveProject();

  ui.sceneWidget->updateTree();
  setProjectWidgetsEnabled(true);
  shellSettings().setValue("previousProject", QString::fromStdString(folder));
  ui.projectionTab->loadWorld();
  // Nothing of the project open before stays on show.
  ui.reconstructionTab->refresh();
  change();
  resetViewer3D();
  updateWindowTitle();
  document.clearHistory();
  document.recordState();
  ui.tabWidget->setCurrentWidget(ui.viewer3dTab);
  askPreviewIfInSight();
}

void MainWindow::showConvertedValues() {
  if (world.conversions.empty()) return;
  QString text = tr("Some values of the project file are not of the type their key takes. They are read as "
                    "earlier versions read them; check them and save the project:");
  for (const auto& [key, conversion] : world.conversions) text += "\n" + QString::fromStdString(conversion.message(key));
  dialogs::warning(this, tr("Values converted"), text);
}

void MainWindow::open() {
  const QString path = chooseProjectFile();
  if (!path.isEmpty()) openProjectFile(path);
}

void MainWindow::openProjectFile(QString path) {
  if (isAutosaveFile(path)) {
    const auto answer = dialogs::warning(this, tr("Opening backup file"),
                                         QString::fromStdString(kvr::excerpt(path.toStdString())) +
                                             tr(" is a backup file. Do you want to load this autosave?"),
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
  }
  // A path that cannot be opened leaves the current project open as it was.
  if (!checkProjectPath(path, ProjectPath::MustExist)) return;
  if (!closeProject()) return;
  adoptProjectFile(path);
  const fs::path data = projectDataFolder(world.projectDirectory);
  boost::system::error_code unreadable;
  const bool hadData = fs::exists(data, unreadable);
  if (!createProjectDataDirectory()) {
    showNoProject();
    return;
  }
  MeshManager::getInstance().reset(data, fs::path(utf8(resourcesDirectory)) / "meshes");
  if (!loadProjectFile()) {
    // A refused file keeps no folder of ours beside it (an empty one only:
    // nothing was written into it).
    if (!hadData) fs::remove(data, unreadable);
    showNoProject();
    return;
  }
  // A stop that came as the read ended: nothing of the open follows (no
  // preview, no listing, no state); the program ends.
  if (interrupted) return;
  // Only now, and never the file just opened: it may be the oldest copy.
  projectfiles::pruneAutosaveFiles(projectFile.absolutePath(), 3, path);

  saveRecentlyOpened();
  ui.sceneWidget->updateTree();
  // Another program may have written the folder since it was last listed.
  document.projectionFiles().reread();
  ui.projectionTab->loadWorld();
  ui.reconstructionTab->refresh();
  // The loading worker's spectrum of it; else computed off this thread, and
  // shown once it is there (spectrumReady).
  document.refreshFigures(std::exchange(openedSpectrum_, std::nullopt));
  setProjectWidgetsEnabled(true);
  shellSettings().setValue("previousProject", QString::fromStdString(world.projectDirectory));
  resetViewer3D();

  if (isAutosaveFile(path)) {
    // The project file carries its folder's name; the next save puts the
    // autosaved state there.
    const QString folder = QString::fromStdString(world.projectDirectory);
    projectFile = QFileInfo(folder + "/" + QFileInfo(path).absoluteDir().dirName() + ".vexa");
    projectFileLook = projectsave::NameLook::of(utf8(projectFile.absoluteFilePath()));
  }
  // The title follows the mark.
  document.setModified(isAutosaveFile(path));
  document.clearHistory();
  document.recordState();
  ui.tabWidget->setCurrentWidget(ui.viewer3dTab);
  askPreviewIfInSight();
  showConvertedValues();
}

void MainWindow::save() { startSave(); }

bool MainWindow::startSave(std::function<void(bool)> ended, ProjectSave::Job job) {
  // Without a project there is no file to write (Ctrl+S on the start page);
  // the menu's Save is off then.
  if (!world.projectLoaded) {
    KVR_LOG(info) << "Nothing saved: no project is open";
    return false;
  }
  if (projectSave.running()) {
    saveAgain = true;
    return false;
  }
  saveRecentlyOpened();
  const std::uint64_t state = document.modifications();
  const auto written = [this, state, ended = std::move(ended)](const QString& failure) {
    if (failure.isEmpty()) {
      // The start page's entry says when the file was written: now, not at the save before.
      ui.projectSelectionTab->updateRecentProjects(projectFile.absoluteFilePath());
      // The file now holds the values as read: a refusal no longer quotes the old text.
      world.conversions.clear();
      // An edit made while the text was built is not in the file: the mark stays.
      if (document.modifications() == state)
        document.setModified(false);
      else
        updateWindowTitle();
    } else {
      // A write that failed keeps the mark: the autosave goes on and closing still asks.
      KVR_LOG(error) << "The project was not saved: " << failure.toStdString();
      showErrorMessage(failure);
      updateWindowTitle();
    }
    if (ended) ended(failure.isEmpty());
  };
  writeProjectFile(projectFile.absoluteFilePath(), written, std::move(job));
  return true;
}

bool MainWindow::saveProject(ProjectSave::Wait wait) {
  projectSave.wait(wait);
  bool written = false;
  if (!startSave([&written](bool ended) { written = ended; })) return false;
  projectSave.wait(wait);
  return written;
}

void MainWindow::saveAs() {
  // Without a project there is nothing to write elsewhere.
  if (!world.projectLoaded) return;
  projectSave.wait();
  // A project the open would refuse goes nowhere: no name is asked for, the
  // window keeps its file, and no folder or mesh copy is made for it.
  const auto refuse = [this](const std::string& why) {
    const QString failure = tr("The project cannot be saved as another project:\n%1")
                                .arg(QString::fromStdString(why.empty() ? utf8(tr("Unknown error"))
                                                                        : kvr::messageForUser(why)));
    KVR_LOG(error) << "The project was not saved: " << failure.toStdString();
    showErrorMessage(failure);
  };
  const std::uint64_t state = document.modifications();
  if (refusal && refusal->state == state) {
    refuse(refusal->why);
    return;
  }
  // The project as any new folder holds it (its output folders inside it,
  // written relative to it), its text built once, beside the window, before
  // a name is asked for.
  auto moved = std::make_shared<World>(world);
  ProjectDocument::placeResults(*moved, moved->projectDirectory);
  projectsave::Outcome built;
  projectSave.start([moved] { return projectsave::build(*moved); },
                    [&built](const projectsave::Outcome& outcome) { built = outcome; });
  projectSave.wait();
  // The program ends by a signal: no name is asked for, nothing is copied or written.
  if (interrupted) return;
  if (built.kind != projectsave::Outcome::Kind::Built) {
    if (built.kind == projectsave::Outcome::Kind::Refused) refusal = Refusal{state, built.why};
    refuse(built.why);
    return;
  }
  const QString path = askNewProjectFile(tr("Save project as"), projectFile.completeBaseName());
  if (interrupted || path.isEmpty()) return;
  MeshManager& meshes = MeshManager::getInstance();
  const std::vector<fs::path> meshPaths = meshes.getMeshPaths();
  const fs::path oldData = meshes.getDataDirectory();
  if (!checkProjectPath(path, ProjectPath::MayCreate)) return;
  const std::string folder = utf8(QFileInfo(path).absolutePath());
  if (!createProjectDataDirectory(folder)) return;
  // The copy turns the event loop: the project stays the old one, in its
  // folder, until it has ended.
  const QStringList notCopied = copyMeshes(meshPaths, oldData, projectDataFolder(folder));
  if (interrupted) return;

  // The project and its results folders move together, without a turn of
  // the event loop between: no autosave or save writes the new folder's
  // file naming the old project's results, and no page shows them as this one's.
  adoptProjectFile(path);
  projectfiles::pruneAutosaveFiles(projectFile.absolutePath());
  meshes.reset(projectDataFolder(folder), fs::path(utf8(resourcesDirectory)) / "meshes");
  document.placeResultsIn(folder);
  // The projection tab follows the new folder's listing (and carries its
  // preview there); the reconstruction tab shows the folder's own results now.
  ui.projectionTab->panel()->updateFromFiles();
  ui.reconstructionTab->refresh();
  // The text built above, written into the new folder (after an autosave
  // that the copy's wait let in).
  moved->projectDirectory = folder;
  projectSave.wait();
  startSave({}, [moved = std::shared_ptr<const World>(std::move(moved)), path = utf8(projectFile.absoluteFilePath()),
                 text = built.text, known = projectFileLook] {
    return projectsave::write(*moved, path, text, kvr::LinkAtTarget::follow, known);
  });
  projectSave.wait();
  if (!notCopied.isEmpty())
    dialogs::warning(this, tr("Meshes not copied"),
                     tr("These meshes could not be copied into the data folder of the new project:") + "\n" +
                         notCopied.join("\n"));
}

// A mesh keeps its path below the data folder, so the project's keys find it
// in the new folder. Files missing from the old data folder are built-in
// meshes or files outside the project, which the new project finds as the old
// one did. The files are copied on a pool thread; the window keeps painting
// meanwhile and holds the user's input until the copy has ended, with a
// progress box when it lasts (modeless: a modal one would take input as it
// updates).
QStringList MainWindow::copyMeshes(const std::vector<fs::path>& meshes, const fs::path& oldData,
                                   const fs::path& newData) const {
  auto done = std::make_shared<std::atomic<int>>(0);
  QFutureWatcher<QStringList> watcher;
  QEventLoop loop;
  connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
  watcher.setFuture(QtConcurrent::run([copy = meshcopies::copier(), meshes, oldData, newData, done,
                                       stop = copyStop] {
    const kvr::ScopedReadStop stops(*stop);
    try {
      return copy(meshes, oldData, newData, *done);
    } catch (const kvr::ReadStopped&) {
      return QStringList();
    }
  }));
  if (!watcher.isFinished()) {
    QProgressDialog progress(tr("Copying the meshes into the new project..."), QString(), 0,
                             static_cast<int>(meshes.size()), const_cast<MainWindow*>(this));
    progress.setWindowTitle(tr("Save as"));
    progress.setMinimumDuration(400);
    QTimer tick;
    connect(&tick, &QTimer::timeout, &progress, [&progress, done] { progress.setValue(done->load()); });
    tick.start(100);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  return watcher.result();
}

bool MainWindow::isWorkRunning() const {
  return document.runState().busy() || ui.projectionTab->_isActive() || ui.reconstructionTab->isRunning();
}

void MainWindow::interruptRunningWork() {
  interrupted = true;
  // Save as's copy of the meshes ends within a megabyte.
  copyStop->store(true);
  ui.projectionTab->interruptAll();
  ui.reconstructionTab->interruptReconstruction();
  // A wait for a save (Save as, New, a close) ends now, and the build under
  // way writes nothing: the project file stays as it was.
  projectSave.stop();
}

bool MainWindow::closeProject() {
  if (!world.projectLoaded) return true;
  if (!askToSaveChanges()) return false;
  finishClosing();
  return true;
}

bool MainWindow::askToSaveChanges() {
  changesDiscarded = false;
  // A save under way may leave nothing to ask. The project may close after
  // it: nothing of it starts meanwhile (a state recorded, a preview).
  projectSave.wait(ProjectSave::Wait::Blocking);
  if (saved) return true;
  dialogs::MessageBoxRequest question;
  question.icon = QMessageBox::Warning;
  question.text = tr("The simulation was modified.");
  question.informativeText = tr("Do you want to save your changes?");
  question.buttons = QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
  question.defaultButton = QMessageBox::Save;
  const QMessageBox::StandardButton answer = dialogs::messageBox(question).button;
  // A write that failed (its box was shown) keeps the project open rather
  // than lose the changes.
  if (answer == QMessageBox::Save) return saveProject(ProjectSave::Wait::Blocking);
  changesDiscarded = answer == QMessageBox::Discard;
  return changesDiscarded;
}

void MainWindow::finishClosing() {
  KVR_LOG(info) << "Closing current project";

  QSettings settings = shellSettings();
  settings.setValue("geometry_v2", saveGeometry());
  settings.setValue("windowState", saveState(0));
  // The language is the user's choice, stored when made (changeLanguage): a
  // translation that follows the system's language is no choice to store.

  if (isWorkRunning()) waitForRunningWork();
  // No save outlives its project (an autosave under way when its changes were discarded).
  projectSave.wait(ProjectSave::Wait::Blocking);
  WorldAccessor::notifyClearMonteCarloPreview();
  if (std::exchange(changesDiscarded, false)) document.discardEditedPreviews();
  // A contrast window fixed for this project's images would leave the next
  // project's black or white.
  ui.projectionTab->releaseContrastLocks();
  ui.reconstructionTab->releaseContrastLocks();
  document.close();
  // The next project's read paints the window: nothing of this one's results
  // is on show as if it were the next one's.
  ui.reconstructionTab->clearResults();
}

void MainWindow::showNoProject() {
  setProjectWidgetsEnabled(false);
  // Nothing of the project closed stays on show (a failed open keeps its data in the World).
  ui.sceneWidget->clearTree();
  ui.projectionTab->clearViews();
  ui.reconstructionTab->clearResults();
  ui.projectSelectionTab->updateRecentProjects("");
  projectFile = QFileInfo();
  projectFileLook.reset();
  // The title follows the mark.
  document.setModified(false);
}

// The box follows the ends of the work: each end the tabs and the document
// announce (a run or a preview ended, a reconstruction ended, the removals of
// stale results ended) looks again whether anything still runs. The box's
// modal loop keeps the GUI thread running, so those ends arrive.
void MainWindow::waitForRunningWork() {
  const bool simulation = document.runState().busy();
  const bool projection = ui.projectionTab->_isActive();
  const bool reconstruction = ui.reconstructionTab->isRunning();
  if (simulation) KVR_LOG(info) << "A simulation is still running";
  if (projection) KVR_LOG(info) << "Projection tab is still running a worker thread";
  if (reconstruction) KVR_LOG(info) << "Reconstruction tab is still running a worker thread";

  QMessageBox box;
  box.setObjectName("closingWaitBox");
  box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  box.setText(tr("Closing project, please wait."));
  box.addButton(tr("Close anyway"), QMessageBox::YesRole);

  auto* loader = new QLabel(&box);
  loader->setObjectName("closingLoader");
  loader->setFixedSize(kLoaderLabelSize, kLoaderLabelSize);
  auto* movie = new QMovie(":/commonDark/loader.gif", QByteArray(), loader);
  movie->setScaledSize(QSize(kLoaderImageSize, kLoaderImageSize));
  loader->setMovie(movie);
  // A loader that plays a fixed number of times starts again.
  connect(movie, &QMovie::finished, movie, &QMovie::start);
  movie->start();
  // In the place of the box's icon, left of the text.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) grid->addWidget(loader, 0, 0, Qt::AlignTop);

  // Connected before the stops: a stop may end its work at once.
  bool ended = false;
  const auto lookAgain = [this, &box, &ended] {
    if (ended || isWorkRunning()) return;
    ended = true;
    box.done(QDialog::Accepted);
  };
  connect(ui.projectionTab, &ProjectionWidget::finished, &box, lookAgain);
  connect(ui.projectionTab, &ProjectionWidget::previewEnded, &box, lookAgain);
  connect(ui.reconstructionTab, &ReconstructionWidget::finished, &box, lookAgain);
  connect(&document, &ProjectDocument::removalsDone, &box, lookAgain);
  if (projection) WorldAccessor::notifyStopSimulation();
  if (reconstruction) ui.reconstructionTab->stopReconstruction();
  lookAgain();
  if (ended) return;
  dialogs::exec(box);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!closeProject()) {
    event->ignore();
    return;
  }
  emit closeWindow();
  event->accept();
  QMainWindow::closeEvent(event);
}
