// What a project whose detector MTF is a long table costs the two programs:
// a copy of the water-sphere example (2 radiographs of 201 x 201 pixels, one
// reference, one dark) whose MTF is read from a data file of N lines, each
// "frequency;value" (model 3), inside the table reader's 16 MB bound. N = 0
// is the same project with the example's own MTF, for comparison. Needs an X
// server for the window's cases:
//   xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" build/bench/mtftable_bench
//
// BM_ConsoleRun/N: Pelorix_cmd renders the project; run_s, from its start to
// its exit.
// BM_WindowOpen/N: the project's series rendered first by Pelorix_cmd (so
// that the window tells whether it is the set-up's), the real window opens
// the project as the start page opens it, then one reconstruction setting
// and the source's voltage are changed through the document's road, as their
// pages change them (the voltage makes the series stale: the question is
// answered Yes and the series goes). A timer on the window's thread fires at
// every turn of its event loop (StallMeter); counters:
//   open_longest_ms     the longest time between two turns from the open
//                       until the set-up's figures are ready and 3 s more
//                       have passed;
//   opened_ms           when the open returned, from its start;
//   setting_longest_ms  the longest gap from the reconstruction setting's
//                       change until 3 s after;
//   voltage_longest_ms  the same from the voltage's change until its
//                       figures are ready and 3 s more have passed.
// The target is a longest gap below 500 ms whatever the table.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "EventLoopTurns.h"
#include "WindowWaits.h"
#include "SceneBench.h"
#include "StallMeter.h"
#include "interface/shell/MainWindow.h"

// The window's members, read as its tests read them.
struct MainWindowProbe {
  static ProjectDocument& document(MainWindow& window) { return window.document; }
};

namespace {

const int kAfterMs = bench::sized(3000, 300);  // 0.3 s when the benchmark runs once
constexpr int kTimeoutMs = 15 * 60 * 1000;

double ms(qint64 ns) { return static_cast<double>(ns) / 1e6; }

// A falling curve sampled every 1e-6 cycles per pixel, in lines of about
// 16 bytes: 950,000 of them take 15 MB.
void writeTable(const QString& path, int lines) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the MTF table");
  QByteArray text;
  char line[64];
  for (int i = 0; i < lines; ++i) {
    const double f = i * 1e-6;
    text.append(line, std::snprintf(line, sizeof line, "%.6g;%.4g\n", f, std::exp(-3 * f)));
  }
  file.write(text);
}

// The example with a table of `lines` lines as its MTF (none: its own MTF).
struct TableProject {
  explicit TableProject(int lines) {
    const QString folder = root.path() + "/table";
    path = copyOfTheExample(folder, "table", [&](QJsonObject& o) {
      o["n"] = 2;
      o["width"] = 201;
      o["height"] = 201;
      o["Nrefs"] = 1;
      o["Ndarks"] = 1;
      if (lines > 0) o["mtf"] = QJsonObject{{"model", 3}, {"filename", folder + "/mtf.csv"}};
    });
    if (lines > 0) writeTable(folder + "/mtf.csv", lines);
  }
  QTemporaryDir root;
  QString path;
};

// Runs Pelorix_cmd on the project into its own projections folder; its
// time in seconds, or -1 when it failed or did not end.
double consoleRun(const TableProject& project) {
  QProcess run;
  QElapsedTimer clock;
  clock.start();
  run.start(QStringLiteral(PELORIX_CMD), {project.path});
  if (!run.waitForFinished(kTimeoutMs) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) return -1;
  return double(clock.elapsed()) / 1000.0;
}

void BM_ConsoleRun(benchmark::State& state) {
  const TableProject project(int(state.range(0)));
  for (auto _ : state) {
    const double seconds = consoleRun(project);
    if (seconds < 0) {
      state.SkipWithError("the console run failed or did not end");
      break;
    }
    state.counters["run_s"] = seconds;
  }
}

void BM_WindowOpen(benchmark::State& state) {
  const TableProject project(int(state.range(0)));
  const dialogs::ScopedHandlers answers(answeringHandlers());
  if (consoleRun(project) < 0) state.SkipWithError("the project's series could not be rendered");
  for (auto _ : state) {
    MainWindow window(QStringLiteral(PELORIX_RESOURCES_DIR));
    ProjectDocument& document = MainWindowProbe::document(window);
    if (!showSettledWindow(window, state)) break;
    {
      StallMeter meter;
      QElapsedTimer opening;
      opening.start();
      window.openProjectFile(project.path);
      state.counters["opened_ms"] = ms(opening.nsecsElapsed());
      state.counters["open_longest_ms"] = longestUntilFigures(meter, document, 0, kTimeoutMs, kAfterMs);
    }
    {
      StallMeter meter;
      document.change([](World& w) { w.apodizationStart += 0.01f; });
      turnFor(kAfterMs);
      state.counters["setting_longest_ms"] = ms(meter.longestNs());
    }
    StallMeter meter;
    const std::uint64_t before = document.figuresNumber();
    document.change([](World& w) { w.source.voltage += 1000.0; });
    state.counters["voltage_longest_ms"] = longestUntilFigures(meter, document, before, kTimeoutMs, kAfterMs);
  }
}

BENCHMARK(BM_ConsoleRun)->Arg(0)->Arg(950000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_WindowOpen)->Arg(0)->Arg(950000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return runWindowBenchmarks(argc, argv, "mtftable_bench"); }
