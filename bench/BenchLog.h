#pragma once
// A log of the rotation size for the benchmarks that open the log viewer: the
// newest log of the logs folder (the one the viewer opens).

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <stdexcept>

#include "interface/logs/LogsFolder.h"

namespace benchlog {

inline QByteArray logLines(int count, int first) {
  QByteArray lines;
  for (int i = first; i < first + count; ++i)
    lines += "2024-05-06 10:11:12: <" + QByteArray(i % 50 == 0 ? "warning" : "info") + "> Projection " +
             QByteArray::number(i) + " rendered in 0.25 s on GPU 0\n";
  return lines;
}

inline void append(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size())
    throw std::runtime_error("cannot write the benchmark's log");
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

}  // namespace benchlog
