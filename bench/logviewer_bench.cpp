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

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include "StallMeter.h"
#include "interface/logs/LogViewerDialog.h"
#include "interface/logs/LogsFolder.h"

namespace {

QByteArray logLines(int count, int first) {
  QByteArray lines;
  for (int i = first; i < first + count; ++i)
    lines += "2024-05-06 10:11:12: <" + QByteArray(i % 50 == 0 ? "warning" : "info") + "> Projection " +
             QByteArray::number(i) + " rendered in 0.25 s on GPU 0\n";
  return lines;
}

void append(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size())
    throw std::runtime_error("cannot write the benchmark's log");
}

// Written back to the disk now, so that the disk writing it meanwhile is not
// timed; with `evict` also dropped from the page cache.
void settleOnDisk(const QString& path, bool evict) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || ::fdatasync(file.handle()) != 0)
    throw std::runtime_error("cannot flush the benchmark's log");
  if (evict) ::posix_fadvise(file.handle(), 0, 0, POSIX_FADV_DONTNEED);
}

// A log of about `mebibytes` MiB as the newest log of the logs folder (the
// one the viewer opens), removed again at the end. Returns its line count.
class BenchLog {
public:
  explicit BenchLog(qint64 mebibytes) {
    QDir().mkpath(logfiles::logsFolderPath());
    path_ = logfiles::logsFolderPath() + "/2099-01-01_00-00-00.log";
    QFile::remove(path_);
    for (qint64 written = 0; written < (mebibytes << 20); lines_ += 10000) {
      const QByteArray chunk = logLines(10000, lines_);
      append(path_, chunk);
      written += chunk.size();
    }
  }
  ~BenchLog() { QFile::remove(path_); }
  BenchLog(const BenchLog&) = delete;
  BenchLog& operator=(const BenchLog&) = delete;

  const QString& path() const { return path_; }
  int lines() const { return lines_; }
  void grow(int count) {
    append(path_, logLines(count, lines_));
    lines_ += count;
  }

private:
  QString path_;
  int lines_ = 0;
};

double residentMiB() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1 << 20);
}

void turnEventLoopUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
  QElapsedTimer waited;
  waited.start();
  while (!done() && waited.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void turnEventLoopFor(int ms) {
  QElapsedTimer waited;
  waited.start();
  turnEventLoopUntil([&] { return waited.elapsed() >= ms; });
}

void BM_OpenLogLongestStall(benchmark::State& state) {
  const bool cached = state.range(0) != 0;
  BenchLog log(100);
  double longestMs = 0, newestMs = 0, viewerMiB = -1;
  for (auto _ : state) {
    settleOnDisk(log.path(), !cached);
    StallMeter meter;
    turnEventLoopFor(20);
    const double residentBefore = residentMiB();
    QElapsedTimer opened;
    opened.start();
    LogViewerDialog viewer;
    viewer.resize(900, 600);
    viewer.show();
    turnEventLoopUntil([&] { return viewer.logIndexed(); });
    newestMs = std::max(newestMs, opened.nsecsElapsed() / 1e6);
    if (viewer.endShownLine() != log.lines()) state.SkipWithError("the viewer does not show the newest line");
    // The user scrolls up through five steps of earlier lines.
    QScrollBar* scrollBar = viewer.findChild<QPlainTextEdit*>()->verticalScrollBar();
    for (int step = 0; step < 5; ++step) {
      scrollBar->setValue(0);
      turnEventLoopFor(20);
    }
    turnEventLoopFor(600);  // a pass of the viewer's timer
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
  turnEventLoopUntil([&] { return viewer.logIndexed(); });
  for (auto _ : state) {
    state.PauseTiming();
    log.grow(100);
    state.ResumeTiming();
    viewer.loadLog();
  }
  if (viewer.endShownLine() != log.lines()) state.SkipWithError("the viewer does not follow the log");
  state.SetItemsProcessed(state.iterations() * 100);
}

BENCHMARK(BM_OpenLogLongestStall)->Arg(1)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViewerPassAfter100Lines)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
