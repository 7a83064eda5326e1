#pragma once
// Follows a log that another part of the program keeps appending to. Each
// pass reads on from the byte after the last complete line it handed out, so
// its cost follows what was written since, not the size of the log; a last
// line still missing its line feed is left for the pass that finds it whole.

#include <QByteArray>
#include <QString>

#include <functional>

class LogTail {
public:
  explicit LogTail(QString path = {});

  // Opens the log for reading (the logger keeps writing it) and hands each
  // complete line written since the last pass, without its line feed, to
  // `line` with its number, counted from 0. False when the log cannot be
  // opened; nothing is handed out then.
  bool readNewLines(const std::function<void(int number, const QByteArray& line)>& line);

  const QString& path() const { return path_; }
  // Lines handed out so far.
  int linesRead() const { return lines_; }

private:
  QString path_;
  qint64 offset_ = 0;
  int lines_ = 0;
};

// One numbered log line as the viewer shows it: "%4d | " and the text,
// escaped for HTML, red when the line holds "<error>", else orange when it
// holds "<warning>". Blanks are kept as they are.
QString logLineHtml(int number, const QByteArray& line);
