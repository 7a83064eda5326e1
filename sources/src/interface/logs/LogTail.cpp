/*
 * Indexes a growing file by its line feeds and reads ranges of lines back through sparse
 * checkpoints. update() moves offset_, lines_ and checkpoints_ forward together, and readLines()
 * relies on them to seek close to its first line. Both open the file anew, so no handle is held
 * between calls.
 */
#include "LogTail.h"

#include <QColor>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr int kLinesPerCheckpoint = 256;
constexpr qint64 kReadBlock = 1 << 20;

}  // namespace

LogTail::LogTail(QString path) : path_(std::move(path)) {}

bool LogTail::update(const std::atomic<bool>* stop) {
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // A log that got shorter is not the one being followed any more: wait for
  // it to grow past what was indexed rather than number its lines twice.
  if (file.size() <= offset_ || !file.seek(offset_)) return true;
  QByteArray block(static_cast<int>(kReadBlock), Qt::Uninitialized);
  qint64 position = offset_;
  for (;;) {
    // Checked once per block, so a stop takes effect after at most one more read of 1 MiB.
    if (stop && stop->load(std::memory_order_relaxed)) break;
    const qint64 n = file.read(block.data(), kReadBlock);
    if (n <= 0) break;
    const char* const begin = block.constData();
    for (const char* at = begin; (at = static_cast<const char*>(std::memchr(at, '\n', n - (at - begin))));) {
      ++at;
      // Counted from the block's place in the file, so a line that spans two blocks needs no
      // special care.
      offset_ = position + (at - begin);
      if (++lines_ % kLinesPerCheckpoint == 0) checkpoints_.push_back(offset_);
    }
    position += n;
  }
  return true;
}

bool LogTail::readLines(int first, int last, const std::function<void(int, const QByteArray&)>& line) const {
  first = std::max(first, 0);
  last = std::min(last, lines_);
  if (first >= last) return true;
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const int checkpoint = first / kLinesPerCheckpoint;
  if (!file.seek(checkpoints_[static_cast<size_t>(checkpoint)])) return false;
  for (int number = checkpoint * kLinesPerCheckpoint; number < last; ++number) {
    QByteArray text = file.readLine();
    if (!text.endsWith('\n')) return false;  // the log was cut since it was indexed
    if (number < first) continue;
    text.chop(1);
    line(number, text);
  }
  return true;
}

LogLineLook logLineLook(int number, const QByteArray& line) {
  LogLineLook look{QStringLiteral("%1 | ").arg(number, 4), QString::fromUtf8(line), {}};
  if (line.contains("<error>"))
    look.format.setForeground(QColor("red"));
  else if (line.contains("<warning>"))
    look.format.setForeground(QColor("orange"));
  return look;
}
