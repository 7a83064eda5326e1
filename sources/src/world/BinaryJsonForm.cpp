#include "world/BinaryJsonForm.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace binaryjson {

namespace {

// The layout Qt 5 reads and writes: the tag "qbjs" and version 1, then the
// root object. An array or an object is a head of three words (its size;
// its length, shifted, with 1 for an object; where its table starts), the
// data of its values, then its table: one value word per element of an
// array, the offset of each entry of an object in the order of the keys.
// An entry is a value word, the key, then the value's data. A value word
// holds the type (3 bits), whether a number is held in the word or a text
// is Latin-1 (1 bit), whether the key is Latin-1 (1 bit), and 27 bits: the
// number, the boolean, or the offset of the data from the head of the array
// or object. Every piece takes a multiple of four bytes; numbers are
// little-endian.

enum Type : std::uint32_t { Null = 0, Bool = 1, Double = 2, String = 3, Array = 4, Object = 5 };

constexpr std::uint32_t kTag = 0x736a6271;  // "qbjs"
constexpr std::uint64_t kHead = 12;
constexpr int kLatin1Longest = 0x7fff;
constexpr std::uint32_t kField = (std::uint32_t(1) << 27) - 1;

std::uint64_t aligned(std::uint64_t size) { return (size + 3) & ~std::uint64_t(3); }

// A whole number below 2^26 in magnitude is kept in its value word; Qt tells
// it by the exponent and the fraction's bits, so that 0 (whose exponent is
// below that of 1) takes eight bytes like any fraction.
std::optional<std::int32_t> inWord(double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  const int exponent = int((bits >> 52) & 0x7ff) - 1023;
  if (exponent < 0 || exponent > 25) return std::nullopt;
  const std::uint64_t fraction = bits & 0x000fffffffffffffULL;
  if (fraction & (0x000fffffffffffffULL >> exponent)) return std::nullopt;
  const auto magnitude = std::int32_t((fraction | (std::uint64_t(1) << 52)) >> (52 - exponent));
  return (bits >> 63) ? -magnitude : magnitude;
}

bool isLatin1(const QString& s) {
  if (s.size() > kLatin1Longest) return false;
  return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x100; });
}

std::uint64_t textSize(const QString& s) {
  return isLatin1(s) ? aligned(2 + std::uint64_t(s.size())) : aligned(4 + 2 * std::uint64_t(s.size()));
}

// An object's keys in the order of its table: by UTF-16 code units, which is
// how Qt's search places each key it inserts.
QStringList keysInTableOrder(const QJsonObject& object) {
  QStringList keys = object.keys();
  std::sort(keys.begin(), keys.end());
  return keys;
}

// The first pass: the size of every array and object, in the order the
// second pass meets them (each before its contents).
class Measure {
public:
  std::vector<std::uint64_t> sizes;

  // The bytes a value's data takes (none for one held in its value word).
  std::uint64_t data(const QJsonValue& v) {
    switch (v.type()) {
      case QJsonValue::Double: return inWord(v.toDouble()) ? 0 : 8;
      case QJsonValue::String: return textSize(v.toString());
      case QJsonValue::Array: return array(v.toArray());
      case QJsonValue::Object: return object(v.toObject());
      default: return 0;
    }
  }

  std::uint64_t array(const QJsonArray& a) {
    const std::size_t at = open();
    std::uint64_t size = kHead;
    for (const QJsonValue& v : a) size += 4 + data(v);
    return sizes[at] = size;
  }

  std::uint64_t object(const QJsonObject& o) {
    const std::size_t at = open();
    std::uint64_t size = kHead;
    for (const QString& key : keysInTableOrder(o)) size += 4 + 4 + textSize(key) + data(o.value(key));
    return sizes[at] = size;
  }

private:
  std::size_t open() {
    sizes.push_back(0);
    return sizes.size() - 1;
  }
};

// The second pass: the bytes in order, gathered into pieces for the sink.
class Writer {
public:
  Writer(const std::vector<std::uint64_t>& sizes, const Sink& sink) : sizes_(sizes), sink_(sink) {
    buffer_.reserve(kPiece);
  }
  ~Writer() { flush(); }

  void document(const QJsonObject& root) {
    word(kTag);
    word(1);
    object(root);
  }

private:
  static constexpr std::size_t kPiece = 1 << 16;

