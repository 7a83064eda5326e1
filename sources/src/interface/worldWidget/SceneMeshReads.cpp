// Mesh files handed to sample objects: their keys in the project (copies and
// comparisons on a thread of their own), their registration, and one
// background read per hand-over whose end the editor answers for the object
// as a whole.

#include <QLayout>
#include <QProgressBar>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>

#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "common/mesh/MeshManager.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/widgets/DialogSeam.h"
#include "interface/worldWidget/ProjectMeshFiles.h"
#include "interface/worldWidget/SceneElementPropertiesWidget.h"
#include "interface/worldWidget/SceneWidget.h"
#include "ui_SceneForm.h"
#include "world/World.h"
#include "world/sample/MeshReadWorker.h"

namespace fs = boost::filesystem;

// One hand-over of mesh files to one object. The object is known by its uuid:
// while the files are read the user may add, delete, rename or reorder
// objects, so an index or a name taken at the start may name another object
// by the end.
struct SceneWidget::MeshRead {
  uint64_t object = 0;
  // The hand-over made the object: a failed read takes the object away again.
  bool newObject = false;
  // The keys this hand-over attached; a failed read detaches those that did
  // not load and nothing the object had before.
  std::vector<fs::path> addedKeys;
  QStringList errors;
  bool ended = false;
  // While the files are copied the object has none of them yet: it counts
  // as loading until they are attached (or it is gone).
  std::shared_ptr<void> copyHold;
};

// One hand-over's keys, worked out on a thread of its own; the count done is
// read by the progress bar's timer on the GUI thread.
struct SceneWidget::MeshCopy {
  std::atomic<int> done{0};
  int total = 0;
  std::vector<fs::path> keys;
};

void SceneWidget::addMeshesToComponent(size_t component, const std::vector<fs::path>& paths) {
  if (!validPlace(component, -1)) return;
  handOverMeshes(world->sampleComponents[component].objectSample, paths, false);
}

void SceneWidget::addMeshesToSubComponent(size_t component, size_t subComponent, const std::vector<fs::path>& paths) {
  if (!validPlace(component, static_cast<int>(subComponent))) return;
  handOverMeshes(world->sampleComponents[component].sampleSubComponents[subComponent].objectSample, paths, false);
}

void SceneWidget::handOverMeshes(const ObjectSample& object, const std::vector<fs::path>& paths, bool newObject) {
  // Read at every hand-over, so a change in the settings applies to the next
  // files. Without a project's data folder there is nowhere to copy to, and a
  // relative destination would land in the working folder.
  MeshManager& registry = MeshManager::getInstance();
  const bool copy = programSettings().value("copyMeshesWithProjectData", true).toBool() &&
                    !registry.getDataDirectory().empty();
  auto read = std::make_shared<MeshRead>();
  read->object = object.uuid;
  read->newObject = newObject;
  ++meshReadsRunning_;
  if (!copy) {
    attachMeshes(read, paths);
    return;
  }
  read->copyHold = object.holdLoading();
  auto work = std::make_shared<MeshCopy>();
  work->total = static_cast<int>(paths.size());
  QThread* thread = QThread::create([work, paths, dataFolder = registry.getDataDirectory(),
                                     key = meshKeyFunction()] {
    // One hand-over at a time: a second copy of the same file must find the
    // first one whole (the same content, the same key), not half written.
    static std::mutex oneAtATime;
    std::lock_guard<std::mutex> lock(oneAtATime);
    for (const fs::path& path : paths) {
      fs::path found = path;
      try {
        found = key(path, dataFolder, true);
      } catch (const std::exception& e) {
        // The mesh is read from where it was given, as after a failed copy.
        KVR_LOG(error) << "Failed to copy mesh data from " << kvr::quotedPath(path) << ": "
                       << kvr::messageForUser(e.what());
      }
      work->keys.push_back(found);
      ++work->done;
    }
  });
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  connect(thread, &QThread::finished, this, [this, read, work] {
    meshCopies_.erase(std::remove(meshCopies_.begin(), meshCopies_.end(), work), meshCopies_.end());
    showCopyProgress();
    attachMeshes(read, work->keys);
  });
  meshCopies_.push_back(work);
  showCopyProgress();
  thread->start();
}

