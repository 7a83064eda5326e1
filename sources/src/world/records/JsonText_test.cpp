// The JSON text of the program's documents: Qt's indented form but for arrays
// of numbers, which read back bit for bit; the shape of a text counted before
// it is parsed; a reader's bounds held by the writer.

#include "JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

// A parse error is only an EXPECT, so a caller gets an empty object back and goes on; its own size
// check then has to stop it before it indexes.
QJsonObject parsed(const std::string& text) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  return document.object();
}

// Compares representations rather than values: == would take 0.0 and -0.0 for the same number,
// though their sign bits differ.
template <class T>
bool sameBits(T a, T b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Everything Qt writes but an array of numbers: its text is Qt's own.
TEST(JsonText, WritesQtsIndentedFormOfEverythingButNumberArrays) {
  // A quote, a backslash, control characters, 0x7f and characters of two to four UTF-8 bytes each
  // make plainAscii false, so this text goes through Qt's own quoting.
  QJsonObject inner{{"text", QString::fromUtf8("a\"b\\c\n\t\x01\x7f \xc3\xa9 \xe2\x82\xac/ \xf0\x9f\x98\x80")},
                    {"whole", 5}};
  // No array here holds numbers alone, since that is where the two texts part. "list" ends in a
  // number but is mixed, so it keeps one entry a line, and an empty array counts as no number
  // array. 1e16 is below 2^64 and is written in fixed notation, 1e21 is above it and is not; NaN
  // and infinity become null.
  const QJsonObject cases[] = {
      {},
      {{"emptyArray", QJsonArray()}, {"emptyObject", QJsonObject()}},
      {{"int", 5}, {"large", qint64(1) << 60}, {"negative", -qint64(123456789012345)}},
      {{"wholeDouble", 2.0}, {"beyondInt64", 1e21}, {"large", 1e16}, {"tiny", 1e-7}, {"third", 1.0 / 3},
       {"notANumber", std::nan("")}, {"infinite", std::numeric_limits<double>::infinity()}, {"negative", -3.25}},
      {{"inner", inner}, {"list", QJsonArray{QJsonArray(), QJsonObject(), inner, QJsonValue(), true, false, "x", 1}},
       {"key \"quoted\"\n", "value"}},
      {{"nested", QJsonArray{QJsonArray{QJsonArray{"deep"}}}}},
  };
  for (const QJsonObject& object : cases)
    EXPECT_EQ(jsontext::write(object).bytes, QJsonDocument(object).toJson().toStdString());
}

TEST(JsonText, NumberArraysReadBackBitForBitOnShortLines) {
  // A fixed seed, so a failure comes back on the next run.
  std::mt19937_64 random(7);
  QJsonArray doubles;
  for (int i = 0; i < 20000; ++i) {
    // Random bits taken as a double reach exponents of every size, which a uniform range would
    // hardly do. NaN and infinity are replaced by the index, because they would be written as null
    // and could not read back.
    std::uint64_t bits = random();
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    doubles.append(std::isfinite(d) ? d : double(i));
  }
  // 2^53 + 1 has no double of its own and is rounded to a neighbour when compiled; 5e-324 becomes
  // the smallest subnormal.
  for (const double d : {0.0, 1.0, -1.0, 1e16, 9007199254740993.0, 1e300, 5e-324, 0.1})
    doubles.append(d);
  const QJsonObject object{{"values", doubles}, {"short", QJsonArray{0, 0.5, 1}}};
  const jsontext::Text text = jsontext::write(object);
  const QJsonArray read = parsed(text.bytes).value("values").toArray();
  ASSERT_EQ(read.size(), doubles.size());
  for (int i = 0; i < read.size(); ++i)
    ASSERT_TRUE(sameBits(read[i].toDouble(), doubles[i].toDouble())) << i << " " << doubles[i].toDouble();
  // The longest line of "values" is 8 bytes of indent, at most 100 of numbers and a comma: 109.
  EXPECT_LT(text.longestLine, 140u);
  EXPECT_NE(text.bytes.find("\"short\": [0, 0.5, 1]"), std::string::npos) << "a short array stays on its line";
}

// A curve's samples, floats widened to doubles, at the path read back in
// single precision: each takes a float's fewest digits and reads back to the
// same float; the same numbers elsewhere keep all a double's digits.
TEST(JsonText, SinglePrecisionArraysTakeAFloatsDigits) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> unit(0.f, 1.f);
  QJsonArray samples;
  // These come first so that the opening line of the written curve is known and can be compared as
  // text below. 1e-45f is the smallest subnormal and 3.4028235e38f the largest float.
  std::vector<float> floats{0.3f, 1e7f, 1e-45f, 3.4028235e38f, -0.1f, 100.f};
  for (int i = 0; i < 50000; ++i) {
    std::uint32_t bits = random();
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    if (!std::isfinite(f)) f = unit(random);
    // Odd entries take any finite bit pattern, even ones a value between 0 and 1 as in a real
    // curve.
    floats.push_back(i % 2 ? f : unit(random));
  }
  for (const float f : floats) samples.append(double(f));
  // The same samples stand at two paths, and only {"mtf", "data"} is passed as single precision.
  const QJsonObject object{{"mtf", QJsonObject{{"data", samples}}}, {"other", samples}};
  const jsontext::Text text = jsontext::write(object, {{"mtf", "data"}});
  const QJsonObject back = parsed(text.bytes);
  const QJsonArray read = back.value("mtf").toObject().value("data").toArray();
  ASSERT_EQ(read.size(), samples.size());
  for (int i = 0; i < read.size(); ++i)
    ASSERT_TRUE(sameBits(static_cast<float>(read[i].toDouble()), floats[std::size_t(i)])) << floats[std::size_t(i)];
  const QJsonArray other = back.value("other").toArray();
  for (int i = 0; i < other.size(); ++i)
    ASSERT_TRUE(sameBits(other[i].toDouble(), samples[i].toDouble())) << "other arrays keep a double's digits";
  // QJsonObject keeps its keys sorted, so "mtf" is written before "other" and the cut leaves the
  // curve alone.
  const std::string curve = text.bytes.substr(0, text.bytes.find("\"other\""));
  // "data" is a member at level 2, so its numbers are indented by 12 spaces. 1e+07 is shorter than
  // 10000000, while 100 is shorter than 1e+02.
  EXPECT_NE(curve.find("[\n            0.3, 1e+07, 1e-45, 3.4028235e+38, -0.1, 100, "), std::string::npos);
  // A second occurrence, with first and last position apart, would mean the curve had also got a
  // double's digits.
  EXPECT_EQ(text.bytes.find("0.30000001192092896"), text.bytes.rfind("0.30000001192092896"))
      << "written with a double's digits under \"other\" only";
}

