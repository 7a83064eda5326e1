// How long the desktop program's window stops answering while the user drags
// a part of a large scene with Shift held, and how far behind the hand it
// falls. Needs an X server:
//   xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" build/bench/scenedrag_bench
//
// BM_DragScene/<scene>: the real main window opens a scene of SceneBench.h
// (0: 1000 translucent spheres, 2: 5000 small opaque parts) and waits until
// the 3-D view has drawn all of it and rests. The first part is selected in
// the scene tree; then a hand drags it with Shift and the middle button (the
// selection follows the pointer) kDragPixels to the right in kDragMs. As the
// window system does, the view is handed the pointer where the hand is now
// whenever the window takes its events: one move per turn of the event loop
// at the most, the moves that waited together being one.
// A timer on the window's thread fires at every turn of its event loop; the
// gaps between its turns are the window's unresponsive stretches.
//
// Counters:
//   drag_ms      the longest gap from the press until the release is taken;
//   after_ms     the longest gap from the release until kAfterMs after the
//                window is done (the preview that follows included);
//   done_ms      when the window had taken the release, the part where the
//                hand left it and the view at rest, from the hand's stop;
//   moves        the moves the view was handed;
//   changes      the document's changes from the press until done;
//   frames       the frames the view drew meanwhile;
//   states       the undo states the drag made (once the window settles).
// The target is a longest gap below 500 ms, at most one change a frame, one
// state a drag, and the part where the hand left it within 0.5 s.

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "EventLoopTurns.h"
#include "FrameEnds.h"
#include "SceneAtRest.h"
#include "SceneBench.h"
#include "StallMeter.h"

namespace {

const int kDragMs = bench::sized(2000, 200);
constexpr int kDragPixels = 200;
constexpr int kHandTickMs = 4;
const int kAfterMs = bench::sized(3000, 300);  // 0.3 s when the benchmark runs once
constexpr int kTimeoutMs = 10 * 60 * 1000;

double ms(qint64 ns) { return static_cast<double>(ns) / 1e6; }

// A hand's Shift-drag with the middle button over the middle of the view.
class ShiftDrag : public QObject {
public:
  explicit ShiftDrag(QWidget& view) : view_(view), from_(view.width() / 2, view.height() / 2), last_(from_) {
    view_.installEventFilter(this);
    hand_.setInterval(kHandTickMs);
    QObject::connect(&hand_, &QTimer::timeout, [this] { move(); });
  }
  ~ShiftDrag() override { view_.removeEventFilter(this); }

  void start() {
    post(QEvent::MouseButtonPress, from_, Qt::MiddleButton, Qt::MiddleButton);
    clock_.start();
    hand_.start();
  }
  // Nanoseconds since the press when the hand stopped; negative before.
  qint64 stoppedAt() const { return stoppedAt_; }
  bool released() const { return released_; }
  int moves() const { return moves_; }
  qint64 elapsed() const { return clock_.nsecsElapsed(); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &view_ && event->type() == QEvent::MouseMove) {
      pending_ = false;
      ++moves_;
    }
    if (watched == &view_ && event->type() == QEvent::MouseButtonRelease) released_ = true;
    return false;
  }

private:
  void post(QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QCoreApplication::postEvent(
        &view_, new QMouseEvent(type, at, view_.mapToGlobal(at), button, buttons, Qt::ShiftModifier));
  }
  // Where the hand is now, handed over unless the last move still waits.
  void move() {
    if (pending_) return;
    const double along = std::min(1.0, static_cast<double>(clock_.elapsed()) / kDragMs);
    const QPoint at = from_ + QPoint(static_cast<int>(std::lround(along * kDragPixels)), 0);
    if (at != last_) {
      post(QEvent::MouseMove, at, Qt::NoButton, Qt::MiddleButton);
      pending_ = true;
      last_ = at;
      if (along >= 1.0) stoppedAt_ = clock_.nsecsElapsed();
      return;
    }
    if (along < 1.0) return;
    post(QEvent::MouseButtonRelease, at, Qt::MiddleButton, Qt::NoButton);
    hand_.stop();
  }

  QWidget& view_;
  QPoint from_;
  QPoint last_;
  QTimer hand_;
  QElapsedTimer clock_;
  bool pending_ = false;
  bool released_ = false;
  int moves_ = 0;
  qint64 stoppedAt_ = -1;
};

void BM_DragScene(benchmark::State& state) {
  const SceneProject project(state);
  for (auto _ : state) {
    BenchWindow shown;
    const World& world = shown.world;
    if (!showSceneAtRest(shown.window, project.path, state, kTimeoutMs)) break;
    MainWindowProbe::ui(shown.window).sceneWidget->selectObjects({world.sampleComponents[0].objectSample.uuid});
    if (!turnUntil([&] { return !shown.viewer.interactionStyle()->selection().empty() && viewAtRest(shown.viewer, world); },
                   kTimeoutMs)) {
      state.SkipWithError("the part was never selected in the view");
      break;
    }
    turnFor(kAfterMs);
    const std::size_t states = shown.document.history().size();
    const glm::dmat4 posed = world.sampleComponents[0].objectSample.getTransform();

    int frames = 0;
    const FrameEnds frameEnds(shown.viewer.renderWindow(), [&frames] { ++frames; });
    QSignalSpy changes(&shown.document, &ProjectDocument::changed);
    ShiftDrag drag(shown.viewer);
    frames = 0;
    StallMeter dragMeter;
    drag.start();
    if (!turnUntil([&] { return drag.released(); }, kTimeoutMs)) {
      state.SkipWithError("the release was never taken");
      break;
    }
    const double dragLongest = ms(dragMeter.longestNs());
    StallMeter afterMeter;
    const bool done = turnUntil([&] { return viewAtRest(shown.viewer, world); }, kTimeoutMs);
    const double doneMs = done ? ms(drag.elapsed() - drag.stoppedAt()) : -1.0;
    const int changed = changes.count();
    const int drawn = frames;
    turnFor(kAfterMs);
    turnUntil([&] { return !shown.document.stateTimer()->isActive(); }, kTimeoutMs);
    state.counters["drag_ms"] = dragLongest;
    state.counters["after_ms"] = ms(afterMeter.longestNs());
    state.counters["done_ms"] = doneMs;
    state.counters["moves"] = drag.moves();
    state.counters["changes"] = changed;
    state.counters["frames"] = drawn;
    state.counters["states"] = static_cast<double>(shown.document.history().size() - states);
    if (world.sampleComponents[0].objectSample.getTransform() == posed) state.SkipWithError("the part never moved");
  }
}

BENCHMARK(BM_DragScene)->Arg(2)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return runWindowBenchmarks(argc, argv, "scenedrag_bench"); }
