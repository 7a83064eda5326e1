// The desktop program's resident memory before and after one preview of a
// large scene. Needs an X server:
//   xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" build/bench/scenememory_bench
//
// BM_PreviewMemory/<scene>: the real main window opens a scene of
// SceneBench.h (5: 3000 small opaque parts, 2: 5000) with previews not
// automatic, and waits until the 3-D view has drawn all of it and rests. The
// preview is then asked for as the projection tab's refresh button asks it,
// and the window waits until the 3-D view's detector screen shows it and
// every worker has ended.
//
// Counters (MB):
//   rss_open_MB     resident once the scene is shown, before the preview;
//   peak_MB         the highest resident figure while the preview computed;
//   rss_after_MB    resident kAfterMs after the preview is on the screen,
//                   the project still open;
//   heap_open_MB, heap_after_MB  what malloc hands out then (memory kept by
//                   the program, as opposed to memory freed and not yet given back);
//   held_MB         rss_after_MB - rss_open_MB: what the preview left held.
// The target is a preview that leaves nothing of its own held: held_MB near
// 0, and a peak that grows with the detector, not with the parts times the detector.

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "EventLoopTurns.h"
#include "SceneAtRest.h"
#include "SceneBench.h"
#include "interface/tabs/projection/ProjectionWidget.h"

namespace {

const int kAfterMs = bench::sized(3000, 300);  // 0.3 s when the benchmark runs once
constexpr int kTimeoutMs = 40 * 60 * 1000;

double megabytes(double bytes) { return bytes / (1024.0 * 1024.0); }

double residentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return megabytes(double(resident) * double(::sysconf(_SC_PAGESIZE)));
}

double heapInUseMegabytes() {
  const struct mallinfo2 info = ::mallinfo2();
  return megabytes(double(info.uordblks + info.hblkhd));
}

// The highest resident figure since the last resetPeak (VmHWM), in MB.
double peakMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return -1.0;
}

// From now on the peak is the resident figure (Linux's clear_refs, 5).
void resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// The scene with previews left to the user, so that the open computes none.
QString projectWithoutAutomaticPreview(const QString& root, const Scene& scene) {
  const QString path = makeProject(root, scene);
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
  file.close();
  o["autoPreview"] = false;
  file.open(QIODevice::WriteOnly | QIODevice::Truncate);
  file.write(QJsonDocument(o).toJson());
  return path;
}

void BM_PreviewMemory(benchmark::State& state) {
  const Scene& scene = kScenes[state.range(0)];
  state.SetLabel(scene.name);
  QTemporaryDir root;
  const QString project = projectWithoutAutomaticPreview(root.path(), scene);
  const dialogs::ScopedHandlers answers(answeringHandlers());
  for (auto _ : state) {
    MainWindow window(QStringLiteral(PELORIX_RESOURCES_DIR));
    Viewer3D_V2& viewer = *MainWindowProbe::ui(window).viewer3dWidget;
    ProjectionWidget& tab = *MainWindowProbe::ui(window).projectionTab;
    if (!showSceneAtRest(window, project, state, kTimeoutMs, [&] { return !window.isWorkRunning(); })) break;
    turnFor(kAfterMs);
    ::malloc_trim(0);  // what the open freed is not the preview's
    const double open = residentMegabytes(), heapOpen = heapInUseMegabytes();
    resetPeak();
    tab.makePreview();
    if (!turnUntil([&] { return viewer.screenImage() && !window.isWorkRunning() && !tab.imageReadRunning(); },
                   kTimeoutMs)) {
      state.SkipWithError("the preview never reached the detector screen");
      break;
    }
    turnFor(kAfterMs);
    const double after = residentMegabytes();
    state.counters["rss_open_MB"] = open;
    state.counters["peak_MB"] = peakMegabytes();
    state.counters["rss_after_MB"] = after;
    state.counters["heap_open_MB"] = heapOpen;
    state.counters["heap_after_MB"] = heapInUseMegabytes();
    state.counters["held_MB"] = after - open;
  }
}

BENCHMARK(BM_PreviewMemory)->Arg(5)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return runWindowBenchmarks(argc, argv, "scenememory_bench"); }
