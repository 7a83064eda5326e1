// Pelorix: the desktop program. Start-up in this order: Qt's attributes and
// the locale, the command line, logging, the application object and its
// style, plug-in paths and names, the resources folder, icon and style sheet,
// the update offer, then the main window with the project of the command
// line, the event loop, and the wait for work that was still running (SIGINT
// and SIGTERM stop it as interrupted and end the program).

#include "common/core/ApplicationConstants.h"
#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "interface/app/Logging.h"
#include "interface/app/MainWindowStart.h"
#include "interface/app/MyQApplication.h"
#include "interface/app/ProgramStartup.h"
#include "interface/app/ResourcesFolder.h"
#include "interface/app/StartupOptions.h"
#include "interface/shell/KelvaraQStyle.h"
#include "interface/shell/MainWindow.h"

#include <boost/program_options/errors.hpp>

#include <exception>
#include <iostream>

namespace {

// Before the application object no window can report: standard error does.
bool readCommandLineAndStartLogging(int argc, char** argv, StartupOptions& options) {
  try {
    options = parseStartupOptions(argc, argv);
  } catch (const boost::program_options::error& e) {
    std::cerr << "Pelorix: " << e.what() << "\n\n" << startupOptionsDescription() << std::endl;
    return false;
  }
  try {
    initLogging(options.console, options.level, ORGANIZATION_NAME, APPLICATION_NAME, APPLICATION_VERSION);
  } catch (const std::exception& e) {
    std::cerr << "Pelorix: logging could not start: " << e.what() << std::endl;
    return false;
  }
  if (!options.projectFilePath.empty())
    KVR_LOG(info) << "Launching Pelorix with a specified projectFilePath : " << kvr::excerpt(options.projectFilePath);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  setApplicationAttributes();
  const std::string localeFallback = setGlobalLocale();
  StartupOptions options;
  if (!readCommandLineAndStartLogging(argc, argv, options)) return kStartupFailedExitCode;
  if (!localeFallback.empty()) KVR_LOG(warning) << localeFallback;

  setViewerSurfaceFormat();
  MyQApplication app(argc, argv);
  app.setStyle(new KelvaraQStyle);
  prependApplicationFolderToLibraryPaths();
  setProgramNames();

  const QString resources = findResourcesFolder(QCoreApplication::applicationDirPath());
  if (resources.isEmpty()) {
    showResourcesNotFound();
    return kResourcesNotFoundExitCode;
  }
  applyProgramLook(app);
  if (offerProductUpdate() == UpdateOffer::UpgradeLaunched) return 0;

  const std::unique_ptr<MainWindow> window = createMainWindow(resources);
  if (!window) return kStartupFailedExitCode;
  return runMainWindow(*window, QString::fromUtf8(options.projectFilePath.c_str()));
}
