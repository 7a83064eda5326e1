// What a save of a large project costs the desktop window: the water-sphere
// example with a measured MTF curve of N samples (a detector's curve read
// from a table), opened in the window. A timer on the window's thread fires
// at every turn of its event loop (StallMeter). Rows:
//   BM_SaveLargeProject/0  a curve of 1,100,000 samples: a project file of
//                          some 14.6 MB;
//   BM_SaveLargeProject/1  a curve of 5,500,000 samples: a project file the
//                          open would refuse (beyond 64 MB), so no save
//                          writes it.
// Counters:
//   idle_longest_ms   the longest gap in 2 s without a save, once the
//                     curve's figures and the preview it asks for are there
//                     (the preview's arrival redraws the scene: that is no
//                     save's): what the window does anyway;
//   copy_ms           a copy of the World on the window's thread, as a save
//                     takes one;
//   file_mb           the size of the project file after the save (row 0);
//   save_longest_ms   the longest gap between two turns from Ctrl+S until
//                     the save has ended (its box answered) and 2 s more;
//   save_s            from Ctrl+S until the save has ended;
//   again_longest_ms  the same gap for the autosave a minute later, the
//                     project marked modified;
//   saveas_longest_ms the same gap for Save as, from the menu until the
//                     copy is written (row 0) or its refusal said (row 1),
//                     the name asked for answered at once.
// BM_SaveSceneWithHistory/2: the scene of 5000 small opaque parts of
// SceneBench.h, opened in the window, with a full undo history (each state
// one part moved): the meshes in use that every save looks for are named
// by each part of each state. Counters:
//   states            the undo states held;
//   save_longest_ms,  as above, for Ctrl+S and the autosave of the scene.
//   again_longest_ms
// The target is a longest gap below 100 ms. Needs an X server:
//   xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" build/bench/windowsave_bench

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <string>

#include "BenchOnce.h"
#include "EventLoopTurns.h"
#include "SceneBench.h"
#include "StallMeter.h"
#include "WindowWaits.h"
#include "interface/shell/MainWindow.h"
#include "interface/shell/NewProjectWindow.h"
#include "interface/tabs/projection/ProjectionWidget.h"

struct MainWindowProbe {
  static ProjectDocument& document(MainWindow& window) { return window.document; }
  static bool saving(const MainWindow& window) { return window.projectSave.running(); }
  static const World& world(const MainWindow& window) { return window.world; }
};

