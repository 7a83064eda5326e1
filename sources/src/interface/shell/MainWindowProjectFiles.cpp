// The main window's project-file procedures: adopting a project file, its
// "data" folder, writing the World with its hash, the recent list and the
// autosave.

#include "interface/shell/MainWindow.h"

#include "common/core/Log.h"
#include "common/core/RegularFile.h"
#include "common/mesh/MeshManager.h"
#include "interface/shell/MeshSweep.h"
#include "interface/shell/ProjectFiles.h"
#include "interface/shell/ShellSettings.h"
#include "interface/shell/UnusedMeshes.h"
#include "interface/widgets/DialogSeam.h"
#include "world/DataFolder.h"
#include "world/PreviewFolder.h"

#include <QDir>
#include <QFile>

#include <boost/filesystem/operations.hpp>

#include <exception>
#include <unordered_set>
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
  const QString shown = QString::fromStdString(kvr::excerpt(path.toStdString()));
  // Before any open: a named pipe there would hold the window until someone
  // writes into it, a device would never end.
  if (const QString what = projectfiles::notAProjectFile(absolute); !what.isEmpty()) {
    showRefusal(tr("Couldn't open file: ") + shown + "\n" + what, title);
    return false;
  }
  const bool existed = QFileInfo::exists(absolute);
  // Only a new project or Save as makes a project file; Open names what is missing.
  if (!existed && mustExist) {
    showRefusal(tr("This project file does not exist: ") + shown, tr("Open error"));
    return false;
  }
  // Opening for reading and writing creates a new project's file; an Open
  // only reads (a read-only project is saved elsewhere with Save as).
  if (const QString refused = projectfiles::openWithoutWaiting(absolute, !mustExist); !refused.isEmpty()) {
    showRefusal(tr("Couldn't open file: ") + shown + "\n" + refused, title);
    return false;
  }
  if (const QString error = projectfiles::projectFileNameError(path); !error.isEmpty()) {
    // A refused name leaves no empty file of its own behind.
    if (!existed) QFile::remove(absolute);
    showRefusal(error, tr("File error"));
    return false;
  }
  return true;
}

void MainWindow::adoptProjectFile(const QString& path) {
  projectFile = QFileInfo(path);
  projectFileLook = projectsave::NameLook::of(projectFile.absoluteFilePath().toUtf8().toStdString());
  const QString folder = projectFile.absolutePath();
  world.projectDirectory = folder.toUtf8().toStdString();
  autoSavePath = (folder + "/" + projectfiles::autosaveFileName(projectfiles::clock()())).toUtf8().toStdString();
  autoSaveFailureSaid = false;
  refusal.reset();
}

namespace {

// What a link at the data folder's name that leads to no folder is ("is a
// link that leads round in a loop of links"); empty for anything else.
std::string brokenLinkAt(const fs::path& data) {
  boost::system::error_code error;
  if (!fs::is_symlink(fs::symlink_status(data, error)) || fs::exists(fs::status(data, error))) return {};
  return kvr::notARegularFile(data);
}

}  // namespace

bool MainWindow::createProjectDataDirectory() { return createProjectDataDirectory(world.projectDirectory); }

bool MainWindow::createProjectDataDirectory(const std::string& projectFolder) {
  const fs::path data = projectDataFolder(projectFolder);
  const QString shown = QString::fromStdString(kvr::excerpt(data.string()));
  // Neither a folder to keep meshes in nor one to make in its place: the link is the user's.
  if (const std::string broken = brokenLinkAt(data); !broken.empty()) {
    showRefusal(tr("The project data folder %1 %2: remove the link, or make it lead to a folder.")
                     .arg(shown, QString::fromStdString(broken)));
    return false;
  }
  boost::system::error_code unreadable;
  if (fs::exists(data, unreadable)) return true;
  // A project that cannot be written (an installed example, a colleague's
  // folder) is looked at and previewed without one; its changes go elsewhere with Save as.
  if (isReadOnlyFolder(projectFolder)) {
    KVR_LOG(info) << "The project folder " << kvr::excerpt(projectFolder)
                  << " is read-only: the project opens without a data folder";
    return true;
  }
  // The system's reason alone: the file-system library's message names its own function.
  boost::system::error_code failure;
  fs::create_directories(data, failure);
  if (failure) {
    showRefusal(tr("Couldn't create the project data folder: ") + shown + "\n" +
                 QString::fromStdString(failure.message()));
    return false;
  }
  KVR_LOG(info) << "Project data sub directory created in " << kvr::excerpt(data.string());
  return true;
}

void MainWindow::showRefusal(const QString& text, const QString& title) {
  KVR_LOG(error) << text.toStdString();
  if (title.isEmpty())
    showErrorMessage(text);
  else
    dialogs::critical(this, title, text);
}

namespace {

// The project file may be a link the user keeps, written through; the
// autosave file is the window's own, and a link put at its name is replaced.
kvr::LinkAtTarget linkAt(const QString& filename, const std::string& autoSavePath) {
  return !autoSavePath.empty() && filename.toUtf8().toStdString() == autoSavePath ? kvr::LinkAtTarget::replace
                                                                                   : kvr::LinkAtTarget::follow;
}

// Why the text could not be built or written, after the file's name.
QString saveError(const QString& filename, const std::string& why) {
  const QString shown = QString::fromStdString(kvr::excerpt(filename.toStdString()));
  return MainWindow::tr("An error occurred while saving to: %1\n%2")
      .arg(shown, why.empty() ? MainWindow::tr("Unknown error") : QString::fromStdString(kvr::messageForUser(why)));
}

}  // namespace

