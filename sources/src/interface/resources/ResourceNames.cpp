/*
 * Turns a text list of resources, one per line, into records, reading the file afresh on each
 * call; the suffix overload filters the full result, so a malformed line throws even when its name
 * would not match.
 */
#include "interface/resources/ResourceNames.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

#include <stdexcept>

namespace kvr::test {

namespace {

const char* kListPath = PELORIX_SOURCE_DIR "/sources/src/interface/resources/resource-names.txt";

[[noreturn]] void malformed(int lineNumber, const QString& line) {
  throw std::runtime_error(QString("%1:%2: malformed line \"%3\"").arg(kListPath).arg(lineNumber).arg(line).toStdString());
}

ListedResource parseLine(int lineNumber, const QString& line) {
  const QStringList fields = line.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
  ListedResource r;
  // The caller passes only trimmed, non-empty lines, so a first field exists.
  r.name = fields[0];
  if (!r.name.startsWith(":/")) malformed(lineNumber, line);
  if (fields.size() == 1) return r;
  const QRegularExpressionMatch size = QRegularExpression("^(\\d+)x(\\d+)$").match(fields.value(1));
  // A name followed by a size needs a third field, which is not stored; options start at the
  // fourth. ":/a.png 16x24 b frames=8" gives 16 by 24 and 8 frames.
  if (!size.hasMatch() || fields.size() < 3) malformed(lineNumber, line);
  r.size = QSize(size.captured(1).toInt(), size.captured(2).toInt());
  for (const QString& option : fields.mid(3)) {
    if (option == "grey") r.grey = true;
    else if (option.startsWith("frames=")) r.frames = option.mid(7).toInt();
  }
  return r;
}

}  // namespace

QVector<ListedResource> listedResources() {
  QFile file(kListPath);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    throw std::runtime_error(std::string("cannot read ") + kListPath);
  QVector<ListedResource> list;
  QTextStream in(&file);
  // Blank and # lines are counted too, so the number in an error matches the file.
  for (int lineNumber = 1; !in.atEnd(); ++lineNumber) {
    const QString line = in.readLine().trimmed();
    if (!line.isEmpty() && !line.startsWith('#')) list.append(parseLine(lineNumber, line));
  }
  return list;
}

QVector<ListedResource> listedResources(const QString& suffix) {
  QVector<ListedResource> matching;
  for (const ListedResource& r : listedResources())
    if (r.name.endsWith(suffix)) matching.append(r);
  return matching;
}

}  // namespace kvr::test
