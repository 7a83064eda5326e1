// What the spin box shows for a value and what it reads from a text.

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "interface/testing/QtPrinters.h"
#include "interface/widgets/SpinBox.h"
#include "interface/widgets/SpinBoxText.h"

namespace {

const QString kMicro = QString(QChar(0x00B5));
const QString kGreekMu = QString(QChar(0x03BC));
constexpr double kLowest = std::numeric_limits<double>::lowest();
constexpr double kHighest = std::numeric_limits<double>::max();

struct TrimCase {
  const char* text;
  int budget;
  const char* expected;
};

TEST(SpinBoxTrim, RoundsTheDecimalDigitsHalfAwayFromZero) {
  const TrimCase cases[] = {
      {"1.2345670000", 5, "1.2346"},
      {"123.4560000", 5, "123.46"},
      {"-1.2345670000", 5, "-1.235"},
      {"0.0012340000", 5, "0.0012"},
      {"123456.7890000", 5, "123456"},  // no room for the fraction: dropped, not rounded
      {"999999.9", 5, "999999"},
      {"1.96", 2, "2"},  // the carry reaches the integer part
      {"99.96", 3, "100"},
      {"-9.96", 3, "-10"},
      {"-0.9996", 4, "-1"},
      {"0.125", 3, "0.13"},    // a tie goes away from zero, where printf's %.2f gives 0.12
      {"-0.1235", 5, "-0.124"},
      {"0.12345", 4, "0.123"},  // only the first dropped digit counts
      {"100.000", 5, "100"},
      {"123", 5, "123"},  // without a point the text stays
      {"  1.50  ", 5, "1.5"},
      {"1.2345600000E+05", 5, "1.2346e+5"},
      {"-3.0000e-04", 5, "-3e-4"},
      {"0.0000e+00", 5, "0e+0"},
      {"5.0e+012", 5, "5e+12"},
      {"9.99999e-05", 5, "10e-5"},  // the mantissa is not renormalised
  };
  for (const TrimCase& c : cases)
    EXPECT_EQ(spinbox::trimNumberText(c.text, c.budget).toStdString(), c.expected)
        << c.text << " with budget " << c.budget;
}

struct FormatCase {
  int mode;
  int budget;
  const char* unit;
  double value;
  QString expected;
};

TEST(SpinBoxFormat, ShowsEachModeAsItsRulesSay) {
  const FormatCase cases[] = {
      {0, 5, "", 1.234567, "1.2346"},
      {0, 5, "", 123.456, "123.46"},
      {0, 5, "", -1.234567, "-1.235"},
      {0, 5, "", 0.001234, "0.0012"},
      {0, 5, "", 123456.789, "123456"},
      {0, 5, "", 0, "0"},
      {0, 5, "m", 1.5, "1.5 m"},
      {0, 3, "", 0.125, "0.13"},
      {0, 4, "", 3.14159, "3.142"},
      {1, 5, "", 123456, "1.2346e+5"},
      {1, 5, "", -3e-4, "-3e-4"},
      {1, 5, "", 0, "0e+0"},
      {2, 5, "", 0.5, "0.5"},
      {2, 5, "", 1234567, "1.2346e+6"},
      {2, 5, "", 0.001, "1e-3"},
      {2, 5, "", 1e-5, "1e-5"},  // not the fixed text, which reads as 0
      {2, 5, "", 12345.6, "12345"},  // a full budget drops the fraction,
      {3, 5, "m", 0.00123456, "1.2346 mm"},
      {3, 5, "m", 0.0254, "25.4 mm"},
      {4, 5, "m", 0.0254, "25.4 mm"},
      {3, 5, "m", 0.254, "25.4 cm"},
      {4, 5, "m", 0.254, "254 mm"},
      {3, 5, "m", 1.5e-5, "15 " + kMicro + "m"},
      {3, 5, "m", 0.000999999, "1000 " + kMicro + "m"},  // the prefix comes from the value before rounding
      {3, 5, "m", -0.0254, "-25.4 mm"},
      {3, 5, "m", 2.5, "2.5 m"},
      {3, 5, "eV", 17500, "17.5 keV"},
      {4, 5, "Hz", 2.4e9, "2.4 GHz"},
      {3, 5, "m", 3e-23, "30 ym"},
      {3, 5, "m", 1e-30, "1e-30 m"},  // outside the prefix table
      {3, 5, "m", 2e30, "2e+30 m"},
      {3, 5, "m", 0, "0 m"},
      {4, 5, "m", 0, "0 m"},
      {3, 5, "m", std::numeric_limits<double>::denorm_min(), "0 m"},
      {3, 5, "", 0.0254, "25.4 m"},  // the prefix alone
      {5, 5, "", 2.7, "3"},
      {6, 5, "", 1234567, "1234567"},
      {7, 5, "", 1000000, "1e+6"},
      {7, 5, "", 123456, "123456"},
      {8, 5, "", 1e300, "1e+300"},  // beyond the 64-bit integers
      {7, 5, "", -4e19, "-4e+19"},
  };
  for (const FormatCase& c : cases) {
    SpinBox box(nullptr, c.mode);
    box.setPrecision(c.budget - 3);
    box.setUnit(c.unit);
    EXPECT_EQ(box.textFromValue(c.value), c.expected)
        << "mode " << c.mode << ", budget " << c.budget << ", value " << c.value;
  }
}

TEST(SpinBoxFormat, SuffixFollowsEveryFormatting) {
  SpinBox box(nullptr, 3);
  box.setUnit("m");
  QSignalSpy suffixes(&box, &SpinBox::s_suffixChanged);
  box.textFromValue(0.0254);
  box.textFromValue(1.5e-5);
  box.textFromValue(2);
  box.setUnit(QString());
  box.textFromValue(2);
  ASSERT_EQ(suffixes.count(), 4);
  EXPECT_EQ(suffixes[0][0].toString(), "mm");
  EXPECT_EQ(suffixes[1][0].toString(), kMicro + "m");
  EXPECT_EQ(suffixes[2][0].toString(), "m");
  EXPECT_EQ(suffixes[3][0].toString(), "");
}

struct ParseCase {
  QString unit;
  double minimum;
  double maximum;
  QString text;
  double value;         // when accepted
  QString message;  // when rejected, null when accepted; "" for a rejection without message
};

TEST(SpinBoxParse, ReadsPrefixesUnitsAndNumbersOrSaysWhyNot) {
  const double nan = std::nan("");
  const ParseCase cases[] = {
      {"m", kLowest, kHighest, "3 mm", 0.003, nullptr},
      {"m", kLowest, kHighest, "3mm", 0.003, nullptr},
      {"m", kLowest, kHighest, "3 m m", 0.003, nullptr},
      {"m", kLowest, kHighest, "0.003", 0.003, nullptr},
      {"m", kLowest, kHighest, " 2.5   m ", 2.5, nullptr},
      {"m", kLowest, kHighest, "3 " + kMicro + "m", 3e-6, nullptr},
      {"m", kLowest, kHighest, "3 " + kGreekMu + "m", 3e-6, nullptr},
      {"m", kLowest, kHighest, "3 um", 3e-6, nullptr},
      {"m", kLowest, kHighest, "2 km", 2000, nullptr},
      // A prefix moves the decimal point: the number a file's "2.5e-6" reads
      // as, not 2.5 x 1e-6 in binary, which is one unit in the last place off.
      {"m", kLowest, kHighest, "2.5 um", 2.5e-6, nullptr},
      {"m", kLowest, kHighest, "0.07 mm", 0.07e-3, nullptr},
      {"m", kLowest, kHighest, "1.7e1 um", 1.7e-5, nullptr},
      {"m", kLowest, kHighest, "-1.5e-2 m", -0.015, nullptr},
      {"", kLowest, kHighest, "1E", 1e18, nullptr},  // exa
      {"", kLowest, kHighest, "1e5", 1e5, nullptr},
      {"", kLowest, kHighest, "+2", 2, nullptr},
      {"", kLowest, kHighest, ".5", 0.5, nullptr},
      {"", kLowest, kHighest, "4 Y", 4e24, nullptr},
      {"", kLowest, kHighest, "4y", 4e-24, nullptr},
      {"m^2", kLowest, kHighest, "4 m^2", 4, nullptr},  // the unit is text, not a pattern
      {"g/cm" + QString(QChar(0x00B3)), kLowest, kHighest, "2.7 g/cm" + QString(QChar(0x00B3)), 2.7, nullptr},
      {"%", 0, 100, "50%", 50, nullptr},
      {"", 0, 10, "10", 10, nullptr},
      {"", kLowest, kHighest, "x", nan, "'x' isn't a number."},
      {"", kLowest, kHighest, "abc", nan, "'abc' isn't a number."},  // quoted as typed, though the c reads as centi
      {"", kLowest, kHighest, "1.2.3", nan, "'1.2.3' isn't a valid number."},
      {"", kLowest, kHighest, "1,5", nan, "'1,5' isn't a valid number."},  // no group separators
      {"", kLowest, kHighest, "1h", nan, "'1h' isn't a valid number."},    // no hecto
      {"", kLowest, kHighest, "1e400", nan, "'1e400' isn't a valid number."},
      {"", kLowest, kHighest, "", nan, ""},  // only blinks
      {"m", 0, kHighest, "-5 mm", nan, "'-5 mm' is smaller than the authorized minimum of 0 m"},
      {"", kLowest, 10, "11", nan, "'11' is greater than the authorized maximum of 10"},
      {"", 0.5, kHighest, "0.1", nan, "'0.1' is smaller than the authorized minimum of 0.5"},
      {"", kLowest, kHighest, "1e300 Y", nan,
       "'1e300 Y' is greater than the authorized maximum of 1.7976931348623157e+308"},  // the limit as itself
      // A unit of its own prefix reads as its base unit does: any prefix, a
      // number alone in metres (as in every other length field).
      {kMicro + "m", kLowest, kHighest, "6.5 " + kMicro + "m", 6.5, nullptr},
      {kMicro + "m", kLowest, kHighest, "6.5um", 6.5, nullptr},
      {kMicro + "m", kLowest, kHighest, "6.5 " + kGreekMu, 6.5, nullptr},
      {kMicro + "m", kLowest, kHighest, "0.0065 mm", 6.5, nullptr},
      {kMicro + "m", kLowest, kHighest, "6500 nm", 6.5, nullptr},
      {kMicro + "m", kLowest, kHighest, "0.00065 cm", 6.5, nullptr},
      {kMicro + "m", kLowest, kHighest, "0.0000065", 6.5, nullptr},
      {kMicro + "m", kLowest, kHighest, "6.5e-6 m", 6.5, nullptr},
      {kMicro + "m", kLowest, kHighest, "6.5", 6.5e6, nullptr},
      {kMicro + "m", kLowest, kHighest, "abc mm", nan, "'abc mm' isn't a number."},
      {kMicro + "m", kLowest, kHighest, "1.2.3 mm", nan, "'1.2.3 mm' isn't a valid number."},
      {kMicro + "m", 0, 20, "0.021 mm", nan, "'0.021 mm' is greater than the authorized maximum of 20 " + kMicro + "m"},
      {kMicro + "m", 0, kHighest, "-0.5", nan, "'-0.5' (-500000 " + kMicro + "m) is smaller than the authorized minimum of 0 " + kMicro + "m"},
      {"keV", kLowest, kHighest, "17.5", 0.0175, nullptr},
      {"keV", kLowest, kHighest, "2 MeV", 2000, nullptr},
      {"ms", kLowest, kHighest, "0.25", 250, nullptr},
      // Units no prefix precedes are their own base.
      {"%", kLowest, kHighest, "12.5", 12.5, nullptr},
      {"Pa", kLowest, kHighest, "3 Pa", 3, nullptr},
  };
  for (const ParseCase& c : cases) {
    SpinBox box;
    box.setUnit(c.unit);
    box.setMinimum(c.minimum);
    box.setMaximum(c.maximum);
    QSignalSpy messages(&box, &SpinBox::showErrorTooltip);
    double value = nan;
    const bool accepted = box.parseText(c.text, value);
    const std::string where = "text \"" + c.text.toStdString() + "\", unit \"" + c.unit.toStdString() + "\"";
    if (c.message.isNull()) {
      EXPECT_TRUE(accepted) << where;
      // The decimal the text names, to the bit: a prefix moves its point.
      EXPECT_EQ(value, c.value) << where;
      EXPECT_EQ(messages.count(), 0) << where;
    } else {
      EXPECT_FALSE(accepted) << where;
      const QStringList shown = [&] {
        QStringList texts;
        for (const auto& args : messages) texts << args[0].toString();
        return texts;
      }();
      EXPECT_EQ(shown, c.message.isEmpty() ? QStringList() : QStringList{c.message}) << where;
    }
  }
}

// --- Bounds a field stays short of ----------------------------------------------

// A distance below the total, a size above zero: a value at the bound or
// beyond is refused as the rule it breaks, never as beyond a limit the
// message then names as the value itself ("greater than the authorized
// maximum of 30 cm" for 30 cm).
struct ExclusionCase {
  int mode;
  QString unit;
  enum { Minimum, Maximum } side;
  double excluded;
  QString typed;
  double value;         // when accepted
  QString message;  // when refused, null when accepted
};

// A field of plain counts (pixels) reads its number whole: a trailing prefix
// is no number there, where any other field reads it as a prefix.
TEST(SpinBoxParse, AFieldWithoutPrefixesReadsTheNumberWhole) {
  spinbox::NumberField plain;
  plain.prefixes = false;
  const struct {
    const char* text;
    bool accepted;
    double value;
    const char* message;
  } cases[] = {
      {"1a", false, 0.0, "'1a' isn't a number."},
      {"2 k", false, 0.0, "'2 k' isn't a number."},
      {"3 m ", false, 0.0, "'3 m' isn't a number."},
      {"2.5", true, 2.5, ""},
      {"1e2", true, 100.0, ""},
      {" 4 ", true, 4.0, ""},
  };
  for (const auto& c : cases) {
    const spinbox::ParsedText read = spinbox::readText(c.text, plain);
    EXPECT_EQ(read.accepted, c.accepted) << c.text;
    EXPECT_EQ(read.value, c.value) << c.text;
    EXPECT_EQ(read.message, c.message) << c.text;
  }
  EXPECT_EQ(spinbox::readText("1a", spinbox::NumberField{}).value, 1e-18) << "a prefix elsewhere";
}

TEST(SpinBoxParse, AnExcludedBoundIsRefusedAsSuch) {
  const double nan = std::nan("");
  const QString um = kMicro + "m";
  const ExclusionCase cases[] = {
      {3, "m", ExclusionCase::Maximum, 0.3, "30 cm", nan, "'30 cm' must be smaller than 30 cm"},
      {3, "m", ExclusionCase::Maximum, 0.3, "0.3", nan, "'0.3' (30 cm) must be smaller than 30 cm"},
      {3, "m", ExclusionCase::Maximum, 0.3, "40 cm", nan, "'40 cm' must be smaller than 30 cm"},
      {3, "m", ExclusionCase::Maximum, 0.3, "29.99 cm", 0.2999, nullptr},
      {3, "m", ExclusionCase::Minimum, 0.1, "10 cm", nan, "'10 cm' must be greater than 10 cm"},
      {3, "m", ExclusionCase::Minimum, 0.1, "10.01 cm", 0.1001, nullptr},
      {2, um, ExclusionCase::Minimum, 0, "0", nan, "'0' (0 " + um + ") must be greater than 0 " + um},
      {2, um, ExclusionCase::Minimum, 0, "-1 mm", nan, "'-1 mm' must be greater than 0 " + um},
      {2, um, ExclusionCase::Minimum, 0, "1 pm", 1e-6, nullptr},
  };
  for (const ExclusionCase& c : cases) {
    const std::string where = c.typed.toStdString();
    SpinBox box(nullptr, c.mode);
    box.setUnit(c.unit);
    if (c.side == ExclusionCase::Maximum)
      box.setMaximumBelow(c.excluded);
    else
      box.setMinimumAbove(c.excluded);
    QSignalSpy messages(&box, &SpinBox::showErrorTooltip);
    double value = nan;
    const bool accepted = box.parseText(c.typed, value);
    if (c.message.isNull()) {
      EXPECT_TRUE(accepted) << where;
      EXPECT_EQ(value, c.value) << where;
      continue;
    }
    EXPECT_FALSE(accepted) << where;
    ASSERT_EQ(messages.count(), 1) << where;
    EXPECT_EQ(messages[0][0].toString(), c.message) << where;
  }
}

TEST(SpinBoxParse, ALaterBoundEndsTheExclusion) {
  SpinBox box(nullptr, 3);
  box.setUnit("m");
  box.setMaximumBelow(0.3);
  EXPECT_EQ(box.maximum(), std::nextafter(0.3, 0.0));
  box.setMaximum(0.5);
  QSignalSpy messages(&box, &SpinBox::showErrorTooltip);
  double value = 0;
  EXPECT_FALSE(box.parseText("60 cm", value));
  ASSERT_EQ(messages.count(), 1);
  EXPECT_EQ(messages[0][0].toString(), "'60 cm' is greater than the authorized maximum of 50 cm");
}

// A limit is named with the digits that read as itself: no value the
// message names lies the wrong side of it.
TEST(SpinBoxParse, ALimitIsNamedAsItself) {
  SpinBox box;
  box.setMaximum(1.2345651);  // six digits would name it 1.23457, above what is refused
  QSignalSpy messages(&box, &SpinBox::showErrorTooltip);
  double value = 0;
  EXPECT_FALSE(box.parseText("1.2345652", value));
  ASSERT_EQ(messages.count(), 1);
  EXPECT_EQ(messages[0][0].toString(), "'1.2345652' is greater than the authorized maximum of 1.2345651");
}

// --- A shown text reads as the value held ---------------------------------------

// The digit budget's text of a value may read as another one, beyond the
// field's limits: the field then shows more digits, as many as it takes.
// An exact field shows every digit of its value.
struct ReadBackCase {
  int mode;
  int budget;
  QString unit;
  double minimum, maximum;
  bool exact;
  double value;
  QString shown;
};

TEST(SpinBoxFormat, TheShownTextReadsAsAValueTheFieldHolds) {
  const double smallestNormal = std::numeric_limits<double>::min();
  const QString um = kMicro + "m";
  const ReadBackCase cases[] = {
      // A pitch of 6.5e-6 µm is no "0 µm": the field refuses 0.
      {2, 5, um, smallestNormal, kHighest, false, 6.5e-6, "6.5e-6 " + um},
      // Nor is a value that is not zero shown as zero, where zero is allowed.
      {2, 5, "e-/s", 0, kHighest, false, 6.5e-6, "6.5e-6 e-/s"},
      {0, 5, "\u00B0", 0, 360, false, 1e-7, "0.0000001 \u00B0"},
      {0, 5, "", -10, 1.234569, false, 1.23456, "1.23456"},  // "1.2346" lies beyond the maximum
      {0, 4, "%", 0.1, 300, false, 0.10004, "0.1 %"},
      {0, 4, "%", 0.10004, 300, false, 0.10004, "0.10004 %"},
      {3, 5, "m", 0.0012345, kHighest, false, 0.0012345, "1.2345 mm"},
      {3, 5, "m", 0, 0.00123456, false, 0.00123456, "1.23456 mm"},
      // Exact: every digit, in the mode's notation.
      {0, 6, "%", 0.1, 300, true, 44.6979, "44.6979 %"},
      {0, 6, "%", 0.1, 300, true, 0.1884, "0.1884 %"},
      {0, 6, "%", 0.1, 300, true, 1.0 / 3, "0.3333333333333333 %"},
      {2, 5, "", 0, kHighest, true, 1234567.5, "1.2345675e+6"},
  };
  for (const ReadBackCase& c : cases) {
    SpinBox box(nullptr, c.mode);
    box.setPrecision(c.budget - 3);
    box.setUnit(c.unit);
    if (c.minimum == smallestNormal)
      box.setMinimumAbove(0);
    else
      box.setMinimum(c.minimum);
    box.setMaximum(c.maximum);
    box.setExact(c.exact);
    box.setValue(c.value);
    EXPECT_EQ(box.text(), c.shown) << c.value;
    EXPECT_EQ(box.value(), box.valueFromText(box.text())) << c.value;
    if (c.exact) EXPECT_EQ(box.value(), c.value);
  }
}

}  // namespace
