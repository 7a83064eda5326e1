/*
 * Carries out the steps of the program's start and its end. The early steps set process-wide state
 * of Qt and the standard library, so their order against the application object matters. The
 * update offer asks the check, then the user, then launches the upgrade, and lets the start go on
 * unless that launch succeeds. Exceptions of the window's start and of the event loop meet in one
 * guard, which turns them into log records and an exit code. The last step returns the status or,
 * when work outlasts its time, ends the process itself.
 */
#include "interface/app/ProgramStartup.h"

#include "interface/viewers/scene3d/SurfaceFormat.h"

#include "common/core/AbruptEnd.h"
#include "common/core/ApplicationConstants.h"
#include "common/core/Log.h"
#include "common/core/UserLocale.h"
#include "common/core/UserMessage.h"
#include "interface/app/CrashDump.h"
#include "interface/app/UpdateCheck.h"
#include "interface/app/UpdateDialog.h"
#include "interface/widgets/DialogSeam.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QSurfaceFormat>
#include <QTextCodec>
#include <QTextStream>

#include <boost/log/core/core.hpp>

#include <cstdlib>
#include <exception>
#include <iostream>

void setApplicationAttributes() {
  QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
  QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
  QCoreApplication::setAttribute(Qt::AA_DisableWindowContextHelpButton);
}

std::string setGlobalLocale() {
  std::string fallback = kvr::fallBackFromMissingLocales();
  kvr::applyUserLocale();
  return fallback;
}

void setViewerSurfaceFormat() { useViewer3DSurfaceFormat(); }

// Needs the application object, since Qt cannot tell the application folder without one.
void prependApplicationFolderToLibraryPaths() {
  const QString folder = QCoreApplication::applicationDirPath();
  QStringList paths = QCoreApplication::libraryPaths();
  // Removing the folder before prepending it leaves it in the list once, even when Qt had already
  // put it there.
  paths.removeAll(folder);
  paths.prepend(folder);
  QCoreApplication::setLibraryPaths(paths);
  // Where Qt looks for its plug-ins: for whoever finds one missing.
  KVR_LOG(debug) << "QT plugins path :";
  for (const QString& path : QCoreApplication::libraryPaths()) KVR_LOG(debug) << kvr::excerpt(path.toStdString());
}

void setProgramNames() {
  QCoreApplication::setOrganizationName(QString::fromStdString(ORGANIZATION_NAME));
  QCoreApplication::setApplicationName(QString::fromStdString(APPLICATION_NAME));
  QCoreApplication::setApplicationVersion(QString::fromStdString(APPLICATION_VERSION));
  QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

void showResourcesNotFound() {
  dialogs::MessageBoxRequest box;
  box.text = QObject::tr("Simulation resources not found.") + "\n" + QObject::tr("Please contact Kelvara!");
  box.buttons = QMessageBox::Ok;
  dialogs::messageBox(box);
}

void applyProgramLook(QApplication& app) {
  app.setWindowIcon(QIcon(":/icons/app_icon.png"));
  QFile styleSheet(":/dark.qss");
  if (styleSheet.open(QFile::ReadOnly | QFile::Text)) app.setStyleSheet(QTextStream(&styleSheet).readAll());
}

UpdateOffer offerProductUpdate() {
  if (!isUpdateCheckOnStartupEnabled()) return UpdateOffer::GoOn;
  uint64_t remoteMajor = 0, remoteMinor = 0, remotePatch = 0;
  // A failed check takes the same way out as an up-to-date program, so neither delays the start
  // with a box.
  if (checkForProductUpdates(remoteMajor, remoteMinor, remotePatch) != kNewerVersionAvailable)
    return UpdateOffer::GoOn;
  // The dialog has no parent because the main window is created only after the offer.
  UpdateDialog dialog(remoteMajor, remoteMinor, remotePatch, nullptr);
  if (dialogs::exec(dialog) != QDialog::Accepted) return UpdateOffer::GoOn;
  if (launchProductUpgrade()) return UpdateOffer::UpgradeLaunched;
  dialogs::warning(nullptr, QObject::tr("Product upgrade failed"),
                   QObject::tr("Failed to launch product upgrade process, please check logs"));
  return UpdateOffer::GoOn;
}

int runGuardedEventLoop(const std::function<int()>& eventLoop) {
  try {
    return eventLoop();
  } catch (const std::exception& e) {
    KVR_LOG(fatal) << "Unhandle exception, closing application : ";
    KVR_LOG(fatal) << kvr::messageForUser(e.what());
  } catch (...) {
    KVR_LOG(fatal) << "Unhandle exception, closing application";
  }
  return kEventLoopExceptionExitCode;
}

int runGuardedProgram(const std::function<void()>& start, const std::function<int()>& eventLoop) {
  // Capturing by reference is enough: the guard calls the lambda before this function returns,
  // while both arguments still exist.
  return runGuardedEventLoop([&start, &eventLoop] {
    start();
    return eventLoop();
  });
}

// Work is asked about before any waiting, so an idle program returns at once. A timeoutMs of 0
// skips the loop and goes straight to the abrupt end if work still runs.
int finishAfterEventLoop(int status, const std::function<bool()>& workRunning, int timeoutMs) {
  if (!workRunning()) return status;
  KVR_LOG(info) << "Waiting up to " << timeoutMs << " ms for the running work to stop";
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < timeoutMs) {
    // The main event loop has ended, so events queued by the workers are delivered only here. The
    // 50 ms limit brings control back to the checks of the work and of the time.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!workRunning()) {
      KVR_LOG(info) << "The running work stopped after " << waited.elapsed() << " ms";
      return status;
    }
  }
  // The images being written and the folder's lock would stay half-made.
  const int removed = kvr::removeFilesOnAbruptEnd();
  KVR_LOG(warning) << "Work still running " << timeoutMs << " ms after the window closed: ending the program now"
                   << (removed > 0 ? "; " + std::to_string(removed) + " unfinished file(s) removed" : std::string());
  // _Exit flushes no stream and runs no destructor, so whatever the log and the console still
  // buffer has to be written out before it.
  boost::log::core::get()->flush();
  std::cout.flush();
  std::cerr.flush();
  // Not a crash: the exit-time clean-up that would remove the dump does not run.
  crashDumpCleanup();
  std::_Exit(status);
}
