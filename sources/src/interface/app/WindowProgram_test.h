#pragma once
// The start of a test program that runs the main window as Pelorix does: the
// application's attributes, the locale, logging at info, the application
// object and its names, then the window on the build's resources, past the
// notes of a first start. `run` gets the window; its result is the program's
// status (the start-up failure's status without a window).

#include "common/core/ApplicationConstants.h"
#include "interface/app/Logging.h"
#include "interface/app/MainWindowStart.h"
#include "interface/app/MyQApplication.h"
#include "interface/app/ProgramStartup.h"
#include "interface/shell/MainWindow.h"
#include "interface/shell/ShellSettings.h"

#include <functional>
#include <memory>

inline int runWindowProgram(int argc, char** argv, const std::function<int(MainWindow&)>& run) {
  setApplicationAttributes();
  setGlobalLocale();
  initLogging(false, boost::log::trivial::info, ORGANIZATION_NAME, APPLICATION_NAME, APPLICATION_VERSION);
  setViewerSurfaceFormat();
  MyQApplication app(argc, argv);
  setProgramNames();
  // Not a first start: no notes of the version stand over the window.
  shellSettings().setValue("version", QString::fromStdString(APPLICATION_VERSION));
  const std::unique_ptr<MainWindow> window = createMainWindow(PELORIX_RESOURCES_DIR);
  if (!window) return kStartupFailedExitCode;
  return run(*window);
}
