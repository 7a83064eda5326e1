// The order the worker pattern promises its owners: every handler's call is
// on its way before the thread ends. A failed job's error says whether its
// message is in the log already, so that the owner says it once.

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "common/core/Errors.h"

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

// What runReportingErrors needs of a worker, without a thread.
struct Reporter : workers::LoggedError {
  QStringList said;
  void error(const QString& message) { said << message; }
};

TEST(WorkerThread, AFailedJobSaysWhetherItsMessageWasLogged) {
  struct Case {
    const char* name;
    std::function<void()> job;
    QString said;
    bool logged;
  };
  const Case cases[] = {
      {"logged where thrown", [] { KVR_THROW(std::runtime_error, "disk full"); }, "disk full", true},
      {"thrown silently", [] { KVR_THROW_SILENT(std::runtime_error, "disk full"); }, "disk full", false},
      {"a plain exception", [] { throw std::runtime_error("disk full"); }, "disk full", false},
      {"no exception at all", [] { throw 7; }, "unknown", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reporter worker;
    worker.setErrorLogged(!c.logged);  // what an earlier failure left
    EXPECT_FALSE(workers::runReportingErrors(&worker, "unknown", c.job));
    EXPECT_EQ(worker.said, QStringList{c.said});
    EXPECT_EQ(worker.errorLogged(), c.logged);
  }
  Reporter worker;
  EXPECT_TRUE(workers::runReportingErrors(&worker, "unknown", [] {}));
  EXPECT_TRUE(worker.said.isEmpty());
}

}  // namespace
