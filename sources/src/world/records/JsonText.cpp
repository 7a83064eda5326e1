#include "JsonText.h"

#include "common/core/MemoryRoom.h"
#include "common/core/NumericUtils.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>

namespace jsontext {

namespace {

constexpr int kIndent = 4;
// The numbers of an array go on lines of about this many bytes after the
// indent; an array that fits whole on one stays on its member's line.
constexpr std::size_t kNumberLine = 100;

void append(std::string& out, const QByteArray& bytes) { out.append(bytes.constData(), std::size_t(bytes.size())); }

bool plainAscii(const QString& text) {
  for (const QChar c : text) {
    const ushort u = c.unicode();
    if (u < 0x20 || u >= 0x7f || u == '"' || u == '\\') return false;
  }
  return true;
}

// As Qt quotes it: control characters, quotes and backslashes escaped, the
// rest in UTF-8.
void appendString(std::string& out, const QString& text) {
  if (plainAscii(text)) {
    out += '"';
    append(out, text.toLatin1());
    out += '"';
    return;
  }
  const QByteArray quoted = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  out.append(quoted.constData() + 1, std::size_t(quoted.size()) - 2);
}

// As Qt writes a number (a whole one stored as a double too): in fixed notation when whole, any other in the
// shortest form that reads back to it, and null for what JSON cannot hold.
void appendNumber(std::string& out, const QJsonValue& value) {
  const double d = value.toDouble();
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  const double magnitude = std::fabs(d);
  const bool whole = magnitude < 18446744073709551616.0 && magnitude == std::floor(magnitude);
  append(out, QByteArray::number(d, whole ? 'f' : 'g', QLocale::FloatingPointShortest));
}

// The fewest digits that read back, through a double, to the same float; a
// value that is no float, or whose digits would not, as Qt writes it.
void appendFloat(std::string& out, const QJsonValue& value) {
  const double d = value.toDouble();
  const float f = static_cast<float>(d);
  if (std::isfinite(d) && double(f) == d) {
    char digits[32];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, f);
    double back = 0;
    const std::from_chars_result read = std::from_chars(digits, written.ptr, back);
    const float again = static_cast<float>(back);
    if (written.ec == std::errc() && read.ec == std::errc() && std::memcmp(&again, &f, sizeof f) == 0) {
      out.append(digits, written.ptr);
      return;
    }
  }
  appendNumber(out, value);
}

bool allNumbers(const QJsonArray& array) {
  if (array.isEmpty()) return false;
  for (const QJsonValue& v : array)
    if (!v.isDouble()) return false;
  return true;
}

class Writer {
public:
  explicit Writer(const std::vector<KeyPath>& singlePrecision) : singlePrecision_(singlePrecision) {}

  Text document(const QJsonObject& object) {
    Text text;
    text.bytes += "{\n";
    int i = 0;
    for (auto it = object.begin(); it != object.end(); ++it, ++i) {
      Text::Member written{it.key().toStdString(), text.bytes.size()};
      path_.push_back(written.key);
      member(text.bytes, it.key(), it.value(), 1);
      path_.pop_back();
      text.bytes += i + 1 < object.size() ? ",\n" : "\n";
      written.end = text.bytes.size();
      text.members.push_back(std::move(written));
    }
    text.bytes += "}\n";
    text.longestLine = kvr::longestLine(text.bytes);
    return text;
  }

private:
  static void indent(std::string& out, int level) { out.append(std::size_t(kIndent * level), ' '); }

  void member(std::string& out, const QString& key, const QJsonValue& value, int level) {
    indent(out, level);
    appendString(out, key);
    out += ": ";
    this->value(out, value, level);
  }

  void value(std::string& out, const QJsonValue& v, int level) {
    switch (v.type()) {
      case QJsonValue::Null:
      case QJsonValue::Undefined: out += "null"; break;
      case QJsonValue::Bool: out += v.toBool() ? "true" : "false"; break;
      case QJsonValue::Double: appendNumber(out, v); break;
      case QJsonValue::String: appendString(out, v.toString()); break;
      case QJsonValue::Array: array(out, v.toArray(), level); break;
      case QJsonValue::Object: object(out, v.toObject(), level); break;
    }
  }

  void object(std::string& out, const QJsonObject& o, int level) {
    out += "{\n";
    int i = 0;
    for (auto it = o.begin(); it != o.end(); ++it, ++i) {
      path_.push_back(it.key().toStdString());
      member(out, it.key(), it.value(), level + 1);
      path_.pop_back();
      out += i + 1 < o.size() ? ",\n" : "\n";
    }
    indent(out, level);
    out += '}';
  }

  void array(std::string& out, const QJsonArray& a, int level) {
    if (allNumbers(a)) return numbers(out, a, level);
    out += "[\n";
    for (int i = 0; i < a.size(); ++i) {
      indent(out, level + 1);
      value(out, a.at(i), level + 1);
      out += i + 1 < a.size() ? ",\n" : "\n";
    }
    indent(out, level);
    out += ']';
  }

