#pragma once
// Follows a log that another part of the program keeps appending to, and
// indexes it so that any range of its lines can be read again later. Each
// update reads on from the byte after the last complete line it indexed, so
// its cost follows what was written since, not the size of the log; a last
// line still missing its line feed is left for the update that finds it
// whole. The index keeps the offset of every 256th line: its size is a small
// fraction of the log's.

#include <QByteArray>
#include <QString>
#include <QTextCharFormat>

#include <atomic>
#include <functional>
#include <vector>

class LogTail {
public:
  explicit LogTail(QString path = {});

  // Indexes the complete lines written since the last update. Returns early,
  // with the lines indexed so far, once `stop` is set. False when the log
  // cannot be opened; nothing changes then.
  bool update(const std::atomic<bool>* stop = nullptr);

  // Hands the indexed lines [first, last) to `line`, each with its number,
  // without its line feed. False when the log cannot be opened.
  bool readLines(int first, int last, const std::function<void(int number, const QByteArray& line)>& line) const;

  const QString& path() const { return path_; }
  // Complete lines indexed so far.
  int linesRead() const { return lines_; }

private:
  QString path_;
  qint64 offset_ = 0;
  int lines_ = 0;
  // The offset of line k * kLinesPerCheckpoint at index k.
  std::vector<qint64> checkpoints_{0};
};

// One numbered log line as the viewer shows it: "%4d | " and the text, red
// when the line holds "<error>", else orange when it holds "<warning>" (the
// number is never coloured). Blanks are kept as they are.
struct LogLineLook {
  QString prefix;
  QString text;
  QTextCharFormat format;
};
LogLineLook logLineLook(int number, const QByteArray& line);
