#pragma once
// Values of the wrong JSON type in a project file. The readers convert them
// as older versions did (a text where a number belongs reads as 0, a number
// where an object belongs as an empty object, ...), so that old files still
// load; while a ConversionReport lives on the reading thread, each such value
// is noted in it under the path of keys that leads to it ("screen.maxCount",
// "filters[0].length"), with the value as the file holds it.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <map>
#include <string>

namespace recordjson {

struct Conversion {
  QString written;   // the value as the file holds it, in JSON text
  QString expected;  // "a number", "a whole number", "true or false", ...
  QString readAs;    // what the reader took instead: 0 for every numeric key
  // "<key> = <written>: <expected> is expected; read as <readAs>."
  std::string message(const std::string& key) const;
};

using Conversions = std::map<std::string, Conversion>;

// Collects the conversions of the reads on its thread while it lives; reports
// nest, the innermost collecting.
class ConversionReport {
public:
  ConversionReport();
  ~ConversionReport();
  ConversionReport(const ConversionReport&) = delete;
  ConversionReport& operator=(const ConversionReport&) = delete;
  Conversions conversions;

private:
  ConversionReport* outer_;
};

// Names the keys read while it lives as parts of `part` ("screen", "filters[0]").
class KeyPath {
public:
  explicit KeyPath(const std::string& part);
  ~KeyPath();
  KeyPath(const KeyPath&) = delete;
  KeyPath& operator=(const KeyPath&) = delete;
};

// The value as a message shows it: a number in short form, else its JSON text
// (its first 100 characters).
QString storedText(const QJsonValue& v);

// Notes `v` read under `key` unless it is absent or `kept` (converted as written).
void noteConversion(const QJsonValue& v, const std::string& key, bool kept, const QString& expected,
                    const QString& readAs);

// The conversions of the reading rules, each noting a value it cannot keep.
double readNumber(const QJsonValue& v, const std::string& key);
bool readBool(const QJsonValue& v, const std::string& key);
std::string readText(const QJsonValue& v, const std::string& key);
QJsonObject readObject(const QJsonValue& v, const std::string& key);
QJsonArray readArray(const QJsonValue& v, const std::string& key);
// A JSON number that is a whole number within [low, high], else 0.
std::int64_t readWhole(const QJsonValue& v, const std::string& key, std::int64_t low, std::int64_t high);
std::int32_t readInt32(const QJsonValue& v, const std::string& key);

// `read` called on the object under `key`, the keys it reads named as parts of `key`.
template <class Read>
auto readNested(const QJsonValue& v, const std::string& key, Read&& read) {
  const QJsonObject object = readObject(v, key);
  const KeyPath path(key);
  return read(object);
}

// "<list>[<index>]", the key of an element of a list.
std::string elementKey(const std::string& list, int index);

}  // namespace recordjson
