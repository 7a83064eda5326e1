#include "LogTail.h"

#include <QFile>

#include <utility>

LogTail::LogTail(QString path) : path_(std::move(path)) {}

bool LogTail::readNewLines(const std::function<void(int, const QByteArray&)>& line) {
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // A log that got shorter is not the one being followed any more: wait for
  // it to grow past what was shown rather than number its lines twice.
  if (file.size() <= offset_ || !file.seek(offset_)) return true;
  for (;;) {
    QByteArray text = file.readLine();
    if (!text.endsWith('\n')) break;  // the end, or a line the logger is still writing
    offset_ += text.size();
    text.chop(1);
    line(lines_++, text);
  }
  return true;
}

QString logLineHtml(int number, const QByteArray& line) {
  QString text = QString::fromUtf8(line).toHtmlEscaped();
  if (line.contains("<error>"))
    text = QStringLiteral("<font color=\"red\">") + text + QStringLiteral("</font>");
  else if (line.contains("<warning>"))
    text = QStringLiteral("<font color=\"orange\">") + text + QStringLiteral("</font>");
  const QString prefix = QStringLiteral("%1 | ").arg(number, 4).toHtmlEscaped();
  // HTML would fold the number's padding and the blanks of indented lines
  // (stack traces) into one.
  return QStringLiteral("<span style=\"white-space:pre-wrap\">") + prefix + text + QStringLiteral("</span>");
}
