// The desktop program with a run under way, as a user starts one: the main
// window opens the project of its argument, the projection tab's run starts
// once the project's meshes are loaded, and the program goes on as Pelorix
// does (runMainWindow), its answer to SIGINT and SIGTERM included.
// Argument: <project file>.

#include "interface/app/WindowProgram_test.h"
#include "interface/shell/MainWindowTestSupport.h"
#include "interface/tabs/projection/ProjectionWidget.h"

#include <QTimer>

int main(int argc, char** argv) {
  if (argc != 2) return 64;
  return runWindowProgram(argc, argv, [argv](MainWindow& window) {
    // The run starts as a user's click would once the window has settled: the
    // project and its meshes loaded, and the preview the 3-D view asks for at
    // the open computed (a run asked for while it computes asks whether to stop
    // it, and nobody answers here). Settled for a few ticks in a row, so that a
    // preview that starts after its check is seen.
    QTimer start;
    int settledTicks = 0;
    QObject::connect(&start, &QTimer::timeout, [&start, &window, &settledTicks] {
      const World& world = MainWindowProbe::world(window);
      ProjectionWidget& tab = *MainWindowProbe::ui(window).projectionTab;
      const bool settled = world.projectLoaded && projection::firstUnloadedObject(world).empty() &&
                           tab.rendererWorker() == nullptr && !tab.previewCheckRunning();
      settledTicks = settled ? settledTicks + 1 : 0;
      if (settledTicks < 5) return;
      start.stop();
      tab.runSimulation();
    });
    start.start(20);
    return runMainWindow(window, QString::fromLocal8Bit(argv[1]));
  });
}
