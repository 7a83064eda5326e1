#pragma once
// What the benchmarks of one window over a large scene read of it: the
// window's members, as its tests read them, and whether its 3-D view rests
// with the whole scene drawn.

#include <QTest>

#include <benchmark/benchmark.h>

#include <functional>

#include "EventLoopTurns.h"
#include "interface/document/SceneDifference.h"
#include "interface/shell/MainWindow.h"

struct MainWindowProbe {
  static Ui::MainWindow& ui(MainWindow& window) { return window.ui; }
  static ProjectDocument& document(MainWindow& window) { return window.document; }
};

// The real window on the build's resources, and what the benchmarks read of it.
struct BenchWindow {
  MainWindow window{QStringLiteral(PELORIX_RESOURCES_DIR)};
  Viewer3D_V2& viewer = *MainWindowProbe::ui(window).viewer3dWidget;
  ProjectDocument& document = MainWindowProbe::document(window);
  const World& world = document.world();
};

// Every mesh the World draws has its actor and no redraw waits. (A part
// added waits for its file: the state before the file came may be one of
// its own.)
inline bool viewAtRest(const Viewer3D_V2& viewer, const World& world) {
  std::size_t drawn = 0;
  for (const document::SampleObject& object : document::sampleObjectsOf(world))
    for (const auto& entry : object.sample->meshes) drawn += Viewer3D_V2::drawsMesh(entry.second) ? 1 : 0;
  return viewer.objects().size() == drawn && viewer.objectsToBuild() == 0 && !viewer.refreshPending();
}

// The window shown at 1280 x 960, the project opened and its scene drawn
// whole, at rest, and `rest` true too. False, the benchmark told why, when
// that never comes within timeoutMs.
inline bool showSceneAtRest(MainWindow& window, const QString& project, benchmark::State& state, int timeoutMs,
                            const std::function<bool()>& rest = [] { return true; }) {
  const Viewer3D_V2& viewer = *MainWindowProbe::ui(window).viewer3dWidget;
  const World& world = MainWindowProbe::document(window).world();
  window.resize(1280, 960);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window, 10000)) {
    state.SkipWithError("the window was never shown");
    return false;
  }
  window.openProjectFile(project);
  if (turnUntil([&] { return world.projectLoaded && viewAtRest(viewer, world) && rest(); }, timeoutMs)) return true;
  state.SkipWithError("the scene was never shown whole");
  return false;
}
