// How long the desktop program's window stops answering when a one-part edit
// of a large scene is undone and redone. Needs an X server:
//   xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" build/bench/sceneundo_bench
//
// BM_UndoScene/<scene>/<edit>: the real main window opens a large scene of
// SceneBench.h (0: 1000 translucent spheres of 20,480 triangles, 2: 5000
// small opaque parts) and waits until the 3-D view has drawn all of it and
// rests. BM_UndoNames/<megabytes>/<edit> opens the example itself (0) or
// with its part's name and its sub-component's each 12 MB long (12: a value
// of megabytes where a name is expected). Then the scene is edited as the scene editor edits it, the edit
// recorded as its own undo state, and the edit undone and redone. The first
// part is
//   0  centred on the origin (the tree's "Center"): a move;
//   1  given another colour;
//   2  hidden (the tree's eye);
//   3  renamed (the tree's name column);
//   5  deleted (the tree's delete icon): every part after it moves up;
// or
//   4  a cube is added after the last part (the tree's "Add cube");
//   6  a cube is added to the first part as a sub-component.
// A timer on the window's thread fires at every turn of its event loop; the
// gaps between its turns are the window's unresponsive stretches.
//
// Counters, each for the edit, its undo and its redo:
//   <move>_ms       the longest gap from the move until kAfterMs after the
//                   view has every object built and no refresh waiting
//                   (frames drawn in parts, the preview that follows, and
//                   the redraw they bring included);
//   <move>_done_ms  when the view had every object built and no refresh
//                   waiting, from the move.
// The target is a longest gap below 500 ms for every move.

#include <QElapsedTimer>
#include <QTest>

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "EventLoopTurns.h"
#include "SceneAtRest.h"
#include "SceneBench.h"
#include "StallMeter.h"

namespace {

const int kAfterMs = bench::sized(3000, 300);  // 0.3 s when the benchmark runs once
constexpr int kTimeoutMs = 10 * 60 * 1000;

double ms(qint64 ns) { return static_cast<double>(ns) / 1e6; }

// The edits, each made as the scene editor makes it.
const char* const kEdits[] = {"centre", "colour", "hide", "rename", "add", "delete", "add sub-component"};

void editFirstPart(MainWindow& window, int edit) {
  SceneWidget& scene = *MainWindowProbe::ui(window).sceneWidget;
  switch (edit) {
    case 0:
      scene.centerComponent(0);
      break;
    case 1:
      MainWindowProbe::document(window).change(
          [](World& w) { w.sampleComponents[0].objectSample.color = {0.9f, 0.2f, 0.1f, 0.5f}; });
      break;
    case 2:
      scene.toggleVisibility(0, -1);
      break;
    case 3:
      scene.renameObject(0, -1, "Edited part");
      break;
    case 4:
      scene.addCubeComponent();
      break;
    case 6:
      scene.addCubeSubComponent(0);
      break;
    default:
      scene.deleteObjects({{0, -1}});
      break;
  }
}

struct Move {
  double longestMs = 0.0;
  double doneMs = -1.0;
};

// The longest gap from the move until kAfterMs after the view rests.
Move timed(const std::function<void()>& move, const Viewer3D_V2& viewer, const World& world) {
  StallMeter meter;
  QElapsedTimer clock;
  clock.start();
  move();
  Move m;
  if (turnUntil([&] { return viewAtRest(viewer, world); }, kTimeoutMs)) m.doneMs = ms(clock.nsecsElapsed());
  turnFor(kAfterMs);
  m.longestMs = ms(meter.longestNs());
  return m;
}

// Opens the project, makes the edit, undoes and redoes it, and counts.
void undoEdit(benchmark::State& state, const QString& project, int edit) {
  for (auto _ : state) {
    BenchWindow shown;
    MainWindow& window = shown.window;
    Viewer3D_V2& viewer = shown.viewer;
    ProjectDocument& document = shown.document;
    const World& world = shown.world;
    if (!showSceneAtRest(window, project, state, kTimeoutMs)) break;
    turnFor(kAfterMs);
    const std::size_t states = document.history().size();
    const Move edited = timed([&] { editFirstPart(window, edit); }, viewer, world);
    if (!turnUntil([&] { return document.history().size() > states && !document.stateTimer()->isActive(); }, kTimeoutMs)) {
      state.SkipWithError("the edit was never recorded");
      break;
    }
    const Move undone = timed([&] { window.undo(); }, viewer, world);
    const Move redone = timed([&] { window.redo(); }, viewer, world);
    for (const auto& [name, move] : {std::pair{"edit", edited}, std::pair{"undo", undone}, std::pair{"redo", redone}}) {
      state.counters[std::string(name) + "_ms"] = move.longestMs;
      state.counters[std::string(name) + "_done_ms"] = move.doneMs;
    }
  }
}

void BM_UndoScene(benchmark::State& state) {
  const SceneProject project(state);
  const int edit = static_cast<int>(state.range(1));
  state.SetLabel(std::string(project.scene.name) + ", " + kEdits[edit]);
  undoEdit(state, project.path, edit);
}

BENCHMARK(BM_UndoScene)->ArgsProduct({{0, 2}, {0, 1, 2, 3, 4, 5, 6}})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_UndoNames(benchmark::State& state) {
  const int megabytes = static_cast<int>(state.range(0));
  const int edit = static_cast<int>(state.range(1));
  state.SetLabel(std::to_string(megabytes) + " MB names, " + kEdits[edit]);
  const QTemporaryDir root;
  const dialogs::ScopedHandlers answers{answeringHandlers()};
  const QString name(megabytes << 20, 'n');
  const QString project = copyOfTheExample(root.path() + "/scene", "scene", [&name](QJsonObject& o) {
    if (name.isEmpty()) return;
    QJsonArray parts = o["sampleComponents"].toArray();
    QJsonObject part = parts[0].toObject();
    part["name"] = name;
    QJsonArray subs = part["sampleSubComponents"].toArray();
    for (int i = 0; i < subs.size(); ++i) {
      QJsonObject sub = subs[i].toObject();
      sub["name"] = name + "#" + QString::number(i + 1);
      subs[i] = sub;
    }
    part["sampleSubComponents"] = subs;
    parts[0] = part;
    o["sampleComponents"] = parts;
  });
  undoEdit(state, project, edit);
}

// The example's sphere is centred already: no move for edit 0.
BENCHMARK(BM_UndoNames)->ArgsProduct({{0, 12}, benchmark::CreateDenseRange(1, 6, 1)})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return runWindowBenchmarks(argc, argv, "sceneundo_bench"); }
