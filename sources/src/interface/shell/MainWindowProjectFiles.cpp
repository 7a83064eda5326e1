// The main window's project-file procedures: adopting a project file, its
// "data" folder, writing the World with its hash, the recent list and the
// autosave.

#include "interface/shell/MainWindow.h"

#include "common/core/Log.h"
#include "common/mesh/MeshManager.h"
#include "interface/shell/ProjectFiles.h"
#include "interface/shell/ShellSettings.h"
#include "interface/shell/UnusedMeshes.h"
#include "interface/widgets/DialogSeam.h"

#include <QDir>
#include <QFile>

#include <boost/filesystem/operations.hpp>

#include <exception>
#include <utility>
#include "common/core/UserMessage.h"

namespace fs = boost::filesystem;

bool MainWindow::selectProjectFile(const QString& requested) {
  QString path = requested;
  if (path.isEmpty()) {
    path = chooseProjectFile();
    if (path.isEmpty()) return false;
  }
  if (!checkProjectPath(path, ProjectPath::MayCreate)) return false;
  adoptProjectFile(path);
  // Before this project's own autosave file exists: at most four while it is open.
  projectfiles::pruneAutosaveFiles(projectFile.absolutePath());
  return true;
}

QString MainWindow::chooseProjectFile() {
  const QString start = shellSettings().value("previousProject", "").toString();
  return dialogs::getOpenFileNameShowingHidden(this, tr("Open a simulation..."), start, "*.vexa");
}

bool MainWindow::checkProjectPath(const QString& path, ProjectPath use) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  const bool mustExist = use == ProjectPath::MustExist;
  // A new project or Save as writes the file: its box says so, and why the system refused.
  const QString title = mustExist ? tr("Open error") : tr("Save error");
  // Before any open: a named pipe there would hold the window until someone
  // writes into it, a device would never end.
  if (const QString what = projectfiles::notAProjectFile(absolute); !what.isEmpty()) {
    dialogs::critical(this, title, tr("Couldn't open file: ") + path + "\n" + what);
    return false;
  }
  const bool existed = QFileInfo::exists(absolute);
  // Only a new project or Save as makes a project file; Open names what is missing.
  if (!existed && mustExist) {
    dialogs::critical(this, tr("Open error"), tr("This project file does not exist: ") + path);
    return false;
  }
  // Opening for reading and writing creates a new project's file; an Open
  // only reads (a read-only project is saved elsewhere with Save as).
  if (const QString refused = projectfiles::openWithoutWaiting(absolute, !mustExist); !refused.isEmpty()) {
    dialogs::critical(this, title, tr("Couldn't open file: ") + path + "\n" + refused);
    return false;
  }
  if (const QString error = projectfiles::projectFileNameError(path); !error.isEmpty()) {
    // A refused name leaves no empty file of its own behind.
    if (!existed) QFile::remove(absolute);
    dialogs::critical(this, tr("File error"), error);
    return false;
  }
  return true;
}

void MainWindow::adoptProjectFile(const QString& path) {
  projectFile = QFileInfo(path);
  const QString folder = projectFile.absolutePath();
  world.projectDirectory = folder.toUtf8().toStdString();
  autoSavePath = (folder + "/" + projectfiles::autosaveFileName(projectfiles::clock()())).toUtf8().toStdString();
  autoSaveFailureSaid = false;
}

bool MainWindow::createProjectDataDirectory() {
  const fs::path data = fs::path(world.projectDirectory) / "data";
  boost::system::error_code unreadable;
  if (fs::exists(data, unreadable)) return true;
  // The system's reason alone: the file-system library's message names its own function.
  boost::system::error_code failure;
  fs::create_directories(data, failure);
  if (failure) {
    showErrorMessage(tr("Couldn't create the project data folder: ") + QString::fromStdString(data.string()) + "\n" +
                     QString::fromStdString(failure.message()));
    return false;
  }
  KVR_LOG(info) << "Project data sub directory created in " << data.string();
  return true;
}

bool MainWindow::saveToFile(QString filename) {
  const QString failure = writeProjectFile(filename);
  if (failure.isEmpty()) return true;
  showErrorMessage(failure);
  return false;
}

QString MainWindow::writeProjectFile(const QString& filename) {
  if (const QString cannot = projectfiles::replaceFailure(filename); !cannot.isEmpty()) {
    QString text = tr("Couldn't save project data in: %1\n%2").arg(filename, cannot);
    switch (projectfiles::readOnlyProject(filename)) {
      case projectfiles::ReadOnly::Folder:
        text += "\n" + tr("The project folder is read-only: keep your changes in another project with File > Save as.");
        break;
      case projectfiles::ReadOnly::File:
        text += "\n" + tr("The project file is read-only: keep your changes in another project with File > Save as.");
        break;
      case projectfiles::ReadOnly::No:
        break;
    }
    return text;
  }
  try {
    removeUnusedMeshes(filename.toUtf8().toStdString());
    world.saveProjectFile(filename.toUtf8().toStdString());
    return {};
  } catch (const std::exception& e) {
    return tr("An error occurred while saving to: %1\n%2").arg(filename, QString::fromStdString(kvr::messageForUser(e.what())));
  } catch (...) {
    return tr("An error occurred while saving to: %1\n%2").arg(filename, tr("Unknown error"));
  }
}

// The mesh manager's meshes, and those of the objects of the World and of
// every undo state: Save as resets the manager before it saves, and an undo
// may bring back an object whose mesh the current World no longer has. And
// those the project files and autosave copies beside it name: a recovery
// copy after a crash may hold an object this World no longer has.
void MainWindow::removeUnusedMeshes(const std::string& replaced) const {
  // Without a project folder "data" would be a folder of the working directory.
  if (world.projectDirectory.empty()) return;
  const fs::path data = fs::path(world.projectDirectory) / "data";
  std::vector<fs::path> used = MeshManager::getInstance().getMeshPaths();
  unusedmeshes::addFilesUsedBy(world, data, used);
  for (const World& state : history) unusedmeshes::addFilesUsedBy(state, data, used);
  if (!unusedmeshes::addFilesNamedByProjectFiles(world.projectDirectory, replaced, data, used)) return;
  unusedmeshes::remove(data, used);
}

void MainWindow::saveRecentlyOpened() {
  const QString current = projectFile.absoluteFilePath();
  QStringList files{current};
  for (const QString& file : projectfiles::recentProjects())
    if (file != current && QFileInfo::exists(file)) files << file;
  projectfiles::setRecentProjects(files);
  ui.projectSelectionTab->updateRecentProjects(current);
}

// Writes the autosave file but leaves the modified mark and the title: it repeats every
// minute until the user saves. Not without an open project: its folder and
// autosave name may then belong to a closed project or to none.
void MainWindow::autoSave() {
  if (saved || !world.projectLoaded || autoSavePath.empty()) return;
  const QString failure = writeProjectFile(QString::fromStdString(autoSavePath));
  if (failure.isEmpty()) {
    autoSaveFailureSaid = false;
    return;
  }
  if (std::exchange(autoSaveFailureSaid, true)) return;
  KVR_LOG(warning) << "The autosave failed: " << failure.toStdString();
  showErrorMessage(tr("The autosave could not keep a copy of your changes.") + "\n" + failure + "\n" +
                   tr("It tries again every minute and says nothing more until it succeeds."));
}