  // "[0, 0, 0]" when it fits on a line, else lines of numbers between the brackets.
  void numbers(std::string& out, const QJsonArray& a, int level) {
    const bool single = std::find(singlePrecision_.begin(), singlePrecision_.end(), path_) != singlePrecision_.end();
    const std::string pad(std::size_t(kIndent * (level + 1)), ' ');
    std::string block = pad, number;
    std::size_t lineStart = 0;
    bool broken = false;
    for (int i = 0; i < a.size(); ++i) {
      number.clear();
      single ? appendFloat(number, a.at(i)) : appendNumber(number, a.at(i));
      if (i > 0 && block.size() - lineStart - pad.size() + 2 + number.size() > kNumberLine) {
        block += ",\n";
        lineStart = block.size();
        block += pad;
        broken = true;
      } else if (i > 0) {
        block += ", ";
      }
      block += number;
    }
    if (!broken) {
      out += '[';
      out.append(block, pad.size(), std::string::npos);
      out += ']';
      return;
    }
    out += "[\n";
    out += block;
    out += '\n';
    indent(out, level);
    out += ']';
  }

  const std::vector<KeyPath>& singlePrecision_;
  KeyPath path_;
};

std::string sizeText(double bytes) { return bytesText(bytes).toStdString(); }

}  // namespace

Text write(const QJsonObject& object, const std::vector<KeyPath>& singlePrecision) {
  return Writer(singlePrecision).document(object);
}

Beyond beyondReader(const Text& text, const kvr::TextLimits& limits) {
  const std::string_view bytes = text.bytes;
  // The member that takes most of what is beyond: its bytes, its longest line or its memory.
  const auto largest = [&](std::string why, const auto& measure) {
    Beyond beyond{std::move(why), {}};
    double most = -1;
    for (const Text::Member& m : text.members)
      if (const double taken = measure(bytes.substr(m.begin, m.end - m.begin)); taken > most)
        most = taken, beyond.member = m.key;
    if (most >= 0) beyond.why += " (\"" + beyond.member + "\" takes " + sizeText(most) + " of it)";
    return beyond;
  };
  if (std::string why = kvr::beyondLimits(bytes, limits); !why.empty()) {
    if (bytes.size() > limits.maxBytes) return largest(std::move(why), [](std::string_view m) { return double(m.size()); });
    return largest(std::move(why), [](std::string_view m) { return double(kvr::longestLine(m)); });
  }
  const double memory = shapeOf(bytes).memory();
  if (memory > double(limits.maxParsed))
    return largest("would take " + sizeText(memory) + " of memory to read, and " + limits.kind + " takes at most " +
                       sizeText(double(limits.maxParsed)),
                   [](std::string_view m) { return shapeOf(m).memory(); });
  return {};
}

// Measured with Qt 5.15: an object or array holding anything takes up to 128
// bytes (its container, an object's table of keys, and the growth of both), a
// key or value up to 32, a text up to two bytes a character. An empty object
// or array is a value and no more.
double Shape::memory() const {
  return 128.0 * double(containers) + 32.0 * double(elements) + 2.0 * double(stringBytes);
}

Shape shapeOf(std::string_view text) {
  Shape shape;
  bool inString = false;
  bool opened = false;  // the last token opened an object or an array
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
        shape.stringBytes += 2;
      } else if (c == '"') {
        inString = false;
      } else {
        ++shape.stringBytes;
      }
      continue;
    }
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (opened && c != '}' && c != ']') {
      ++shape.containers;
      ++shape.elements;  // the first; a comma counts each further one
    }
    opened = c == '{' || c == '[';
    if (c == '"') inString = true;
    if (c == ',' || c == ':') ++shape.elements;
  }
  return shape;
}

QJsonDocument parse(const boost::filesystem::path& path, std::string_view text, const kvr::TextLimits& limits,
                    QJsonParseError& error, double madePerContainer) {
  const Shape shape = shapeOf(text);
  const double memory = shape.memory() + madePerContainer * double(shape.containers);
  const std::string holds = "it holds " + std::to_string(shape.containers) + " objects and arrays with " +
                            std::to_string(shape.elements) + " keys and values, which take about " +
                            sizeText(memory) + " of memory to read";
  if (memory > double(limits.maxParsed))
    throw kvr::FileRefused(path, std::string("is not ") + limits.kind + ": " + holds + ", and one takes at most " +
                                     sizeText(double(limits.maxParsed)),
                           true);
  if (const std::string shortfall = kvr::roomShortfall(memory); !shortfall.empty())
    throw kvr::FileRefused(path, "cannot be read: " + holds + "; that needs " + shortfall, true);
  try {
    return QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), int(text.size())), &error);
  } catch (const std::bad_alloc&) {
    throw kvr::noMemoryFor(path, limits);
  }
}

}  // namespace jsontext