// A curve read from a table takes, written back, about what the table took:
// each sample its digits and a separator, each line its indent.
TEST(JsonText, ACurveTakesAboutItsTablesBytes) {
  QJsonArray samples;
  std::uint64_t table = 0;
  for (int i = 0; i < 100000; ++i) {
    // Dropping the leading digit leaves five decimals: i = 1 gives 100007 and so "0.00007".
    const std::string value = "0." + std::to_string(100000 + i * 7).substr(1);
    samples.append(double(std::stof(value)));
    table += std::to_string(i).size() + 1 + value.size() + 1;  // "frequency;value\n"
  }
  const jsontext::Text text = jsontext::write({{"mtf", QJsonObject{{"data", samples}}}}, {{"mtf", "data"}});
  EXPECT_LT(double(text.bytes.size()), 1.15 * double(table));
}

struct ShapeCase {
  const char* text;
  std::uint64_t containers, elements, stringBytes;
};

TEST(JsonText, ShapeCountsWhatQtHoldsWithoutParsing) {
  // In "[1, [2, 3], {}]" the outer and inner arrays are the 2 containers, and two first entries
  // plus three commas make 5 elements; {} is a value only. Punctuation inside a string adds to
  // stringBytes alone, and an escape such as \" adds 2. In "[[[" the last bracket holds nothing,
  // so 2 containers are counted.
  const ShapeCase cases[] = {
      {"{}", 0, 0, 0},
      {"{\"a\": []}", 1, 2, 1},
      {"[1, [2, 3], {}]", 2, 5, 0},
      {"{\"a\": \"x,y:{[\"}", 1, 2, 7},
      {"{\"a\": \"\\\"}\"}", 1, 2, 4},
      {"[{\"k\": 1}, {\"k\": 1}]", 3, 6, 2},
      {"[[[", 2, 2, 0},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.text);
    const jsontext::Shape shape = jsontext::shapeOf(c.text);
    EXPECT_EQ(shape.containers, c.containers);
    EXPECT_EQ(shape.elements, c.elements);
    EXPECT_EQ(shape.stringBytes, c.stringBytes);
  }
}

