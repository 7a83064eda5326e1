#include "MeshReadWorker.h"

#include "SampleFixture_test.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Signals of one run in arrival order: "error:<text>", "meshLoaded", "finished".
using Trace = std::vector<std::string>;

void record(MeshReadWorker* worker, QObject* context, Trace& trace) {
  QObject::connect(worker, &MeshReadWorker::error, context,
                   [&trace](const QString& message) { trace.push_back("error:" + message.toStdString()); });
  QObject::connect(worker, &MeshReadWorker::meshLoaded, context, [&trace] { trace.push_back("meshLoaded"); });
  QObject::connect(worker, &MeshReadWorker::finished, context, [&trace] { trace.push_back("finished"); });
}

// Runs the worker on its own thread, as the editors do, until its finished
// signal has arrived here, then waits for the thread to end. A run that only
// ends on the safety timer, or a thread still running after it, is a failure.
Trace runOnThread(MeshReadWorker* worker) {
  QObject context;
  Trace trace;
  record(worker, &context, trace);
  QEventLoop loop;
  // Connected after the recording, so it runs after the last entry is made.
  QObject::connect(worker, &MeshReadWorker::finished, &loop, &QEventLoop::quit);
  bool timedOut = false;
  QTimer::singleShot(10000, &loop, [&] {
    timedOut = true;
    loop.quit();
  });
  const QPointer<QThread> thread = startMeshReadWorker(worker);
  loop.exec();
  EXPECT_FALSE(timedOut) << "the worker's finished signal never arrived";
  if (thread) {
    EXPECT_TRUE(thread->wait(10000)) << "the worker's thread did not end";
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return trace;
}

class MeshReading : public sample::test::MeshFolders {};

TEST_F(MeshReading, GoodBadAndMissingFilesGiveOneErrorEachThenLoadedThenFinished) {
  writeStl(data() / "good.stl", sample::test::squareFacets());
  kvr::test::writeFile((data() / "bad.stl").string(), "solid nothing useful\n garbage");
  ObjectSample object;
  for (const char* key : {"bad.stl", "good.stl", "missing.stl"}) object.addMesh(key, registry().addMesh(key));
  const Trace trace = runOnThread(new MeshReadWorker(object));
  // Each names the file and what is wrong with it.
  const Trace expected{"error:Failed to read data from mesh file : " + (data() / "bad.stl").string() +
                           " (it is not an STL mesh: it is 29 bytes long, shorter than the 84-byte header of a binary "
                           "STL file; it was read as a binary STL file, since an ASCII one begins with a line \"solid "
                           "...\" followed by a line \"facet ...\")",
                       "error:Can't open mesh file " + (data() / "missing.stl").string() + ": there is no such file",
                       "meshLoaded", "finished"};
  EXPECT_EQ(trace, expected);
  EXPECT_TRUE(object.meshes.at("good.stl")->loaded);
  EXPECT_EQ(object.meshes.at("good.stl")->triangles.size(), 2u);
  EXPECT_FALSE(object.meshes.at("bad.stl")->loaded);
}

TEST_F(MeshReading, LoadedMeshesAreNotReadAgain) {
  ObjectSample object;
  object.addMesh("square.stl", loadedMesh("square.stl", sample::test::squareFacets()));
  // The file changes on disk; a loaded mesh keeps what it read.
  writeStl(data() / "square.stl", sample::test::oneFacet());
  const Trace trace = runOnThread(new MeshReadWorker(&object));
  EXPECT_EQ(trace, (Trace{"meshLoaded", "finished"}));
  EXPECT_EQ(object.meshes.at("square.stl")->triangles.size(), 2u);
}

TEST_F(MeshReading, ProjectFileWinsOverBuiltInAndOtherKeysAreReadAsWritten) {
  writeStl(data() / "shape.stl", sample::test::squareFacets());
  writeStl(builtIn() / "shape.stl", sample::test::oneFacet());
  const boost::filesystem::path absolute = other() / "elsewhere" / "part.stl";
  writeStl(absolute, sample::test::oneFacet());
  ObjectSample object;
  for (const boost::filesystem::path& key : {boost::filesystem::path("shape.stl"), absolute})
    object.addMesh(key, registry().addMesh(key));
  MeshReadWorker worker(object);
  QObject context;
  Trace trace;
  record(&worker, &context, trace);
  worker.start();  // on this thread: signals arrive directly, in order
  EXPECT_EQ(trace, (Trace{"meshLoaded", "finished"}));
  EXPECT_EQ(object.meshes.at("shape.stl")->triangles.size(), 2u);
  EXPECT_TRUE(object.meshes.at(absolute)->loaded);
}

// One file given to two objects in quick succession: both workers meet the
// one unloaded mesh; it is read once and both runs succeed.
TEST_F(MeshReading, TwoWorkersOnOneUnloadedMeshBothSucceed) {
  writeStl(data() / "shared.stl", sample::test::squareFacets());
  const std::shared_ptr<Mesh> mesh = registry().addMesh("shared.stl");
  ObjectSample first;
  ObjectSample second;
  first.addMesh("shared.stl", mesh);
  second.addMesh("shared.stl", mesh);
  QObject context;
  Trace traces[2];
  int finished = 0;
  QEventLoop loop;
  MeshReadWorker* workers[2] = {new MeshReadWorker(first), new MeshReadWorker(second)};
  for (int i = 0; i < 2; ++i) {
    record(workers[i], &context, traces[i]);
    QObject::connect(workers[i], &MeshReadWorker::finished, &loop, [&] {
      if (++finished == 2) loop.quit();
    });
  }
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  const QPointer<QThread> threads[2] = {startMeshReadWorker(workers[0]), startMeshReadWorker(workers[1])};
  loop.exec();
  for (const QPointer<QThread>& thread : threads) {
    if (thread) {
      EXPECT_TRUE(thread->wait(10000));
    }
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (const Trace& trace : traces) EXPECT_EQ(trace, (Trace{"meshLoaded", "finished"}));
  EXPECT_TRUE(mesh->loaded);
  EXPECT_EQ(mesh->triangles.size(), 2u);
}

TEST_F(MeshReading, WorkerNeedsNothingOfTheObjectOnceMade) {
  writeStl(data() / "good.stl", sample::test::squareFacets());
  const std::shared_ptr<Mesh> mesh = registry().addMesh("good.stl");
  auto* worker = [&] {
    // The object goes away (as a component vector may reallocate) before the run.
    ObjectSample object;
    object.addMesh("good.stl", mesh);
    return new MeshReadWorker(object);
  }();
  const Trace trace = runOnThread(worker);
  EXPECT_EQ(trace, (Trace{"meshLoaded", "finished"}));
  EXPECT_TRUE(mesh->loaded);
}

}  // namespace
