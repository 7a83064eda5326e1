// How long the desktop program's window stops answering while it opens a
// large scene and shows it in the 3-D view, and while the user then asks
// for the scene in full detail or zooms it (BM_SceneMoves, below). Needs an
// X server:
//   xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" build/bench/sceneopen_bench
//
// The real main window, on the build's resources folder, opens a copy of the
// water-sphere example whose sample is replaced by one of these scenes
// (BM_OpenScene/<scene>):
//   0  1000 spheres of 20,480 triangles (the example's sphere), translucent
//      as the example draws it;
//   1  the same spheres opaque;
//   2  5000 small opaque parts (the example's cylinder, 512 triangles);
//   3  one sphere of two million triangles, translucent;
//   4  5000 small translucent parts, boxes of 12 triangles (the built-in
//      cube): a scene too small for simplified meshes, whose translucent
//      layers would be peeled one by one.
// The open is the start page's: the project is opened as a click on it
// opens it, behind the loading dialog, and the window goes to the 3-D view.
// A timer on the window's thread ticks every 10 ms, inside the dialogs' own
// loops too; the gaps between its ticks are the window's unresponsive
// stretches.
//
// Counters:
//   longest_ms  the longest gap from the open to the first frame of the whole
//               scene (every object drawn, at the level of detail the view
//               chose at rest: a large mesh by its simplified stand-in, not
//               by the box that stands in until that is made);
//   shown_ms    when that frame ended, from the open;
//   opened_ms   when the open returned (the project's tabs filled);
//   dialog_ms   when the loading dialog was last seen, from the open: from
//               then on only the view says what is under way;
//   stalls_over_500ms  the gaps longer than half a second;
//   after_ms    the longest gap in the 3 s after that frame (the preview's
//               radiograph arriving, the view going to full detail);
//   coarse      1 when that frame drew simplified stand-ins.
// The target is a longest gap below 500 ms in every scene. With --list, every
// gap over 150 ms and every frame of the view is listed as it comes (times from
// the open); with --shots=FOLDER the window is saved there as each scene is
// first shown whole (sceneopen_<scene>.png).

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

#include "EventLoopTurns.h"
#include "FrameEnds.h"
#include "SceneBench.h"
#include "common/testsupport/TestIsolation.h"
#include "interface/shell/LoadingDialog.h"
#include "interface/shell/MainWindow.h"
#include "interface/viewers/scene3d/SurfaceFormat.h"
#include "interface/widgets/DialogSeam.h"

// The window's members, read as its tests read them.
struct MainWindowProbe {
  static Ui::MainWindow& ui(MainWindow& window) { return window.ui; }
};

namespace {

constexpr int kTickMs = 10;
constexpr qint64 kStallNs = 500'000'000;
const int kAfterMs = bench::sized(3000, 300);  // 0.3 s when the benchmark runs once
constexpr int kTimeoutMs = 15 * 60 * 1000;
// A frame in full detail that a move stopped never ends: the benchmark goes on after this.
constexpr int kFullDetailTimeoutMs = 60 * 1000;
constexpr qint64 kListedGapNs = 150'000'000;
// --list: every gap over kListedGapNs and every frame of the view, as they come.
bool listed = false;
// --shots=FOLDER: the window as the scene is first shown whole, per scene.
QString shots;

double ms(qint64 ns) { return static_cast<double>(ns) / 1e6; }

// The gaps between the ticks of a timer on the window's thread.
class Ticks {
public:
  Ticks() {
    clock_.start();
    timer_.setInterval(kTickMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    timer_.start();
  }
  void tick() {
    const qint64 now = clock_.nsecsElapsed();
    const qint64 gap = now - last_;
    longest_ = std::max(longest_, gap);
    if (gap > kStallNs) ++stalls_;
    if (listed && gap > kListedGapNs) std::printf("  gap of %.0f ms ending at %.0f ms\n", ms(gap), ms(now - start_));
    last_ = now;
    if (qobject_cast<LoadingDialog*>(QApplication::activeModalWidget())) dialogSeen_ = now;
  }
  // Measures from now on.
  void restart() {
    last_ = start_ = clock_.nsecsElapsed();
    longest_ = 0;
    stalls_ = 0;
  }
  qint64 now() const { return clock_.nsecsElapsed(); }
  qint64 longest() {
    tick();
    return longest_;
  }
  int stalls() const { return stalls_; }
  qint64 dialogSeen() const { return dialogSeen_; }

private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 start_ = 0;
  qint64 last_ = 0;
  qint64 longest_ = 0;
  int stalls_ = 0;
  qint64 dialogSeen_ = 0;
};

// Whether the view draws the whole scene at the level of detail it chose: every
// object there (its actors built), none of them drawn by the box that stands
// in for a stand-in still being made.
bool wholeSceneDrawn(const Viewer3D_V2& viewer, std::size_t objects) {
  if (!viewer.isVisible() || viewer.objects().size() != objects || viewer.objectsToBuild() > 0) return false;
  for (const auto& object : viewer.objects())
    if (object->coarseShown && !object->coarseData) return false;
  return true;
}

// The real window, shown at its benchmark size, whose view counts the frames
// until the scene stands whole.
struct ShownWindow {
  MainWindow window{QStringLiteral(PELORIX_RESOURCES_DIR)};
  Viewer3D_V2& viewer = *MainWindowProbe::ui(window).viewer3dWidget;
  bool shown() {
    window.resize(1280, 960);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 10000)) return false;
    turnFor(500);
    return true;
  }
};

