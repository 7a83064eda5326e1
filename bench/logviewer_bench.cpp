// What one pass of the log viewer costs once the log has grown by 100 lines:
// it follows the new lines, not the size of the log (1 MiB against 100 MiB).

#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <stdexcept>

#include "interface/logs/LogTail.h"
#include "interface/logs/LogViewerDialog.h"

namespace {

QByteArray logLines(int count, int first) {
  QByteArray lines;
  for (int i = first; i < first + count; ++i)
    lines += "2024-05-06 10:11:12: <" + QByteArray(i % 50 == 0 ? "warning" : "info") +
             "> Projection " + QByteArray::number(i) + " rendered in 0.25 s on GPU 0\n";
  return lines;
}

void append(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size())
    throw std::runtime_error("cannot write the benchmark's log");
}

void flushToDisk(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || ::fdatasync(file.handle()) != 0)
    throw std::runtime_error("cannot flush the benchmark's log");
}

void BM_ViewerPassAfter100Lines(benchmark::State& state) {
  const qint64 size = state.range(0) << 20;
  QTemporaryDir folder;
  const QString path = folder.filePath("2024-05-06_10-11-12.log");
  int lines = 0;
  const QByteArray chunk = logLines(10000, 0);
  for (qint64 written = 0; written < size; written += chunk.size(), lines += 10000) append(path, chunk);
  // Written back now: the disk writing 100 MiB meanwhile would be timed as the pass's.
  flushToDisk(path);

  // The viewer has shown the log up to here. Its text area starts empty: what
  // is compared is the size of the file a pass reads on in.
  LogTail tail(path);
  tail.readNewLines([](int, const QByteArray&) {});
  QPlainTextEdit view;
  view.resize(800, 600);
  for (auto _ : state) {
    state.PauseTiming();
    append(path, logLines(100, lines));
    lines += 100;
    state.ResumeTiming();
    appendNewLogLines(tail, view);
  }
  state.SetItemsProcessed(state.iterations() * 100);
}

BENCHMARK(BM_ViewerPassAfter100Lines)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
