/*
 * Hands the same QJsonObject to binaryjson::write and to QJsonDocument::toBinaryData and requires
 * equal bytes. Both suites go through expectQtsForm: one over the named rows of kFormCases, the
 * other over objects that RandomDocument draws from seeds 1 to 300. Qt's own output is the
 * reference, so no expected bytes are stored here.
 */
#include "world/BinaryJsonForm.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The form Qt itself writes: what every stored project and series digest
// was taken over.
QByteArray qtForm(const QJsonObject& o) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  return QJsonDocument(o).toBinaryData();
#pragma GCC diagnostic pop
}

// The sink appends each piece as it comes, so the result is right only if the writer emits its
// bytes in file order. The count it returns goes out through `size`, to be checked against the
// bytes received.
QByteArray ourForm(const QJsonObject& o, std::uint64_t* size = nullptr) {
  QByteArray bytes;
  const std::uint64_t written =
      binaryjson::write(o, [&bytes](const char* b, std::size_t n) { bytes.append(b, int(n)); });
  if (size) *size = written;
  return bytes;
}

// Where the two forms first part, for a readable failure.
std::string firstDifference(const QByteArray& ours, const QByteArray& qt) {
  // The loop stops at the shorter form. If one form is merely a prefix of the other, no byte
  // differs and the two sizes are reported instead.
  const int common = std::min(ours.size(), qt.size());
  for (int i = 0; i < common; ++i)
    if (ours[i] != qt[i]) return "byte " + std::to_string(i) + " of " + std::to_string(qt.size());
  return "sizes " + std::to_string(ours.size()) + " and " + std::to_string(qt.size());
}

void expectQtsForm(const QJsonObject& o) {
  std::uint64_t size = 0;
  const QByteArray ours = ourForm(o, &size), qt = qtForm(o);
  // EXPECT rather than ASSERT, so the returned size is still checked when the bytes differ.
  EXPECT_TRUE(ours == qt) << firstDifference(ours, qt);
  EXPECT_EQ(size, std::uint64_t(ours.size()));
}

QString repeated(QChar c, int n) { return QString(n, c); }

QJsonObject nested(int depth) {
  QJsonObject o{{"leaf", 1.5}};
  // Each turn puts the object so far inside an array inside a new object: nested(1) is {"a":
  // [{"leaf": 1.5}, 0], "b": true}. A depth of 60 therefore puts 120 containers around the leaf.
  for (int i = 0; i < depth; ++i) o = QJsonObject{{"a", QJsonArray{o, i}}, {"b", i % 2 == 0}};
  return o;
}

struct FormCase {
  const char* name;
  std::function<QJsonObject()> object;
};

// Each row holds values at the edges of the form's rules: numbers held in
// the value word or not, Latin-1 texts and keys or UTF-16 ones (of odd and
// even lengths, at the Latin-1 length bound), key order by UTF-16 code
// units, empty and nested arrays and objects.
const FormCase kFormCases[] = {
    {"empty object", [] { return QJsonObject(); }},
    {"one member", [] { return QJsonObject{{"d0", 0.3}}; }},
    {"whole numbers at the word's bound",
     [] {
       // Minus zero equals zero in a comparison and differs only in its sign bit. The last number
       // is 2^53 + 1, the first whole number a double cannot hold.
       return QJsonObject{{"zero", 0},         {"minus zero", -0.0},  {"one", 1},
                          {"minus one", -1},   {"2^25", 33554432},    {"2^26-1", 67108863},
                          {"2^26", 67108864},  {"-(2^26-1)", -67108863}, {"-2^26", -67108864},
                          {"half", 0.5},       {"2^25+0.5", 33554432.5}, {"3e9", 3e9},
                          {"large", 1e300},    {"tiny", 1e-300},      {"int64", qint64(9007199254740993LL)}};
     }},
    {"numbers that are not finite",
     [] {
       return QJsonObject{{"nan", std::nan("")},
                          {"inf", std::numeric_limits<double>::infinity()},
                          {"-inf", -std::numeric_limits<double>::infinity()}};
     }},
    {"booleans and null", [] { return QJsonObject{{"t", true}, {"f", false}, {"n", QJsonValue()}}; }},
    {"texts of every length modulo four",
     [] {
       return QJsonObject{{"0", ""}, {"1", "a"}, {"2", "ab"}, {"3", "abc"}, {"4", "abcd"}, {"5", "abcde"}};
     }},
    {"Latin-1 and UTF-16 texts",
     [] {
       // The accented letter fits Latin-1, the Greek one does not. "odd" is one UTF-16 unit,
       // "even" two, and "pair" is a single character made of two surrogates.
       return QJsonObject{{"latin", QString::fromUtf8("caf\xc3\xa9")},
                          {"odd", QString::fromUtf8("\xcf\x80")},
                          {"even", QString::fromUtf8("\xcf\x80\xcf\x80")},
                          {"pair", QString::fromUtf8("\xf0\x9f\x98\x80")},
                          {"longest Latin-1", repeated('x', 0x7fff)},
                          {"beyond Latin-1 length", repeated('y', 0x8000)}};
     }},
    {"keys in UTF-16 order",
     [] {
       QJsonObject o;
       // U+1F600 is stored as the units d83d de00, so it sorts before U+E000 and U+FFFF here,
       // although its code point is the largest. Sorting by UTF-8 bytes would put it last.
       for (const char* key : {"b", "B", "a", "ab", "Z", "\xc3\xa4", "\xc3\xa9", "\xcf\x80", "\xf0\x9f\x98\x80",
                               "\xef\xbf\xbf", "\xee\x80\x80", ""})
         o[QString::fromUtf8(key)] = QString::fromUtf8(key);
       // One unit past 0x7fff, so the length bound is tried on a key as well as on a text.
       o[repeated('k', 0x8000)] = 1;
       return o;
     }},
    {"empty and nested containers",
     [] {
       return QJsonObject{{"empty array", QJsonArray()},
                          {"empty object", QJsonObject()},
                          {"arrays", QJsonArray{QJsonArray(), QJsonArray{QJsonArray{1, "x"}}, QJsonObject()}},
                          {"object", QJsonObject{{"inner", QJsonObject{{"x", QJsonArray{true, 2.5}}}}}}};
     }},
    {"deep nesting", [] { return nested(60); }},
    {"a table of samples",
     [] {
       QJsonArray samples;
       // The first sample is exactly 1, a whole number; the later ones are fractions falling to
       // about 2e-9.
       for (int i = 0; i < 20000; ++i) samples.append(std::exp(-i * 1e-3));
       return QJsonObject{{"mtf", QJsonObject{{"data", samples}, {"Fs", 0.001}, {"model", 4}}}};
     }},
};