void SceneWidget::attachMeshes(const std::shared_ptr<MeshRead>& read, const std::vector<fs::path>& keys) {
  // From here the object's own meshes tell whether it is loaded.
  read->copyHold.reset();
  SelectionPair place;
  // Deleted while its files were copied: nothing to attach or read.
  if (!findObject(read->object, place)) {
    --meshReadsRunning_;
    return;
  }
  const ObjectSample& object = objectAt(place);
  MeshManager& registry = MeshManager::getInstance();
  QStringList alreadyThere;
  std::vector<std::pair<fs::path, std::shared_ptr<Mesh>>> attached;
  for (const fs::path& key : keys) {
    // One Mesh per key in the whole program: a key met before is shared,
    // loaded or not.
    bool added = false;
    const std::shared_ptr<Mesh> mesh = registry.getOrAddMesh(key, added);
    const bool twice = std::any_of(attached.begin(), attached.end(), [&key](const auto& a) { return a.first == key; });
    if (object.hasMesh(key) || twice) {
      alreadyThere << QString::fromStdString(key.string());
      continue;
    }
    attached.emplace_back(key, mesh);
  }
  const uint64_t uuid = read->object;
  if (!attached.empty()) {
    const WorldAccessor::Applied applied = WorldAccessor::change(*world, [uuid, &attached](World& w) {
      if (ObjectSample* o = scene::objectWithUuid(w, uuid))
        for (const auto& [key, mesh] : attached) o->addMesh(key, mesh);
    });
    // Declined or refused: the object stays as it was, with nothing to read.
    if (applied != WorldAccessor::Applied::Done) {
      --meshReadsRunning_;
      warnMeshesAlreadyThere(alreadyThere);
      return;
    }
    for (const auto& entry : attached) read->addedKeys.push_back(entry.first);
  }
  startMeshRead(objectAt(place), read);
  // Last: a box lets queued reads change the World.
  warnMeshesAlreadyThere(alreadyThere);
}

void SceneWidget::showCopyProgress() {
  if (!meshCopyBar_) {
    meshCopyBar_ = new QProgressBar(this);
    meshCopyBar_->setObjectName("meshCopyProgress");
    layout()->addWidget(meshCopyBar_);
    meshCopyTimer_ = new QTimer(this);
    meshCopyTimer_->setInterval(100);
    connect(meshCopyTimer_, &QTimer::timeout, this, &SceneWidget::showCopyProgress);
  }
  int done = 0, total = 0;
  for (const auto& copy : meshCopies_) {
    done += copy->done;
    total += copy->total;
  }
  if (meshCopies_.empty()) {
    meshCopyTimer_->stop();
    meshCopyBar_->hide();
    return;
  }
  meshCopyBar_->setRange(0, total);
  meshCopyBar_->setValue(done);
  meshCopyBar_->setFormat(tr("Copying mesh files into the project: %v of %m"));
  meshCopyBar_->show();
  if (!meshCopyTimer_->isActive()) meshCopyTimer_->start();
}

void SceneWidget::warnMeshesAlreadyThere(const QStringList& keys) {
  for (const QString& key : keys)
    dialogs::warning(this, tr("Mesh already exists"),
                     tr("Can't add mesh %1 to component, this mesh has already been added to this component").arg(key),
                     QMessageBox::Ok);
}

void SceneWidget::startMeshRead(const ObjectSample& object, const std::shared_ptr<MeshRead>& read) {
  auto* worker = new MeshReadWorker(object);
  connect(worker, &MeshReadWorker::error, this, [read](const QString& message) {
    if (!read->ended) read->errors << message;
  });
  connect(worker, &MeshReadWorker::meshLoaded, this, [this, read] { endMeshRead(read); });
  // A read that broke off sends its error alone. The worker is deleted on
  // its own thread once the read has returned, after its last signal, so
  // this arrives behind everything the read sent and closes it either way.
  connect(worker, &QObject::destroyed, this, [this, read] { endMeshRead(read); });
  startMeshReadWorker(worker);
}

// The end of a read as the user sees it: the object in the tree, selected, with
// its page; one box naming every file that failed. The box comes last, as
// queued reads may change the World while it is open.
void SceneWidget::endMeshRead(const std::shared_ptr<MeshRead>& read) {
  if (read->ended) return;
  read->ended = true;
  --meshReadsRunning_;
  SelectionPair place;
  // Deleted meanwhile: its deletion has told everyone already.
  if (!findObject(read->object, place)) return;
  const bool failed = !read->errors.isEmpty();
  for (const QString& message : read->errors)
    KVR_LOG(error) << "Mesh reader was unable to read mesh file(s) : " << message.toStdString();
  const uint64_t uuid = read->object;
  if (failed && read->newObject) {
    WorldAccessor::change(*world, [uuid](World& w) {
      SelectionPair found;
      if (scene::placeOf(w, uuid, found)) scene::removeObject(w, found);
    });
    ui->sceneElementPropertiesWidget->clearPage();
    updateTree();
  } else {
    std::vector<fs::path> unread;
    const ObjectSample& object = objectAt(place);
    for (const fs::path& key : read->addedKeys)
      if (object.hasMesh(key) && !object.meshes.at(key)->loaded) unread.push_back(key);
    if (!unread.empty())
      WorldAccessor::change(*world, [uuid, &unread](World& w) {
        if (ObjectSample* o = scene::objectWithUuid(w, uuid))
          for (const fs::path& key : unread) o->removeMesh(key);
      });
    updateTree();
    selectInTree(place);
  }
  // A new object that failed leaves the set-up as it was.
  if (!(failed && read->newObject)) emit meshesRead(uuid);
  if (failed)
    dialogs::warning(this, tr("Mesh read error"), tr("Error while reading mesh file:\n") + read->errors.join("\n"),
                     QMessageBox::Ok);
}