bool MainWindow::saveToFile(QString filename) {
  projectSave.wait();
  QString failure;
  writeProjectFile(filename, [&failure](const QString& said) { failure = said; });
  projectSave.wait();
  if (failure.isEmpty()) return true;
  KVR_LOG(error) << "The project was not saved: " << failure.toStdString();
  showErrorMessage(failure);
  return false;
}

QString MainWindow::targetRefusal(const QString& filename) const {
  // A link at the autosave file's name is replaced by the file, whatever it
  // leads to: the name is the window's own, and nothing goes where it points.
  if (linkAt(filename, autoSavePath) == kvr::LinkAtTarget::replace && QFileInfo(filename).isSymLink()) return {};
  const QString shown = QString::fromStdString(kvr::excerpt(filename.toStdString()));
  if (const QString refused = projectfiles::saveRefusal(filename); !refused.isEmpty()) return refused;
  if (const QString cannot = projectfiles::replaceFailure(filename); !cannot.isEmpty()) {
    QString text = tr("Couldn't save project data in: %1\n%2").arg(shown, cannot);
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
  return {};
}

void MainWindow::writeProjectFile(const QString& filename, std::function<void(const QString&)> done,
                                  ProjectSave::Job job) {
  if (const QString refused = targetRefusal(filename); !refused.isEmpty()) {
    done(refused);
    return;
  }
  const std::uint64_t state = document.modifications();
  // A state the open refused is not built again: the same refusal.
  if (refusal && refusal->state == state) {
    done(saveError(filename, refusal->why));
    return;
  }
  if (!job) {
    // The save's own copy: the World goes on changing while its text is built.
    auto copy = std::make_shared<const World>(world);
    job = [copy, path = filename.toUtf8().toStdString(), link = linkAt(filename, autoSavePath),
           known = lookHeldTo(filename)] { return projectsave::save(*copy, path, link, known); };
  }
  projectSave.start(std::move(job), [this, filename, state, done = std::move(done)](const projectsave::Outcome& outcome) {
    using Kind = projectsave::Outcome::Kind;
    if (outcome.kind == Kind::Refused) refusal = Refusal{state, outcome.why};
    if (outcome.kind == Kind::Written && filename == projectFile.absoluteFilePath()) projectFileLook = outcome.look;
    if (outcome.kind == Kind::Written) {
      // Only now that the new file has its name: a save that failed leaves
      // every mesh its previous file names.
      removeUnusedMeshes();
      done({});
    } else {
      done(saveError(filename, outcome.why));
    }
    // A Ctrl+S while this one ran saves the World as it is now.
    if (std::exchange(saveAgain, false)) save();
  });
}

std::optional<projectsave::NameLook> MainWindow::lookHeldTo(const QString& filename) const {
  return filename == projectFile.absoluteFilePath() ? projectFileLook : std::nullopt;
}

void MainWindow::removeUnusedMeshes() {
  // Without a project folder "data" would be a folder of the working directory.
  if (world.projectDirectory.empty()) return;
  if (!meshSweep)
    meshSweep = new MeshSweep([this](const fs::path& projectFolder) { return meshesInUse(projectFolder); }, this);
  meshSweep->start(world.projectDirectory);
}

// The mesh manager's meshes, and those of the objects of the World and of
// every undo state: Save as resets the manager before it saves, and an undo
// may bring back an object whose mesh the current World no longer has. (The
// project files and autosave copies beside it are read by the sweep: a
// recovery copy after a crash may hold an object this World no longer has.)
std::optional<std::vector<fs::path>> MainWindow::meshesInUse(const fs::path& projectFolder) const {
  if (!world.projectLoaded || fs::path(world.projectDirectory) != projectFolder) return std::nullopt;
  const fs::path data = projectDataFolder(projectFolder.string());
  std::vector<fs::path> used = MeshManager::getInstance().getMeshPaths();
  unusedmeshes::MeshKeys keys;
  keys.add(world);
  // A part the states share is looked at once.
  std::unordered_set<const SampleComponent*> seen;
  for (const document::State& state : history)
    for (const document::State::HeldPart& held : state.parts())
      if (seen.insert(held.part.get()).second) keys.add(*held.part);
  keys.addFiles(data, used);
  return used;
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
// autosave name may then belong to a closed project or to none. Not while
// another save runs: the next minute's comes after it.
void MainWindow::autoSave() {
  if (saved || !world.projectLoaded || autoSavePath.empty() || projectSave.running()) return;
  writeProjectFile(QString::fromStdString(autoSavePath), [this](const QString& failure) {
    if (failure.isEmpty()) {
      autoSaveFailureSaid = false;
      return;
    }
    if (std::exchange(autoSaveFailureSaid, true)) return;
    KVR_LOG(warning) << "The autosave failed: " << failure.toStdString();
    showErrorMessage(tr("The autosave could not keep a copy of your changes.") + "\n" + failure + "\n" +
                     tr("It tries again every minute and says nothing more until it succeeds."));
  });
}
