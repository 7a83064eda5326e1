#pragma once
// Reads the not yet loaded meshes of one sample object on a thread of its own,
// so the editors stay responsive while big STL files load.
//
// The worker keeps its own copy of the object's mesh map: the Mesh objects are
// shared, so the meshes it loads are those the object holds, while the object
// itself (an element of a World's component vector, which may grow, move or
// be edited meanwhile) is never touched from the worker's thread.

#include "ObjectSample.h"

#include <QObject>
#include <QString>

class QThread;

class MeshReadWorker : public QObject {
  Q_OBJECT

public:
  explicit MeshReadWorker(const ObjectSample& object, QObject* parent = nullptr);
  // The editors' call form; the map is copied here, the pointer is not kept.
  explicit MeshReadWorker(const ObjectSample* object, QObject* parent = nullptr);
  explicit MeshReadWorker(ObjectSample::MeshMap meshes, QObject* parent = nullptr);
  ~MeshReadWorker() override;

signals:
  // One per mesh that failed to read (the run goes on), or one last one when
  // the run broke off (then nothing follows).
  void error(QString message);
  // After a complete run, just before finished.
  void meshLoaded();
  void finished();

public slots:
  void start();

private:
  void readAll();

  ObjectSample::MeshMap meshes_;
};

// Moves the worker to a new QThread that starts it, quits after its last
// signal (a direct call, so the caller may wait() for the thread) and deletes
// both later. Connect the worker's signals before calling.
QThread* startMeshReadWorker(MeshReadWorker* worker);
