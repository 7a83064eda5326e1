#include "MeshReadWorker.h"

#include "common/mesh/MeshManager.h"

#include <QThread>

#include <exception>
#include <utility>

MeshReadWorker::MeshReadWorker(const ObjectSample& object, QObject* parent)
    : MeshReadWorker(object.meshes, parent) {}

MeshReadWorker::MeshReadWorker(const ObjectSample* object, QObject* parent)
    : MeshReadWorker(object->meshes, parent) {}

MeshReadWorker::MeshReadWorker(ObjectSample::MeshMap meshes, QObject* parent)
    : QObject(parent), meshes_(std::move(meshes)) {}

MeshReadWorker::~MeshReadWorker() = default;

void MeshReadWorker::start() {
  // Exceptions must not leave a slot run by the thread's event loop.
  try {
    readAll();
  } catch (const std::exception& e) {
    emit error(QString::fromStdString(e.what()));
    return;
  } catch (...) {
    emit error(tr("Unknown error encountered while reading the mesh files"));
    return;
  }
  emit meshLoaded();
  emit finished();
}

void MeshReadWorker::readAll() {
  const MeshManager& registry = MeshManager::getInstance();
  for (const auto& [key, mesh] : meshes_) {
    if (mesh->loaded) continue;
    // The same resolution as the project loader, so a mesh shows the same
    // file whichever of the two read it. Another worker may be reading this
    // very mesh (one file given to two objects in quick succession): this
    // one then waits and reads nothing when that read succeeded.
    const std::string message = mesh->readUnlessLoaded(registry.resolveMeshPath(key));
    if (!message.empty()) emit error(QString::fromStdString(message));
  }
}

QThread* startMeshReadWorker(MeshReadWorker* worker) {
  auto* thread = new QThread;
  worker->moveToThread(thread);
  QObject::connect(thread, &QThread::started, worker, &MeshReadWorker::start);
  // The quit is called directly on the worker's thread (QThread::quit is
  // thread-safe). Queued, it would wait in the event queue of the thread that
  // owns the QThread object, and an owner blocking in wait() would then never
  // see its worker's thread end.
  QObject::connect(worker, &MeshReadWorker::finished, thread, &QThread::quit, Qt::DirectConnection);
  QObject::connect(worker, &MeshReadWorker::finished, worker, &QObject::deleteLater);
  // An error may also be the last signal of a run that broke off; quitting is
  // only acted on once the run has returned, so a per-mesh error ends nothing.
  QObject::connect(worker, &MeshReadWorker::error, thread, &QThread::quit, Qt::DirectConnection);
  QObject::connect(worker, &MeshReadWorker::error, worker, &QObject::deleteLater);
  QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start(QThread::InheritPriority);
  return thread;
}
