// The desktop program with a run under way, as a user starts one: the main
// window opens the project of its argument, the projection tab's run starts
// once the project's meshes are loaded, and the program goes on as Pelorix
// does (runMainWindow), its answer to SIGINT and SIGTERM included.
// Argument: <project file>.

#include "common/core/ApplicationConstants.h"
#include "interface/app/Logging.h"
#include "interface/app/MainWindowStart.h"
#include "interface/app/MyQApplication.h"
#include "interface/app/ProgramStartup.h"
#include "interface/shell/MainWindowTestSupport.h"
#include "interface/shell/ShellSettings.h"
#include "interface/tabs/projection/ProjectionWidget.h"

#include <QTimer>

#include <memory>

int main(int argc, char** argv) {
  if (argc != 2) return 64;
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
  QTimer start;
  QObject::connect(&start, &QTimer::timeout, [&start, &window] {
    const World& world = MainWindowProbe::world(*window);
    if (!world.projectLoaded || !projection::firstUnloadedObject(world).empty()) return;
    start.stop();
    MainWindowProbe::ui(*window).projectionTab->runSimulation();
  });
  start.start(20);
  return runMainWindow(*window, QString::fromLocal8Bit(argv[1]));
}
