#pragma once
// Number texts of the unit-aware spin box, apart from the widget: the SI
// prefixes, trimming to a digit budget, the nine display formats and parsing.

#include <QMap>
#include <QString>

#include <limits>
#include <optional>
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
// The double a single-precision value's shortest digits name: the 0.015 a
// float of 0.015 was typed as, not the 0.014999999664723873 it widens to,
// which a field of five digits shows as 14999 µm.
double floatDecimal(float value);
// a x b / c worked out on the shortest digits of the three and rounded to a
// double once: a value shown as a share of another, such as a line's width in
// percent of its energy, read back from the digits the field shows. In binary
// 0.1884 x 10000 / 235.5 is 8.000000000000002; here it is 8.
double decimalRatio(double a, double b, double c);
// The same exact quotient as a decimal text of `significantDigits` digits,
// rounded half away from zero ("1.1775e-1"), which decimalNumber reads.
QString decimalRatioText(double a, double b, double c, int significantDigits);

// A unit written with an SI prefix, such as "µm" or "keV": its base unit
// ("m", "eV") and the prefix's power of ten. A number typed alone is in the
// base unit, as in every other field: 6.5e-6 typed beside "µm" is 6.5 µm.
// Units without a prefix ("m", "%", "g/cm³", "ADU") are their own base, at 0.
struct UnitParts {
  QString base;
  int decades = 0;
};
UnitParts unitParts(const QString& unit);

// How a field shows its numbers, which its messages follow.
struct FieldLook {
  int mode = kFixed;
  QString unit;
};

// What a field accepts: minimum to maximum, both included. A field whose
// bound is a value it must stay short of (a distance below the total, a
// size above zero) names that value too: a refusal at or beyond it says
// "must be smaller than 30 cm", not "greater than the authorized maximum of
// 30 cm" for 30 cm itself.
struct Limits {
  double minimum = std::numeric_limits<double>::lowest();
  double maximum = std::numeric_limits<double>::max();
  std::optional<double> excludedMinimum;
  std::optional<double> excludedMaximum;
  bool hold(double value) const { return value >= minimum && value <= maximum; }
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
// Reads a typed text, in the field's unit: a prefix moves the decimal point
// of the typed digits, a number alone is in the base unit. A rejection's
// message quotes what was typed and the limit in the unit shown; a number
// alone beside a field with prefixes, or with a unit of its own prefix, is
// quoted with its reading: "'62' (62 V) is smaller than the authorized
// minimum of 20 kV".
ParsedText parseText(const QString& text, const FieldLook& look, const Limits& limits);
// Why `value`, quoted as `typed`, lies outside the limits; empty inside.
QString rangeMessage(const QString& typed, double value, const Limits& limits, const FieldLook& look);

// Everything a numeric field needs to show and read its numbers, spin box or
// not (a table cell, a dialog's line edit): one reading for every field.
struct NumberField {
  FieldLook look;
  int budget = 5;  // characters of integer part and kept fraction digits
  Limits limits;
  // Every digit the value has is shown, however many: for a value the page
  // works out from others (a width in percent of the energy), whose shown
  // text must give the World's value back when it is typed.
  bool exact = false;
  // A typed SI prefix moves the decimal point ("2 k" is 2000). Not in a
  // field of a plain count such as pixels, whose number is read whole: "1a"
  // there is no number, never 1e-18.
  bool prefixes = true;
};

// The text a field shows for a value. It reads back as a value the field
// holds: where the digit budget's text would read as another value, one
// beyond the limits (a pitch of 6.5e-6 µm as "0 µm"), more digits are shown,
// as many as it takes. An exact field shows the value's every digit.
QString shownText(double value, const NumberField& field);
// The value a field stores for one typed or set: the value of the text it
// shows for it, a whole count in the integer modes.
double shownValue(double value, const NumberField& field);
ParsedText readText(const QString& text, const NumberField& field);
// Where a number typed alone was read in the base unit and the field shows
// it otherwise than the user may have meant, how it was read: "'0.5' is read
// as 50 cm: a number typed without a unit is in m."; empty otherwise.
QString bareReadingNote(const QString& typed, double before, double after, const NumberField& field);

}  // namespace spinbox
