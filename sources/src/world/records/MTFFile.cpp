// Reading an MTF data file: lines "frequency;value" in cycles per pixel.

#include "MTF.h"

#include "common/core/Errors.h"
#include "common/core/RegularFile.h"
#include "common/core/UserFiles.h"
#include "common/core/UserMessage.h"

#include <QBuffer>
#include <QStringList>
#include <QTextStream>

#include <cmath>
#include <string>

namespace {

std::string fileError(const QString& filename, const std::string& what) {
  return "MTF file " + kvr::excerpt(filename.toStdString()) + what;
}

struct Table {
  std::vector<float> frequencies;
  std::vector<float> values;
};

// A table beyond its bounds is of another kind, picked by mistake. The
// desktop program reads it on the window's thread: a file beyond them is
// refused from its size, unread.
const kvr::TextLimits& kMtfTable = kvr::bounds::mtfTable;

std::string fileText(const QString& filename) {
  try {
    return kvr::readRegularFile(filename.toStdString(), kMtfTable);
  } catch (const kvr::FileRefused& refused) {
    const bool missing = !refused.systemCause().empty();
    KVR_THROW_SILENT(std::invalid_argument,
                     fileError(filename, " " + refused.reason() +
                                             (missing ? ". Choose an MTF file that exists, or another PSF model." : "")));
  }
}

Table readTable(const QString& filename) {
  Table table;
  const std::string text = fileText(filename);
  QBuffer file;
  file.setData(QByteArray::fromRawData(text.data(), int(text.size())));
  file.open(QIODevice::ReadOnly | QIODevice::Text);
  QTextStream in(&file);
  int lineNumber = 0;
  while (!in.atEnd()) {
    const QString line = in.readLine();
    ++lineNumber;
    const QStringList fields = line.split(';', Qt::SkipEmptyParts);
    if (fields.size() != 2) {
      KVR_THROW_SILENT(std::invalid_argument,
                       fileError(filename, " is invalid. Line " + std::to_string(lineNumber) +
                                               " contains an incorrect number values.\nLine content is:\n" +
                                               kvr::excerpt(line.toStdString())));
    }
    const float frequency = fields[0].toFloat(), value = fields[1].toFloat();
    // Kept, an infinite sample would be saved as null and come back as 0,
    // and its filter would be no number at all.
    if (std::isinf(frequency) || std::isinf(value)) {
      KVR_THROW_SILENT(std::invalid_argument,
                       fileError(filename, " is invalid. Line " + std::to_string(lineNumber) +
                                               " holds a number beyond the range of a float (at most 3.40282e+38).\n"
                                               "Line content is:\n" + kvr::excerpt(line.toStdString())));
    }
    table.frequencies.push_back(frequency);
    table.values.push_back(value > 0.0f ? value : 0.0f);
  }
  return table;
}

// A zero or negative step, or a zero response at frequency 0, would make every
// filter built from the curve zero or NaN; refuse the file instead.
void checkCurve(const QString& filename, float step, float first) {
  if (!(step > 0.0f)) {
    KVR_THROW_SILENT(std::invalid_argument,
                     fileError(filename, " is invalid. Its second frequency must be greater than its first "
                                         "(frequency step " + QString::number(step).toStdString() + ")."));
  }
  if (!(first > 0.0f)) {
    KVR_THROW_SILENT(std::invalid_argument,
                     fileError(filename, " is invalid. Its first value (the MTF at frequency 0) must be "
                                         "greater than 0."));
  }
}

}  // namespace

void MTF::loadFile() {
  if (filename.isEmpty()) return;
  Table table = readTable(filename);
  if (table.frequencies.size() < 2) {
    KVR_THROW_SILENT(std::invalid_argument,
                     fileError(filename, " doesn't contain enough lines. It should contain at least 2 lines."));
  }
  const float step = table.frequencies[1] - table.frequencies[0];
  checkCurve(filename, step, table.values[0]);
  Fs = step;
  data = std::move(table.values);
}