namespace {

constexpr int kAfterMs = 2000;
constexpr int kTimeoutMs = 10 * 60 * 1000;
// The preview of the changed set-up is computed off the window's thread; one
// that never comes (a set-up that shows none) is waited for no longer.
constexpr int kPreviewTimeoutMs = 2 * 60 * 1000;
constexpr std::size_t kSamples[] = {1100000, 5500000};

double ms(qint64 ns) { return static_cast<double>(ns) / 1e6; }

// Until the save under way has ended and afterMs more have passed: the
// longest gap, and the seconds until it ended.
void measureSave(MainWindow& window, const std::function<void()>& ask, benchmark::State& state,
                 const std::string& longest, const std::string& seconds) {
  StallMeter meter;
  QElapsedTimer clock;
  clock.start();
  ask();
  turnUntil([&] { return !MainWindowProbe::saving(window); }, kTimeoutMs);
  if (!seconds.empty()) state.counters[seconds] = double(clock.elapsed()) / 1000.0;
  turnFor(kAfterMs);
  state.counters[longest] = ms(meter.longestNs());
}

// No preview computed, checked or read for the projection tab.
bool previewAtRest(ProjectionWidget& projection) {
  return !projection._isActive() && !projection.imageReadRunning() && !projection.previewCheckRunning();
}

// The boxes answered, and Save as's name: "copy" in `folder`.
dialogs::Handlers savingAsHandlers(const QString& folder) {
  dialogs::Handlers handlers = answeringHandlers();
  handlers.exec = [](QDialog& dialog) {
    if (auto* name = qobject_cast<NewProjectWindow*>(&dialog)) {
      name->findChild<QLineEdit*>()->setText("copy");
      name->validate();
    }
    return dialog.result();
  };
  handlers.file = [folder](const dialogs::FileRequest&) { return dialogs::FileAnswer{{folder}, {}}; };
  return handlers;
}

void BM_SaveLargeProject(benchmark::State& state) {
  QTemporaryDir root;
  const QString path = copyOfTheExample(root.path() + "/curve", "curve", [](QJsonObject&) {});
  const dialogs::ScopedHandlers answers(savingAsHandlers(root.path()));
  const std::size_t samples = bench::sized(kSamples[state.range(0)], std::size_t(1000));
  for (auto _ : state) {
    MainWindow window(QStringLiteral(PELORIX_RESOURCES_DIR));
    ProjectDocument& document = MainWindowProbe::document(window);
    if (!showSettledWindow(window, state)) break;
    window.openProjectFile(path);
    StallMeter settle;
    longestUntilFigures(settle, document, 0, kTimeoutMs, 0);
    // The curve as a table read for it gives it: a falling edge, sampled finely.
    const std::uint64_t before = document.figuresNumber();
    ProjectionWidget& projection = *window.findChild<ProjectionWidget*>();
    int previews = 0;
    QObject::connect(&projection, &ProjectionWidget::newProjection, &window, [&previews] { ++previews; });
    document.change([samples](World& w) {
      MTF& mtf = w.detector.mtf;
      mtf.model = MTF::Curve;
      mtf.Fs = 0.5 / double(samples);
      mtf.data.resize(samples);
      for (std::size_t k = 0; k < samples; ++k) mtf.data[k] = float(std::exp(-3.0 * double(k) / double(samples)));
    });
    longestUntilFigures(settle, document, before, kTimeoutMs, 0);
    // A preview may come first that was asked for before the change.
    turnUntil([&] { return previews > 0 && previewAtRest(projection); }, kPreviewTimeoutMs);
    turnFor(kAfterMs);
    {
      StallMeter idle;
      turnFor(kAfterMs);
      state.counters["idle_longest_ms"] = ms(idle.longestNs());
    }

    {
      QElapsedTimer copying;
      copying.start();
      const World copy(MainWindowProbe::world(window));
      state.counters["copy_ms"] = double(copying.nsecsElapsed()) / 1e6;
    }
    measureSave(window, [&window] { window.save(); }, state, "save_longest_ms", "save_s");
    if (state.range(0) == 0) state.counters["file_mb"] = double(QFileInfo(path).size()) / 1e6;
    auto* autoSave = window.findChild<QTimer*>("autoSaveTimer");
    // Row 0 is saved now: marked modified, the autosave writes it again.
    document.setModified(true);
    measureSave(window, [autoSave] { QMetaObject::invokeMethod(autoSave, "timeout"); }, state, "again_longest_ms", {});
    // Last: the window's project is the copy from here on.
    measureSave(window, [&window] { window.saveAs(); }, state, "saveas_longest_ms", {});
  }
}

BENCHMARK(BM_SaveLargeProject)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_SaveSceneWithHistory(benchmark::State& state) {
  const SceneProject project(state);
  for (auto _ : state) {
    MainWindow window(QStringLiteral(PELORIX_RESOURCES_DIR));
    ProjectDocument& document = MainWindowProbe::document(window);
    if (!showSettledWindow(window, state)) break;
    window.openProjectFile(project.path);
    StallMeter settle;
    longestUntilFigures(settle, document, 0, kTimeoutMs, 0);
    // Each state one part further along x, as a drag in the scene editor leaves it.
    const std::size_t parts = MainWindowProbe::world(window).sampleComponents.size();
    for (int k = 1; k < ProjectDocument::kHistoryLimit; ++k) {
      document.change([k, parts](World& w) { w.sampleComponents[std::size_t(k) % parts].objectSample.translation.x += 1e-4; });
      document.recordState();
    }
    // The last change's pause ends (one state more, at most) and what it asked for is done.
    turnUntil([&] { return !document.stateTimer()->isActive(); }, kTimeoutMs);
    ProjectionWidget& projection = *window.findChild<ProjectionWidget*>();
    turnUntil([&] { return previewAtRest(projection); }, kPreviewTimeoutMs);
    turnFor(kAfterMs);
    state.counters["states"] = double(document.history().size());
    measureSave(window, [&window] { window.save(); }, state, "save_longest_ms", "save_s");
    document.setModified(true);
    auto* autoSave = window.findChild<QTimer*>("autoSaveTimer");
    measureSave(window, [autoSave] { QMetaObject::invokeMethod(autoSave, "timeout"); }, state, "again_longest_ms", {});
  }
}

BENCHMARK(BM_SaveSceneWithHistory)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return runWindowBenchmarks(argc, argv, "windowsave_bench"); }
