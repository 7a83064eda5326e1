#include "JsonConversions.h"

#include "common/core/UserMessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>

#include <cmath>
#include <limits>
#include <vector>

namespace recordjson {

namespace {

struct ReadState {
  ConversionReport* report = nullptr;
  std::vector<std::string> path;
};

// Each reading thread (the desktop program's loading worker, the console
// program's main thread) has its own report and path.
thread_local ReadState state;

std::string fullKey(const std::string& key) {
  std::string full;
  for (const std::string& part : state.path) full += part + ".";
  return full + key;
}

}  // namespace

std::string Conversion::message(const std::string& key) const {
  return (QString::fromStdString(key) + " = " + written + ": " +
          QObject::tr("%1 is expected; read as %2.").arg(expected, readAs))
      .toStdString();
}

ConversionReport::ConversionReport() : outer_(state.report) { state.report = this; }

ConversionReport::~ConversionReport() { state.report = outer_; }

KeyPath::KeyPath(const std::string& part) { state.path.push_back(part); }

KeyPath::~KeyPath() { state.path.pop_back(); }

namespace {

// What a quote keeps of a list or an object, with room for "...]".
constexpr int kQuoted = 96;

QString compactJson(const QJsonValue& v) {
  return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// The value as the file writes it, element by element until about kQuoted
// characters are written: a list of a million numbers or a text of megabytes
// is never written out whole to be cut.
QString writtenStart(const QJsonValue& v) {
  if (v.isString()) {
    const std::string text = v.toString().toStdString();
    return compactJson(QString::fromStdString(text.size() > 2 * kQuoted ? kvr::excerpt(text) : text));
  }
  if (!v.isArray() && !v.isObject()) return compactJson(v);
  QString written = v.isArray() ? "[" : "{";
  // The first element always, the others while they fit.
  const auto add = [&written](const QString& element) {
    const bool first = written.size() == 1;
    if (!first && written.size() + 1 + element.size() > kQuoted) return false;
    written += (first ? "" : ",") + element;
    return true;
  };
  bool whole = true;
  if (v.isArray()) {
    for (const QJsonValue& element : v.toArray())
      if (!(whole = add(writtenStart(element)))) break;
  } else {
    const QJsonObject object = v.toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
      if (!(whole = add(compactJson(it.key()) + ":" + writtenStart(it.value())))) break;
  }
  return written + (whole ? "" : "...") + (v.isArray() ? "]" : "}");
}

}  // namespace

// A value of the file as it was written, shortened: a key may hold a whole
// list or a long text where a number was expected.
QString storedText(const QJsonValue& v) {
  if (v.isDouble()) return QString::number(v.toDouble());
  return QString::fromStdString(kvr::excerpt(writtenStart(v).toStdString()));
}

void noteConversion(const QJsonValue& v, const std::string& key, bool kept, const QString& expected,
                    const QString& readAs) {
  if (kept || v.isUndefined() || !state.report) return;
  state.report->conversions[fullKey(key)] = Conversion{storedText(v), expected, readAs};
}

double readNumber(const QJsonValue& v, const std::string& key) {
  noteConversion(v, key, v.isDouble(), QObject::tr("a number"), "0");
  return v.toDouble(0);
}

bool readBool(const QJsonValue& v, const std::string& key) {
  noteConversion(v, key, v.isBool(), QObject::tr("true or false"), "false");
  return v.toBool(false);
}

std::string readText(const QJsonValue& v, const std::string& key) {
  noteConversion(v, key, v.isString(), QObject::tr("a text in double quotes"), "\"\"");
  return v.toString().toStdString();
}

QJsonObject readObject(const QJsonValue& v, const std::string& key) {
  noteConversion(v, key, v.isObject(), QObject::tr("an object in braces"), "{}");
  return v.toObject();
}

QJsonArray readArray(const QJsonValue& v, const std::string& key) {
  noteConversion(v, key, v.isArray(), QObject::tr("a list in brackets"), "[]");
  return v.toArray();
}

std::int64_t readWhole(const QJsonValue& v, const std::string& key, std::int64_t low, std::int64_t high) {
  // Qt writes integers beyond 2^53 as their nearest double (the largest
  // 64-bit value as 2^63, which only that value can have produced).
  constexpr double two63 = 9223372036854775808.0;
  const double d = v.toDouble(std::nan(""));
  std::int64_t whole = 0;
  if (v.isDouble() && std::isfinite(d) && d == std::floor(d) && d >= -two63 && d <= two63) {
    const std::int64_t i = (d == two63) ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(d);
    if (i >= low && i <= high) whole = i;
  }
  const bool kept = v.isDouble() && double(whole) == d;
  noteConversion(v, key, kept,
                 QObject::tr("a whole number from %1 to %2").arg(QString::number(low), QString::number(high)), "0");
  return whole;
}

std::int32_t readInt32(const QJsonValue& v, const std::string& key) {
  return static_cast<std::int32_t>(
      readWhole(v, key, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::string elementKey(const std::string& list, int index) { return list + "[" + std::to_string(index) + "]"; }

}  // namespace recordjson
