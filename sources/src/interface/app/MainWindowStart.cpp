#include "interface/app/MainWindowStart.h"

#include "common/core/Log.h"
#include "common/core/SignalEnd.h"
#include "common/core/ThreadCount.h"
#include "common/core/UserMessage.h"
#include "interface/app/ProgramStartup.h"
#include "interface/app/StopSignals.h"
#include "interface/shell/MainWindow.h"
#include "interface/widgets/DialogSeam.h"

#include <QCoreApplication>
#include <QTimer>

#include <exception>

namespace {

void reportStartupFailure(const QString& problem) {
  KVR_LOG(fatal) << "The main window could not be built: " << problem.toStdString();
  dialogs::critical(nullptr, QObject::tr("Pelorix cannot start"),
                    QObject::tr("The simulation data could not be loaded:") + "\n" + problem);
}

}  // namespace

std::unique_ptr<MainWindow> createMainWindow(const QString& resourcesDirectory) {
  // Advice on memory names the field a user of this window changes, not the
  // console's option.
  setThreadCountSetting(QObject::tr("Settings > Advanced Settings > Number of threads").toStdString());
  try {
    return std::make_unique<MainWindow>(resourcesDirectory);
  } catch (const std::exception& e) {
    reportStartupFailure(QString::fromStdString(kvr::messageForUser(e.what())));
  } catch (...) {
    reportStartupFailure(QObject::tr("unknown error"));
  }
  return nullptr;
}

// The opening is queued before the window shows: the notes of a first start,
// which the window's show holds in a modal box, do not keep it waiting, and
// otherwise it runs once the event loop has started, over the shown window.
void showWindowAndOpenProject(MainWindow& window, const QString& projectFile) {
  if (!projectFile.isEmpty())
    QTimer::singleShot(0, &window, [&window, projectFile] { window.openProjectFile(projectFile); });
  window.show();
}

int runMainWindow(MainWindow& window, const QString& projectFile) {
  const StopSignals stopSignals(window, [&window](int signal) {
    // Nothing is asked any more, from the stop of the work on: a box a late
    // error would open while the program waits for its work answers at once.
    dialogs::endAsking();
    window.interruptRunningWork();
    // Every event loop running ends, a box's included.
    QCoreApplication::exit(kvr::signalExitCode(signal));
  });
  const int status = runGuardedProgram([&window, &projectFile] { showWindowAndOpenProject(window, projectFile); },
                                       [] { return QCoreApplication::exec(); });
  return finishAfterEventLoop(status, [&window] { return window.isWorkRunning(); });
}
