// The log viewer on the GUI thread.
//
// BM_OpenLogLongestStall: the longest time the event loop does not turn while
// the viewer opens a log of the rotation size (100 MiB, about 1.2 million
// lines), shows its newest lines and loads five steps of earlier lines as the
// user scrolls up; the target is below 100 ms. Argument 1: the log was just
// written and sits in the page cache (the current run's log); 0: evicted from
// it first, as after a long run. Counters: longest_stall_ms, the longest time
// between two turns of the event loop; newest_shown_ms, from the request to
// the newest lines on screen; viewer_MiB, what the process's resident memory
// grew by while the viewer was open (the first iteration's).
//
// BM_ViewerPassAfter100Lines: what one pass of the viewer costs once the log
// has grown by 100 lines: it follows the new lines, not the size of the log
// (1 MiB against 100 MiB).

#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "BenchOnce.h"
#include "BenchLog.h"
#include "EventLoopTurns.h"
#include "StallMeter.h"
#include "interface/logs/LogViewerDialog.h"

namespace {

using benchlog::BenchLog;

// Written back to the disk now, so that the disk writing it meanwhile is not
// timed; with `evict` also dropped from the page cache.
void settleOnDisk(const QString& path, bool evict) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || ::fdatasync(file.handle()) != 0)
    throw std::runtime_error("cannot flush the benchmark's log");
  if (evict) ::posix_fadvise(file.handle(), 0, 0, POSIX_FADV_DONTNEED);
}

double residentMiB() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1 << 20);
}

void BM_OpenLogLongestStall(benchmark::State& state) {
  const bool cached = state.range(0) != 0;
  BenchLog log(bench::sized(100, 1));
  double longestMs = 0, newestMs = 0, viewerMiB = -1;
  for (auto _ : state) {
    settleOnDisk(log.path(), !cached);
    StallMeter meter;
    turnFor(20);
    const double residentBefore = residentMiB();
    QElapsedTimer opened;
    opened.start();
    LogViewerDialog viewer;
    viewer.resize(900, 600);
    viewer.show();
    turnUntil([&] { return viewer.logIndexed(); }, 60000);
    newestMs = std::max(newestMs, opened.nsecsElapsed() / 1e6);
    if (viewer.endShownLine() != log.lines()) state.SkipWithError("the viewer does not show the newest line");
    // The user scrolls up through five steps of earlier lines.
    QScrollBar* scrollBar = viewer.findChild<QPlainTextEdit*>()->verticalScrollBar();
    for (int step = 0; step < 5; ++step) {
      scrollBar->setValue(0);
      turnFor(20);
    }
    turnFor(600);  // a pass of the viewer's timer
    longestMs = std::max(longestMs, meter.longestNs() / 1e6);
    if (viewerMiB < 0) viewerMiB = residentMiB() - residentBefore;
  }
  state.counters["viewer_MiB"] = viewerMiB;
  state.counters["longest_stall_ms"] = longestMs;
  state.counters["newest_shown_ms"] = newestMs;
  state.counters["log_MiB"] = static_cast<double>(QFile(log.path()).size()) / (1 << 20);
}

void BM_ViewerPassAfter100Lines(benchmark::State& state) {
  BenchLog log(state.range(0));
  settleOnDisk(log.path(), false);
  LogViewerDialog viewer;
  viewer.resize(800, 600);
  turnUntil([&] { return viewer.logIndexed(); }, 60000);
  for (auto _ : state) {
    state.PauseTiming();
    log.grow(100);
    state.ResumeTiming();
    viewer.loadLog();
  }
  if (viewer.endShownLine() != log.lines()) state.SkipWithError("the viewer does not follow the log");
  state.SetItemsProcessed(state.iterations() * 100);
}

BENCHMARK(BM_OpenLogLongestStall)->Arg(1)->Arg(0)->Iterations(bench::sized(3, 1))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViewerPassAfter100Lines)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