// When an open happened, on the ticks' clock: its start, the return of the
// open, the end of the first frame of the whole scene (negative if none
// came before the time-out) and whether that frame was simplified.
struct Opening {
  qint64 start = 0;
  qint64 opened = 0;
  qint64 shownAt = -1;
  bool coarse = false;
};

// Opens the project and turns the event loop until its scene is first drawn whole.
Opening openUntilShown(ShownWindow& shown, Ticks& ticks, const QString& project, const Scene& scene) {
  Viewer3D_V2& viewer = shown.viewer;
  Opening o;
  const auto expected = static_cast<std::size_t>(objectCount(scene));
  const FrameEnds frames(viewer.renderWindow(), [&] {
    if (listed)
      std::printf("  frame ended at %.0f ms (%s, %zu objects)\n", ms(ticks.now() - o.start),
                  viewer.drawsCoarse() ? "simplified" : "in full", viewer.objects().size());
    if (o.shownAt >= 0 || !wholeSceneDrawn(viewer, expected)) return;
    o.shownAt = ticks.now();
    o.coarse = viewer.drawsCoarse();
  });
  turnFor(100);
  ticks.restart();
  o.start = ticks.now();
  shown.window.openProjectFile(project);
  o.opened = ticks.now();
  turnUntil([&] { return o.shownAt >= 0; }, kTimeoutMs);
  return o;
}

// Shows the window and opens the project in it; false (the benchmark told why) when either fails.
bool openInShownWindow(benchmark::State& state, ShownWindow& shown, Ticks& ticks, const SceneProject& project,
                       Opening& o) {
  if (!shown.shown()) {
    state.SkipWithError("the window was never shown");
    return false;
  }
  o = openUntilShown(shown, ticks, project.path, project.scene);
  if (o.shownAt >= 0) return true;
  state.SkipWithError("the scene was never shown whole");
  return false;
}

void BM_OpenScene(benchmark::State& state) {
  const SceneProject project(state);
  for (auto _ : state) {
    ShownWindow shown;
    Ticks ticks;
    Opening o;
    if (!openInShownWindow(state, shown, ticks, project, o)) break;
    const qint64 longest = ticks.longest();
    if (!shots.isEmpty()) shown.window.grab().save(QString("%1/sceneopen_%2.png").arg(shots).arg(state.range(0)));
    const int stalls = ticks.stalls();
    ticks.restart();
    turnFor(kAfterMs);
    state.counters["longest_ms"] = ms(longest);
    state.counters["shown_ms"] = ms(o.shownAt - o.start);
    state.counters["opened_ms"] = ms(o.opened - o.start);
    state.counters["dialog_ms"] = ticks.dialogSeen() > o.start ? ms(ticks.dialogSeen() - o.start) : 0.0;
    state.counters["stalls_over_500ms"] = stalls;
    state.counters["after_ms"] = ms(ticks.longest());
    state.counters["coarse"] = o.coarse ? 1.0 : 0.0;
  }
}

// The events of a user's hand over the middle of the view, posted as the
// window system delivers them: a double-click, a wheel notch forward.
QPoint middleOf(const QWidget& widget) { return {widget.width() / 2, widget.height() / 2}; }

