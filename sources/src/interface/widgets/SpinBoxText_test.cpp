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
      {2, 5, "", 1e-5, "0"},  // the fixed text rounds to 0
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
  const char* message;  // when rejected; "" for a rejection without message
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
      {"", kLowest, kHighest, "abc", nan, "'ab' isn't a number."},  // the c is centi
      {"", kLowest, kHighest, "1.2.3", nan, "'1.2.3' isn't a valid number."},
      {"", kLowest, kHighest, "1,5", nan, "'1,5' isn't a valid number."},  // no group separators
      {"", kLowest, kHighest, "1h", nan, "'1h' isn't a valid number."},    // no hecto
      {"", kLowest, kHighest, "1e400", nan, "'1e400' isn't a valid number."},
      {"", kLowest, kHighest, "", nan, ""},  // only blinks
      {"m", 0, kHighest, "-5 mm", nan, "'-5 mm' is smaller than the authorized minimum of 0 m"},
      {"", kLowest, 10, "11", nan, "'11' is greater than the authorized maximum of 10"},
      {"", 0.5, kHighest, "0.1", nan, "'0.1' is smaller than the authorized minimum of 0.5"},
      {"", kLowest, kHighest, "1e300 Y", nan, "'1e300 Y' is greater than the authorized maximum of 1.79769e+308"},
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
    if (!c.message) {
      EXPECT_TRUE(accepted) << where;
      EXPECT_DOUBLE_EQ(value, c.value) << where;
      EXPECT_EQ(messages.count(), 0) << where;
    } else {
      EXPECT_FALSE(accepted) << where;
      const QStringList shown = [&] {
        QStringList texts;
        for (const auto& args : messages) texts << args[0].toString();
        return texts;
      }();
      EXPECT_EQ(shown, std::string(c.message).empty() ? QStringList() : QStringList{c.message}) << where;
    }
  }
}

}  // namespace
