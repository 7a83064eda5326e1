#include "interface/app/MainWindowStart.h"

#include "common/core/Log.h"
#include "interface/shell/MainWindow.h"
#include "interface/widgets/DialogSeam.h"

#include <exception>
#include "common/core/UserMessage.h"

namespace {

void reportStartupFailure(const QString& problem) {
  KVR_LOG(fatal) << "The main window could not be built: " << problem.toStdString();
  dialogs::critical(nullptr, QObject::tr("Pelorix cannot start"),
                    QObject::tr("The simulation data could not be loaded:") + "\n" + problem);
}

}  // namespace

std::unique_ptr<MainWindow> createMainWindow(const QString& resourcesDirectory) {
  try {
    return std::make_unique<MainWindow>(resourcesDirectory);
  } catch (const std::exception& e) {
    reportStartupFailure(QString::fromStdString(kvr::messageForUser(e.what())));
  } catch (...) {
    reportStartupFailure(QObject::tr("unknown error"));
  }
  return nullptr;
}