// A hand's double-click: its four events some tens of milliseconds apart,
// the event loop turning meanwhile (each waits for the one before).
constexpr int kClickStepMs = 40;
void postDoubleClick(QWidget& view) {
  const QPoint at = middleOf(view);
  const auto post = [&](QEvent::Type type, Qt::MouseButtons buttons) {
    QCoreApplication::postEvent(&view, new QMouseEvent(type, at, view.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier));
    turnFor(kClickStepMs);
  };
  post(QEvent::MouseButtonPress, Qt::LeftButton);
  post(QEvent::MouseButtonRelease, Qt::NoButton);
  post(QEvent::MouseButtonDblClick, Qt::LeftButton);
  post(QEvent::MouseButtonRelease, Qt::NoButton);
}

void postNotch(QWidget& view) {
  const QPointF at = middleOf(view);
  QCoreApplication::postEvent(&view, new QWheelEvent(at, view.mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton,
                                                     Qt::NoModifier, Qt::NoScrollPhase, false));
}

// The frames the view ends from now on.
struct FrameWatch {
  explicit FrameWatch(Viewer3D_V2& viewer) : ends(viewer.renderWindow(), [this] { ++frames; }) {}
  int frames = 0;
  FrameEnds ends;
};

// Whether the view has drawn a whole frame in full since it drew simplified:
// in one frame, or in batches that have all been drawn (a batch alone is no
// frame in full).
bool fullFrameDrawn(const Viewer3D_V2& viewer, const FrameWatch& watch) {
  return watch.frames > 0 && viewer.lastFrameWasFull();
}

// The window left alone: the view at rest, no refresh on its way.
void settle(Viewer3D_V2& viewer) {
  turnFor(kAfterMs);
  turnUntil([&] { return !viewer.refreshPending(); }, kTimeoutMs);
}

// The moves over an opened scene, each with the longest stretch the window
// leaves unanswered from the move until a second after the view is done
// (BM_SceneMoves/<scene>):
//   full_longest_ms    a double-click on the simplified view: the frame in
//                      full detail; full_done_ms when it was whole;
//   wheel_longest_ms   five wheel notches at once (a quick flick);
//                      wheel_frames the frames they cost;
//   cancel_longest_ms  a double-click, then a notch as soon as the first
//                      frame of it ended: the notch's frame comes first.
void BM_SceneMoves(benchmark::State& state) {
  const SceneProject project(state);
  for (auto _ : state) {
    ShownWindow shown;
    Ticks ticks;
    Opening o;
    if (!openInShownWindow(state, shown, ticks, project, o)) break;
    Viewer3D_V2& viewer = shown.viewer;
    settle(viewer);
    state.counters["coarse_at_rest"] = viewer.drawsCoarse() ? 1.0 : 0.0;

    {
      const FrameWatch watch(viewer);
      ticks.restart();
      const qint64 start = ticks.now();
      postDoubleClick(viewer);
      const bool full = turnUntil([&] { return fullFrameDrawn(viewer, watch); }, kFullDetailTimeoutMs);
      state.counters["full_done_ms"] = full ? ms(ticks.now() - start) : -1.0;
      turnFor(1000);
      state.counters["full_longest_ms"] = ms(ticks.longest());
    }
    settle(viewer);
    {
      const FrameWatch watch(viewer);
      ticks.restart();
      for (int i = 0; i < 5; ++i) postNotch(viewer);
      turnFor(1000);
      turnUntil([&] { return !viewer.refreshPending(); }, kTimeoutMs);
      state.counters["wheel_longest_ms"] = ms(ticks.longest());
      state.counters["wheel_frames"] = watch.frames;
    }
    settle(viewer);
    {
      const FrameWatch watch(viewer);
      ticks.restart();
      postDoubleClick(viewer);
      turnUntil([&] { return watch.frames > 0; }, kTimeoutMs);
      postNotch(viewer);
      turnFor(1000);
      turnUntil([&] { return !viewer.refreshPending(); }, kTimeoutMs);
      state.counters["cancel_longest_ms"] = ms(ticks.longest());
    }
  }
}

BENCHMARK(BM_OpenScene)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
// The 1000 translucent spheres and the 5000 small parts.
BENCHMARK(BM_SceneMoves)->Arg(0)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return runWindowBenchmarks(argc, argv, "sceneopen_bench", [](const std::string& arg) {
    if (arg == "--list")
      listed = true;
    else if (arg.rfind("--shots=", 0) == 0)
      shots = QString::fromStdString(arg.substr(8));
    else
      return false;
    return true;
  });
}
