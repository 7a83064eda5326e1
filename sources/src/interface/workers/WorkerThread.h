#pragma once
// How a tab runs a long job off the GUI thread: a parentless worker object
// moved to a parentless QThread of its own, started by the thread's started
// signal, reporting through signals that reach the owner queued on its thread.
//
// Every worker class declares what ends its job and who deletes it:
//   static constexpr bool endsWithError;  // a failed job ends with error alone, no finished after it
//   static constexpr bool deletesItself;  // finished deletes the worker; else the owner's ending handlers do
// and has the slot start() and the signals finished(...) and error(QString).
//
//   auto* worker = new ImReadWorker(path);
//   workers::startOnThread(worker, [&](ImReadWorker* w) {
//     connect(w, &ImReadWorker::imLoaded, this, &Tab::onImageRead);
//     connect(w, &ImReadWorker::error, this, &Tab::onImageError);
//   });

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include "common/core/Errors.h"
#include "common/core/OutOfMemory.h"
#include "common/core/UserMessage.h"

namespace workers {

// Kept by a worker whose job runs through runReportingErrors: whether the
// message of its last error() is in the log already (logged where it was
// thrown), so that the owner's handler does not log it a second time.
class LoggedError {
public:
  bool errorLogged() const { return logged_.load(); }
  void setErrorLogged(bool logged) { logged_.store(logged); }

private:
  std::atomic<bool> logged_{false};
};

// Connects in this order: started to start, the owner's handlers (which the
// caller makes in `connectHandlers`, with the owner as receiving context, so
// that they run queued on the owner's thread), the ending signals to the
// thread's quit, the thread's finished to its own deletion, and for a worker
// that deletes itself its finished to its deletion. Then starts the thread with
// the priority of the calling thread and returns it.
//
// quit is connected directly: it runs on the worker's thread as the job ends,
// so the owner may wait for the thread without its event loop having to
// deliver the quit first.
//
// When the thread ends, the worker is moved back to the calling thread: a
// deletion that the owner asks for after the thread has ended is then carried
// out there, instead of waiting forever for an event loop that no longer runs.
template <class Worker, class ConnectHandlers>
QThread* startOnThread(Worker* worker, ConnectHandlers&& connectHandlers) {
  QThread* const home = QThread::currentThread();
  auto* thread = new QThread;
  worker->moveToThread(thread);
  QObject::connect(thread, &QThread::started, worker, &Worker::start);
  std::forward<ConnectHandlers>(connectHandlers)(worker);
  QObject::connect(worker, &Worker::finished, thread, &QThread::quit, Qt::DirectConnection);
  if constexpr (Worker::endsWithError)
    QObject::connect(worker, &Worker::error, thread, &QThread::quit, Qt::DirectConnection);
  QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  if constexpr (Worker::deletesItself) QObject::connect(worker, &Worker::finished, worker, &QObject::deleteLater);
  QObject::connect(
      thread, &QThread::finished, worker, [worker, home] { worker->moveToThread(home); }, Qt::DirectConnection);
  thread->start(QThread::InheritPriority);
  return thread;
}

// Runs `job` for a worker whose failure ends with its error signal: a
// standard exception becomes error(its message), any other `unknownError`;
// the worker (a LoggedError) notes first whether that message was logged.
// The caller translates that text in its own class, so that the catalogue
// holds it in the context tr() uses at run time (a template parameter gives
// the catalogue no class name). True when the job returned.
template <class Worker, class Job>
bool runReportingErrors(Worker* worker, const QString& unknownError, Job&& job) {
  try {
    std::forward<Job>(job)();
    return true;
  } catch (const std::exception& e) {
    // Memory refused beyond what was foreseen names the limit met and the
    // window's own thread setting, never "std::bad_alloc".
    const std::string memory = kvr::outOfMemoryMessage(e);
    worker->setErrorLogged(memory.empty() && kvr::wasLogged(e));
    emit worker->error(QString::fromStdString(memory.empty() ? kvr::messageForUser(e.what()) : memory));
  } catch (...) {
    worker->setErrorLogged(false);
    emit worker->error(unknownError);
  }
  return false;
}

// The handler of a worker's end deletes it; its owner forgets it at once.
template <class Worker>
void finish(Worker*& worker) {
  worker->deleteLater();
  worker = nullptr;
}

// A worker still running when its owner goes away is cancelled and deleted
// once its thread has ended; `afterEnd` runs then too. Its ending handlers
// went with the owner.
template <class Worker>
void releaseOnEnd(Worker* worker, const QPointer<QThread>& thread, std::function<void()> afterEnd = {}) {
  if (!worker) return;
  worker->cancel();
  auto end = [worker, afterEnd] {
    worker->deleteLater();
    if (afterEnd) afterEnd();
  };
  if (thread) QObject::connect(thread, &QThread::finished, worker, end, Qt::DirectConnection);
  // A thread that ended before the connection was made: nothing else will.
  if (!thread || thread->isFinished()) end();
}

}  // namespace workers
