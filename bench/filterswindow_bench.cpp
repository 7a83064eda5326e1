// What a project of many beam filters costs the desktop window: a copy of the
// water-sphere example whose one filter is replaced by N foils of 1 nm
// (aluminium, copper and beryllium in turn). A timer on the window's thread
// fires at every turn of its event loop (StallMeter); counters:
//   open_longest_ms    the longest time between two turns from the open until
//                      the set-up's figures are ready and 2 s more have passed;
//   edit_longest_ms    the same from a change of the first foil's thickness,
//                      made through the document's road as its field makes it;
//   source_longest_ms  the same from the selection of the source's tree
//                      item: the source page with its filter table is built
//                      and shown;
//   start_longest_ms   the same from a click on the projection tab's run
//                      button (the edited project saved, the set-up checked,
//                      the render mode chosen, the renderer begun) until the
//                      run's first image; the run is stopped after;
//   figures_s          from the edit until its figures are ready.
// The target is a longest gap below 500 ms. Needs an X server:
//   xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" build/bench/filterswindow_bench

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <benchmark/benchmark.h>

#include "EventLoopTurns.h"
#include "FilterFoils.h"
#include "WindowWaits.h"
#include "SceneAtRest.h"
#include "SceneBench.h"
#include "StallMeter.h"
#include "interface/shell/MainWindow.h"
#include "interface/tabs/projection/ProjectionWidget.h"
#include "interface/workers/RendererWorker.h"
#include "interface/worldWidget/SceneTreeWidget.h"

namespace {

const int kAfterMs = bench::sized(2000, 300);  // 0.3 s when the benchmark runs once
constexpr int kTimeoutMs = 10 * 60 * 1000;

double ms(qint64 ns) { return static_cast<double>(ns) / 1e6; }

struct FiltersProject {
  explicit FiltersProject(int count) {
    path = copyOfTheExample(root.path() + "/filters", "filters",
                            [count](QJsonObject& o) { o["filters"] = filterFoils(count); });
  }
  QTemporaryDir root;
  QString path;
};

bool selectSource(MainWindow& window) {
  SceneTreeWidget& tree = *MainWindowProbe::ui(window).sceneWidget->sceneTreeWidget;
  for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
    const auto* item = dynamic_cast<const SceneTreeWidgetItem*>(*it);
    if (!item || item->kind != SceneItemKind::Source) continue;
    tree.setCurrentItem(*it, 0, QItemSelectionModel::ClearAndSelect);
    return true;
  }
  return false;
}

// The projection tab shown and left until its preview and image reads have
// ended; then the run button clicked, its longest stretch measured until the
// first image and kAfterMs more, and the run stopped.
bool startRun(MainWindow& window, benchmark::State& state) {
  Ui::MainWindow& ui = MainWindowProbe::ui(window);
  ProjectionWidget& tab = *ui.projectionTab;
  ui.tabWidget->setCurrentWidget(&tab);
  turnUntil([&] { return !tab._isActive() && !tab.imageReadRunning(); }, kTimeoutMs);
  turnFor(kAfterMs);
  {
    StallMeter meter;
    QTest::mouseClick(window.findChild<QAbstractButton*>("runSimulationButton"), Qt::LeftButton);
    if (!turnUntil([&] { return tab.rendererWorker() != nullptr; }, kTimeoutMs)) {
      state.SkipWithError("the run never started");
      return false;
    }
    bool imaged = false;
    const QMetaObject::Connection progress =
        QObject::connect(tab.rendererWorker(), &RendererWorker::progress, &window, [&imaged] { imaged = true; });
    turnUntil([&] { return imaged || !tab._isActive(); }, kTimeoutMs);
    QObject::disconnect(progress);
    turnFor(kAfterMs);
    state.counters["start_longest_ms"] = ms(meter.longestNs());
  }
  if (tab._isActive()) {
    auto* stop = window.findChild<QAbstractButton*>("stopSimulationButton");
    turnUntil([&] { return stop->isVisible(); }, 10000);
    QTest::mouseClick(stop, Qt::LeftButton);
  }
  turnUntil([&] { return !tab._isActive() && !window.isWorkRunning(); }, kTimeoutMs);
  return true;
}

void BM_WindowWithFilters(benchmark::State& state) {
  const FiltersProject project(int(state.range(0)));
  const dialogs::ScopedHandlers answers(answeringHandlers());
  for (auto _ : state) {
    MainWindow window(QStringLiteral(PELORIX_RESOURCES_DIR));
    ProjectDocument& document = MainWindowProbe::document(window);
    if (!showSettledWindow(window, state)) break;
    {
      StallMeter meter;
      window.openProjectFile(project.path);
      state.counters["open_longest_ms"] = longestUntilFigures(meter, document, 0, kTimeoutMs, kAfterMs);
    }
    if (document.world().filters.size() != std::size_t(state.range(0))) {
      state.SkipWithError("the project was not opened with its filters");
      break;
    }
    {
      StallMeter meter;
      const std::uint64_t before = document.figuresNumber();
      QElapsedTimer clock;
      clock.start();
      document.change([](World& w) { w.filters.front().length *= 2; });
      turnUntil([&] { return document.figuresNumber() > before && document.figures(); }, kTimeoutMs);
      state.counters["figures_s"] = double(clock.elapsed()) / 1000.0;
      turnFor(kAfterMs);
      state.counters["edit_longest_ms"] = ms(meter.longestNs());
    }
    {
      StallMeter meter;
      if (!selectSource(window)) {
        state.SkipWithError("no source item in the scene tree");
        break;
      }
      turnFor(kAfterMs);
      state.counters["source_longest_ms"] = ms(meter.longestNs());
    }
    if (!startRun(window, state)) break;
  }
}

BENCHMARK(BM_WindowWithFilters)->Arg(1)->Arg(40000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return runWindowBenchmarks(argc, argv, "filterswindow_bench"); }
