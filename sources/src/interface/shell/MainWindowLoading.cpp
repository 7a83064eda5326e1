// Reading a project file off the GUI thread behind the loading dialog.

#include "interface/shell/MainWindow.h"

#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "interface/shell/LoadingDialog.h"
#include "interface/widgets/DialogSeam.h"
#include "interface/workers/LoadWorldWorker.h"

#include <QCoreApplication>
#include <QThread>

bool MainWindow::loadProjectFile() {
  LoadingDialog dialog(tr("Loading project %1").arg(projectFile.fileName()), this);
  bool result = false;
  bool threadEnded = false;

  auto* worker = new LoadWorldWorker(projectFile, resourcesDirectory, QString::fromStdString(world.projectDirectory));
  auto* thread = new QThread;
  worker->moveToThread(thread);

  connect(thread, &QThread::started, worker, &LoadWorldWorker::start);
  // The only place where the window's World changes.
  connect(worker, &LoadWorldWorker::finished, this, [this, worker, thread, &result](const World& loaded) {
    KVR_LOG(info) << "Project opened: " << kvr::excerpt(projectFile.absoluteFilePath().toStdString());
    document.assignWorld(loaded);
    openedSpectrum_ = worker->spectrum();
    result = true;
    thread->quit();
  });
  connect(worker, &LoadWorldWorker::error, this,
          [this, thread](const QString& message) { showLoadingError(message, thread); });
  connect(worker, &LoadWorldWorker::progress, &dialog,
          [&dialog](float, float, const QString& step) { dialog.setStep(step); });
  // Direct: the worker's thread is busy reading; the flag is atomic.
  connect(&dialog, &LoadingDialog::cancel, worker, &LoadWorldWorker::cancel, Qt::DirectConnection);
  connect(worker, &LoadWorldWorker::canceled, thread, &QThread::quit, Qt::DirectConnection);
  connect(thread, &QThread::finished, this, [&threadEnded] { threadEnded = true; });
  connect(thread, &QThread::finished, &dialog, &LoadingDialog::finishLoading);

  thread->start(QThread::InheritPriority);
  dialogs::exec(dialog);
  // A program that stops asking (a stop signal) ends without the rest of the
  // read, also when the dialog was never shown: the file is only read.
  if (dialogs::askingEnded()) worker->cancel();
  // The dialog closes when the thread ends; a dialog handler that returned
  // sooner must not let the results of the load outlive this call.
  while (!threadEnded) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

  // The thread's loop is over: the worker handles no more events and may go from here.
  thread->wait();
  delete worker;
  delete thread;
  return result;
}

void MainWindow::showLoadingError(const QString& message, QThread* loadingThread) {
  KVR_LOG(error) << "Project loading error: " << message.toStdString();
  dialogs::warning(this, tr("Loading error"), message);
  loadingThread->quit();
}