  void flush() {
    if (!buffer_.empty()) sink_(buffer_.data(), buffer_.size());
    buffer_.clear();
  }
  void byte(std::uint8_t b) {
    buffer_.push_back(char(b));
    if (buffer_.size() == kPiece) flush();
  }
  void word(std::uint32_t w) {
    for (int shift = 0; shift < 32; shift += 8) byte(std::uint8_t(w >> shift));
  }
  void number(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    for (int shift = 0; shift < 64; shift += 8) byte(std::uint8_t(bits >> shift));
  }
  void padTo(std::uint64_t written) {
    for (std::uint64_t i = written; i < aligned(written); ++i) byte(0);
  }
  // A Latin-1 text as its length in 16 bits and a byte a character; any
  // other as its length in 32 bits and its UTF-16 code units.
  void text(const QString& s) {
    const auto length = std::uint32_t(s.size());
    if (isLatin1(s)) {
      byte(std::uint8_t(length));
      byte(std::uint8_t(length >> 8));
      for (QChar c : s) byte(std::uint8_t(c.unicode()));
      padTo(2 + std::uint64_t(length));
      return;
    }
    word(length);
    for (QChar c : s) {
      byte(std::uint8_t(c.unicode()));
      byte(std::uint8_t(c.unicode() >> 8));
    }
    padTo(4 + 2 * std::uint64_t(length));
  }

  // The value word of `v` whose data, if any, starts `at` bytes from the
  // head of its array or object.
  static std::uint32_t valueWord(const QJsonValue& v, std::uint64_t at, bool latin1Key) {
    std::uint32_t type = Null, small = 0, field = 0;
    switch (v.type()) {
      case QJsonValue::Bool: type = Bool, field = v.toBool() ? 1 : 0; break;
      case QJsonValue::Double:
        type = Double;
        if (const auto n = inWord(v.toDouble())) small = 1, field = std::uint32_t(*n);
        else field = std::uint32_t(at);
        break;
      case QJsonValue::String: type = String, small = isLatin1(v.toString()), field = std::uint32_t(at); break;
      case QJsonValue::Array: type = Array, field = std::uint32_t(at); break;
      case QJsonValue::Object: type = Object, field = std::uint32_t(at); break;
      default: break;
    }
    return type | small << 3 | std::uint32_t(latin1Key) << 4 | (field & kField) << 5;
  }

  // Writes the value's data; returns the bytes it took.
  std::uint64_t data(const QJsonValue& v) {
    switch (v.type()) {
      case QJsonValue::Double: {
        const double d = v.toDouble();
        if (inWord(d)) return 0;
        number(d);
        return 8;
      }
      case QJsonValue::String: {
        const QString s = v.toString();
        text(s);
        return textSize(s);
      }
      case QJsonValue::Array: return array(v.toArray());
      case QJsonValue::Object: return object(v.toObject());
      default: return 0;
    }
  }

  // An empty array or object has no table: its offset is 0.
  void head(std::uint64_t size, std::uint32_t length, bool isObject) {
    word(std::uint32_t(size));
    word(length << 1 | std::uint32_t(isObject));
    word(length ? std::uint32_t(size - 4 * std::uint64_t(length)) : 0);
  }

  std::uint64_t array(const QJsonArray& a) {
    const std::uint64_t size = sizes_[next_++];
    head(size, std::uint32_t(a.size()), false);
    std::vector<std::uint32_t> table;
    table.reserve(std::size_t(a.size()));
    std::uint64_t at = kHead;
    for (const QJsonValue& v : a) {
      table.push_back(valueWord(v, at, false));
      at += data(v);
    }
    for (const std::uint32_t w : table) word(w);
    return size;
  }

  std::uint64_t object(const QJsonObject& o) {
    const std::uint64_t size = sizes_[next_++];
    const QStringList keys = keysInTableOrder(o);
    head(size, std::uint32_t(keys.size()), true);
    std::vector<std::uint32_t> table;
    table.reserve(std::size_t(keys.size()));
    std::uint64_t at = kHead;
    for (const QString& key : keys) {
      table.push_back(std::uint32_t(at));
      const QJsonValue v = o.value(key);
      const std::uint64_t dataAt = at + 4 + textSize(key);
      word(valueWord(v, dataAt, isLatin1(key)));
      text(key);
      at = dataAt + data(v);
    }
    for (const std::uint32_t offset : table) word(offset);
    return size;
  }

  const std::vector<std::uint64_t>& sizes_;
  std::size_t next_ = 0;
  const Sink& sink_;
  std::vector<char> buffer_;
};

}  // namespace

std::uint64_t write(const QJsonObject& object, const Sink& sink) {
  if (object.isEmpty()) return 0;
  Measure measure;
  const std::uint64_t size = 8 + measure.object(object);
  Writer(measure.sizes, sink).document(object);
  return size;
}

}  // namespace binaryjson
