#pragma once
// Number texts of the unit-aware spin box, apart from the widget: the SI
// prefixes, trimming to a digit budget, the nine display formats and parsing.

#include <QMap>
#include <QString>

#include <vector>

namespace spinbox {

// Display modes; 5 to 8 are the integer modes.
enum DisplayMode {
  kFixed = 0,
  kScientific = 1,
  kShorter = 2,
  kPrefixWithCenti = 3,
  kPrefix = 4,
  kInteger = 5,
  kPositiveInteger = 6,
  kIntegerOrScientific = 7,
  kPositiveIntegerOrScientific = 8,
};

bool isIntegerMode(int mode);
// Modes whose minimum is 0.
bool isPositiveMode(int mode);

// Prefix text -> factor: 19 rows, three spellings of micro, no deca, hecto or deci.
const QMap<QString, double>& prefixTable();

// Cuts a number text to `budget` characters of integer part (sign included)
// and kept fraction digits, rounding the decimal digits half away from zero.
QString trimNumberText(const QString& text, int budget);

struct FormattedNumber {
  QString number;
  QString prefix;  // SI prefix, only in the prefix modes
};
FormattedNumber formatNumber(double x, int mode, int budget);

// The shown text: number, a blank and prefix + unit, or the number alone.
QString joinText(const FormattedNumber& formatted, const QString& unit);

// The number a decimal text such as "3.3" or "1.5e2" names times 10^decades,
// converted once from the decimal digits, as a file's number is read.
double decimalNumber(const QString& text, int decades, bool* ok);
// `value` times 10^decades, converted as decimalNumber converts the shortest
// text of it: a typed 1.001 times 10^3 is 1001.
double shiftDecimal(double value, int decades);
// The exact sum of the terms' shortest decimal forms (the digits a file or a
// field holds for each), rounded to a double once: a value derived from
// others, such as a third distance, so that typing the others back gives it
// back. 0.1 + 0.2 is 0.3 here, and (0.15 + 0.15) - 0.1 is 0.2.
double decimalSum(const std::vector<double>& terms);

struct ParsedText {
  bool accepted = false;
  double value = 0;
  QString message;  // why a text was rejected; empty for an empty text
};
ParsedText parseText(const QString& text, const QString& unit, double minimum, double maximum);
// Why `value`, shown as `number` (the text without prefix and unit), lies
// outside [minimum, maximum]; empty inside.
QString rangeMessage(const QString& number, double value, double minimum, double maximum);

}  // namespace spinbox