// At most 40,000 bytes of text, 200 bytes a line and 100,000 bytes of memory once parsed.
constexpr kvr::TextLimits kSmall{40000, 200, "a small document", 100000};

TEST(JsonText, TheWriterHoldsEachBoundOfItsReaderAndNamesTheLargestMember) {
  QJsonArray many;
  for (int i = 0; i < 10000; ++i) many.append(i);
  QJsonArray objects;
  // Some 24,000 bytes of text in short lines, within the first two bounds, but 602 containers and
  // 1802 elements come to about 136,000 bytes of memory.
  for (int i = 0; i < 600; ++i) objects.append(QJsonObject{{"k", 1}});
  // The numbers exceed the memory bound as well, but beyondReader checks the text's own limits
  // first, so the length is what gets reported.
  const struct {
    QJsonObject object;
    const char* said;
  } cases[] = {
      {{{"name", "x"}, {"numbers", many}}, "long, and a small document is at most 40 kB (\"numbers\" takes"},
      {{{"name", QString(300, 'x')}, {"n", 1}}, "and a line of a small document is at most 200 B (\"name\" takes"},
      {{{"objects", objects}}, "of memory to read, and a small document takes at most 100 kB (\"objects\" takes"},
  };
  for (const auto& c : cases) {
    const jsontext::Beyond beyond = jsontext::beyondReader(jsontext::write(c.object), kSmall);
    EXPECT_NE(beyond.why.find(c.said), std::string::npos) << beyond.why;
  }
  EXPECT_FALSE(jsontext::beyondReader(jsontext::write({{"name", "x"}, {"n", QJsonArray{1, 2}}}), kSmall));
}

TEST(JsonText, ADocumentBeyondItsMemoryIsRefusedUnparsed) {
  std::string text = "[";
  // Each object is a container with a key and a value. With the array around them that makes 1001
  // containers, and 2000 + 1001 elements; the closing {} adds an element but no container.
  for (int i = 0; i < 1000; ++i) text += "{\"k\": 1},";
  text += "{}]";
  QJsonParseError error{};
  try {
    jsontext::parse("/p/a.json", text, kSmall, error);
    FAIL() << "parsed";
  } catch (const kvr::FileRefused& refused) {
    EXPECT_TRUE(refused.ofAnotherKind());
    EXPECT_EQ(std::string(refused.what()).find("/p/a.json is not a small document: it holds 1001 objects and arrays "
                                                "with 3001 keys and values"),
              0u)
        << refused.what();
  }
  // The path only names the file in a refusal; parse works on the text it is given, so no such
  // file has to exist.
  const QJsonDocument small = jsontext::parse("/p/a.json", "{\"k\": [1, 2]}", kSmall, error);
  EXPECT_EQ(small.object().value("k").toArray().size(), 2);
  // Broken text passes the measuring, which counts as far as it goes, and it is Qt's parser that
  // reports the error.
  EXPECT_TRUE(jsontext::parse("/p/a.json", "{\"k\": ", kSmall, error).isNull());
  EXPECT_NE(error.error, QJsonParseError::NoError);
}

}  // namespace
