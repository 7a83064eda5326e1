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

// How a field shows its numbers, which its messages follow.
struct FieldLook {
  int mode = kFixed;
  QString unit;
};

// A value as a message names it: the significant digits asked for (a whole
// count in the integer modes), with the prefix the field would show it with
// and the unit: "20 kV", "0 m", "360 °", "2147483647".
QString quantityText(double value, const FieldLook& look, int significantDigits);

struct ParsedText {
  bool accepted = false;
  double value = 0;
  QString message;  // why a text was rejected; empty for an empty text
  bool bare = false;  // a number alone, without prefix or unit: in the base unit
};
// Reads a typed text. A rejection's message quotes what was typed and the
// limit in the unit shown; a number alone beside a field with prefixes is
// quoted with its reading: "'62' (62 V) is smaller than the authorized
// minimum of 20 kV".
ParsedText parseText(const QString& text, const FieldLook& look, double minimum, double maximum);
// Why `value`, quoted as `typed`, lies outside [minimum, maximum]; empty inside.
QString rangeMessage(const QString& typed, double value, double minimum, double maximum, const FieldLook& look);

}  // namespace spinbox
