// The order the worker pattern promises its owners: every handler's call is
// on its way before the thread ends.

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include "interface/testing/QtPrinters.h"
#include "interface/workers/ImReadWorker.h"
#include "interface/workers/WorkerTestSupport_test.h"
#include "interface/workers/WorkerThread.h"

namespace {

TEST(WorkerThread, HandlersRunBeforeTheThreadEndsAndTheWorkerDeletesItself) {
  kvr::test::TempDir folder;
  workers::test::Owner owner;
  auto* worker = new ImReadWorker(QString::fromStdString(folder.file("none")));
  QPointer<ImReadWorker> watched = worker;
  QThread* started = nullptr;
  QThread* thread = workers::startOnThread(worker, [&](ImReadWorker* w) {
    // Already on its thread, not yet started.
    started = w->thread();
    EXPECT_FALSE(started->isRunning());
    QObject::connect(w, &ImReadWorker::error, &owner.context, [&](const QString&) { owner.received << "error"; });
    QObject::connect(w, &ImReadWorker::finished, &owner.context, [&] { owner.received << "finished"; });
    QObject::connect(started, &QThread::finished, &owner.context, [&] { owner.received << "thread finished"; });
  });
  EXPECT_EQ(thread, started);
  EXPECT_EQ(thread->parent(), nullptr);
  QPointer<QThread> threadWatch = thread;
  ASSERT_TRUE(workers::test::endedAndDeleted(threadWatch, watched));
  EXPECT_EQ(owner.received, (QStringList{"error", "finished", "thread finished"}));
}

}  // namespace