void PrintTo(const FormCase& row, std::ostream* os) { *os << row.name; }

class BinaryJsonForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(BinaryJsonForm, IsQtsFormByteForByte) { expectQtsForm(GetParam().object()); }

INSTANTIATE_TEST_SUITE_P(Objects, BinaryJsonForm, ::testing::ValuesIn(kFormCases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           // GoogleTest takes only letters, digits and underscores here, so
                           // "Latin-1 and UTF-16 texts" becomes "Latin_1_and_UTF_16_texts". Row
                           // names must still differ after this replacement.
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// Objects no one wrote by hand: mixed types, lengths and depths from a fixed
// seed, so that a rule the rows above miss still shows.
class RandomDocument {
public:
  explicit RandomDocument(unsigned seed) : random_(seed) {}

  QJsonObject object(int depth) {
    QJsonObject o;
    // The count is drawn once, before the loop. A key drawn twice overwrites its first value, so
    // the object may end with fewer members than that.
    for (int n = pick(0, 6); n > 0; --n) o[text()] = value(depth);
    return o;
  }

private:
  // Both bounds are included. The standard leaves the distribution's method to the library, so a
  // seed repeats its object only with the same standard library.
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  QString text() {
    // 0xff and 0x100 lie on either side of the Latin-1 limit. The surrogates 0xd83d and 0xde00 are
    // drawn separately, so unpaired ones occur too. The pick in the loop below must match the ten
    // units.
    static const char16_t kUnits[] = {u'a', u'Z', u'0', 0xe9, 0xff, 0x100, 0x3c0, 0xd83d, 0xde00, 0xffff};
    QString s;
    for (int n = pick(0, 9); n > 0; --n) s.append(QChar(kUnits[pick(0, 9)]));
    return s;
  }

  QJsonValue number() {
    switch (pick(0, 3)) {
      // The range reaches past 2^26 = 67108864 on both sides, so whole numbers fall within and
      // beyond that bound.
      case 0: return pick(-70000000, 70000000);
      // Gives exact binary fractions and large whole numbers: 3 with exponent -2 is 0.75, with
      // exponent 30 it is 3221225472.
      case 1: return std::ldexp(double(pick(-1000, 1000)), pick(-30, 30));
      case 2: return std::uniform_real_distribution<double>(-1e6, 1e6)(random_);
      default: return 0.0;
    }
  }

  QJsonValue value(int depth) {
    // From depth 4 on only the first four cases can be drawn, none of them a container. This ends
    // the recursion: from object(0), containers nest at most five deep.
    switch (pick(0, depth > 3 ? 3 : 5)) {
      case 0: return number();
      case 1: return text();
      case 2: return pick(0, 1) == 1;
      case 3: return QJsonValue();
      case 4: {
        QJsonArray a;
        for (int n = pick(0, 8); n > 0; --n) a.append(value(depth + 1));
        return a;
      }
      default: return object(depth + 1);
    }
  }

  std::mt19937 random_;
};

TEST(BinaryJsonFormOfRandomObjects, IsQtsFormByteForByte) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    // Names the seed in a failure, which is enough to build the same object again.
    SCOPED_TRACE("seed " + std::to_string(seed));
    expectQtsForm(RandomDocument(seed).object(0));
  }
}

}  // namespace
