#include "interface/widgets/SpinBoxText.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <limits>

namespace spinbox {

namespace {

// The toolkit's formatting writes this many digits; trimming then cuts.
constexpr int kDigits = 100;
const QString kMicroSign = QString(QChar(0x00B5));

// Adds one to the magnitude of an integer text ("-0" -> "-1", "999" -> "1000").
QString incrementMagnitude(const QString& integer) {
  const bool signed_ = integer.startsWith('-') || integer.startsWith('+');
  QString digits = signed_ ? integer.mid(1) : integer;
  int i = digits.size() - 1;
  for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
  if (i < 0)
    digits.prepend('1');
  else
    digits[i] = QChar(digits[i].unicode() + 1);
  return (signed_ ? integer.left(1) : QString()) + digits;
}

// Keeps `keep` fraction digits; the dropped ones round the kept ones half away
// from zero, as decimal digits: printf rounding would work on the binary value.
void roundFraction(QString& integer, QString& fraction, int keep) {
  if (fraction.size() <= keep) return;
  const bool up = fraction[keep] >= '5';
  fraction.truncate(keep);
  if (!up) return;
  int i = keep - 1;
  for (; i >= 0 && fraction[i] == '9'; --i) fraction[i] = '0';
  if (i < 0)
    integer = incrementMagnitude(integer);
  else
    fraction[i] = QChar(fraction[i].unicode() + 1);
}

// "e-05" -> "e-5", "e+00" -> "e+0".
QString exponentPart(QString digits) {
  const QChar sign = digits.startsWith('-') ? '-' : '+';
  digits.remove('-').remove('+');
  static const QRegularExpression leadingZeros("^0+");
  digits.remove(leadingZeros);
  if (digits.isEmpty()) digits = "0";
  return "e" + QString(sign) + digits;
}

QString fixed(double x, int budget) { return trimNumberText(QString::number(x, 'f', kDigits), budget); }
QString scientific(double x, int budget) { return trimNumberText(QString::number(x, 'e', kDigits), budget); }

// Prefix of each group of three decades, from 1e-24 up.
const char* const kPrefixes[] = {"y", "z", "a", "f", "p", "n", "u", "m", "", "k", "M", "G", "T", "P", "E", "Z", "Y"};
constexpr int kLowestDecade = -24;
constexpr int kHighestDecade = 26;

// Significant digits of the numbers a message quotes: enough for any limit a
// page sets, and the whole of a count.
constexpr int kLimitDigits = 6;
constexpr int kCountDigits = 10;

bool isPrefixMode(int mode) { return mode == kPrefixWithCenti || mode == kPrefix; }

// The prefix (its table text, empty for none) a value of that decade is shown
// with; zero and values beyond the prefixes' decades have none.
QString prefixOf(double x, bool centi) {
  if (std::abs(x) <= std::numeric_limits<double>::min()) return QString();
  const double r = std::floor(std::log10(std::abs(x)));
  if (r > kHighestDecade || !(r >= kLowestDecade)) return QString();
  if (centi && r == -1) return "c";
  return kPrefixes[static_cast<int>(std::floor((r - kLowestDecade) / 3))];
}

// Divided by the prefix's factor; the micro prefix written as the micro sign.
FormattedNumber scaledByPrefix(double x, bool centi, int significantDigits) {
  const QString prefix = prefixOf(x, centi);
  // The decimal point moved, as a typed prefix moves it: 0.3 m is 30 cm, not
  // the 29.999999999999996 of a binary division.
  const double scaled =
      prefix.isEmpty() ? x : shiftDecimal(x, -static_cast<int>(std::lround(std::log10(prefixTable().value(prefix)))));
  return {QString::number(scaled, 'g', significantDigits), prefix == "u" ? kMicroSign : prefix};
}

FormattedNumber withPrefix(double x, bool centi, int budget) {
  if (std::abs(x) <= std::numeric_limits<double>::min()) return {"0", QString()};
  const double r = std::floor(std::log10(std::abs(x)));
  if (r > kHighestDecade) return {scientific(x, budget), QString()};
  FormattedNumber formatted = scaledByPrefix(x, centi, kDigits);
  formatted.number = trimNumberText(formatted.number, budget);
  return formatted;
}

QString integerOrScientific(double x, int budget) {
  const QString integer = QString::number(x, 'f', 0);
  // Truncated in double: a value beyond the 64-bit range has no integer conversion.
  const QString sci = scientific(std::trunc(x), budget);
  return sci.size() + 1 < integer.size() ? sci : integer;
}

ParsedText rejected(const QString& message) { return {false, 0, message, false}; }

// A prefix ending a typed text.
const QRegularExpression& prefixAtEnd() {
  static const QRegularExpression prefix("[" + QStringList(prefixTable().keys()).join("") + "]$");
  return prefix;
}

// Units a prefix may precede; any other unit is its own base ("%", "g/cm³",
// "ADU", "°"): "m" alone is the metre, not a milli-something.
const QStringList kPrefixedBases{"m", "s", "Hz", "V", "eV", "A", "W"};

// Beyond this many characters the 100-digit formatting has nothing more to give.
constexpr int kLongestBudget = 110;
// Digits of a double: enough for any limit to be named as itself.
constexpr int kDoubleDigits = 17;

// A limit as a message names it: with the digits that read as the limit
// itself, six at least, so that no value the message quotes lies the wrong
// side of it (a maximum of 1.2345651 is not "1.23457", above a refused 1.2345652).
QString limitText(double limit, const FieldLook& look) {
  QString text = quantityText(limit, look, kLimitDigits);
  for (int digits = kLimitDigits + 1; digits <= kDoubleDigits; ++digits) {
    const ParsedText read = parseText(text, look, Limits{});
    if (read.accepted && read.value == limit) break;
    text = quantityText(limit, look, digits);
  }
  return text;
}

}  // namespace

bool isIntegerMode(int mode) { return mode >= kInteger && mode <= kPositiveIntegerOrScientific; }

bool isPositiveMode(int mode) { return mode == kPositiveInteger || mode == kPositiveIntegerOrScientific; }

const QMap<QString, double>& prefixTable() {
  static const QMap<QString, double> table{
      {"Y", 1e24},  {"Z", 1e21},  {"E", 1e18},  {"P", 1e15},  {"T", 1e12},
      {"G", 1e9},   {"M", 1e6},   {"k", 1e3},   {"c", 1e-2},  {"m", 1e-3},
      {QString(QChar(0x03BC)), 1e-6},  // Greek small mu
      {kMicroSign, 1e-6},          {"u", 1e-6},
      {"n", 1e-9},  {"p", 1e-12}, {"f", 1e-15}, {"a", 1e-18}, {"z", 1e-21}, {"y", 1e-24}};
  return table;
}

QString trimNumberText(const QString& input, int budget) {
  const QString text = input.toLower().simplified();
  if (!text.contains('.')) return text;
  QString mantissa = text;
  QString exponent;
  const int e = text.indexOf('e');
  if (e >= 0) {
    mantissa = text.left(e);
    exponent = exponentPart(text.mid(e + 1));
  }
  const int point = mantissa.indexOf('.');
  QString integer = point >= 0 ? mantissa.left(point) : mantissa;
  QString fraction = point >= 0 ? mantissa.mid(point + 1) : QString();
  if (integer.size() < budget && !fraction.isEmpty())
    roundFraction(integer, fraction, budget - integer.size());
  else
    fraction.clear();
  QString joined = integer + "." + fraction;
  static const QRegularExpression trailingZeros("0+$");
  static const QRegularExpression trailingPoint("\\.$");
  joined.remove(trailingZeros);
  joined.remove(trailingPoint);
  return joined + exponent;
}

FormattedNumber formatNumber(double x, int mode, int budget) {
  switch (mode) {
    case kScientific:
      return {scientific(x, budget), QString()};
    case kShorter: {
      const QString f = fixed(x, budget);
      const QString s = scientific(x, budget);
      // A value the fixed text rounds to "0" is no zero: it shows in scientific.
      const bool useScientific =
          f == "0" ? x != 0 : s.size() < f.size() || std::abs(x) >= 1e6 || std::abs(x) <= 0.01;
      return {useScientific ? s : f, QString()};
    }
    case kPrefixWithCenti:
    case kPrefix:
      return withPrefix(x, mode == kPrefixWithCenti, budget);
    case kInteger:
    case kPositiveInteger:
      return {QString::number(x, 'f', 0), QString()};
    case kIntegerOrScientific:
    case kPositiveIntegerOrScientific:
      return {integerOrScientific(x, budget), QString()};
    default:
      return {fixed(x, budget), QString()};
  }
}

QString joinText(const FormattedNumber& formatted, const QString& unit) {
  const QString suffix = formatted.prefix + unit;
  return (suffix.isEmpty() ? formatted.number : formatted.number + " " + suffix).trimmed();
}

UnitParts unitParts(const QString& unit) {
  for (auto it = prefixTable().cbegin(); it != prefixTable().cend(); ++it) {
    const QString base = unit.mid(it.key().size());
    if (unit.startsWith(it.key()) && kPrefixedBases.contains(base))
      return {base, static_cast<int>(std::lround(std::log10(it.value())))};
  }
  return {unit, 0};
}

QString quantityText(double value, const FieldLook& look, int significantDigits) {
  if (isPrefixMode(look.mode)) return joinText(scaledByPrefix(value, look.mode == kPrefixWithCenti, significantDigits), look.unit);
  const int digits = isIntegerMode(look.mode) ? std::max(significantDigits, kCountDigits) : significantDigits;
  return joinText({QString::number(value, 'g', digits), QString()}, look.unit);
}

ParsedText parseText(const QString& input, const FieldLook& look, const Limits& limits) {
  if (input.isEmpty()) return rejected(QString());
  const QString typed = input.simplified();
  // A unit of its own prefix ("µm") is read as its base ("m") is, so that
  // "6.5 µm", "0.0065 mm" and "6.5e-6" all name 6.5 µm.
  const UnitParts unit = unitParts(look.unit);
  QString text = typed;
  if (!unit.base.isEmpty()) {
    // Units such as "g/cm³" or "%" are matched as written, never as a pattern.
    if (text.endsWith(unit.base)) text = text.chopped(unit.base.size()).simplified();
  }
  int decades = 0;
  const QRegularExpressionMatch prefix = prefixAtEnd().match(text);
  if (prefix.hasMatch()) {
    decades = static_cast<int>(std::lround(std::log10(prefixTable().value(prefix.captured()))));
    text.chop(prefix.capturedLength());
    text = text.simplified();
  }
  // What the user typed, whole: a refusal quotes nothing else.
  const QString quoted = "'" + typed + "'";
  // Anchored at the start only: "1.2.3" passes here and fails the conversion.
  static const QRegularExpression number(
      "^(([+]|[-])?)(((\\d+)(.?)(\\d*))+|((\\d*)(.?)(\\d+)))((E|e)?)(([+]|[-])?)(\\d*)");
  // The texts are translated in the context of the spin box, where lupdate finds them.
  if (!number.match(text).hasMatch())
    return rejected(QCoreApplication::translate("SpinBox", "%1 isn't a number.").arg(quoted));
  const int shift = decades - unit.decades;
  bool ok = false;
  double value = decimalNumber(text, shift, &ok);
  // A number that only its prefix takes beyond the range of a double: the
  // range message says so, as for any other number too large.
  if (!ok && shift != 0) value = decimalNumber(text, 0, &ok) * std::pow(10.0, shift);
  if (!ok) return rejected(QCoreApplication::translate("SpinBox", "%1 isn't a valid number.").arg(quoted));
  // A number alone is in the base unit; where the field shows prefixes, or a
  // unit of its own prefix, the message says how it was read: '62' (62 V)
  // beside a field in kV.
  const bool bare = text == typed;
  const bool readingTold = bare && !look.unit.isEmpty() && (isPrefixMode(look.mode) || unit.decades != 0);
  const QString outside =
      rangeMessage(readingTold ? quoted + " (" + quantityText(value, look, kLimitDigits) + ")" : quoted, value, limits, look);
  if (!outside.isEmpty()) return rejected(outside);
  return {true, value, QString(), bare};
}

QString rangeMessage(const QString& typed, double value, const Limits& limits, const FieldLook& look) {
  if (limits.minimum > value) {
    if (limits.excludedMinimum && value <= *limits.excludedMinimum)
      return QCoreApplication::translate("SpinBox", "%1 must be greater than %2")
          .arg(typed, limitText(*limits.excludedMinimum, look));
    return QCoreApplication::translate("SpinBox", "%1 is smaller than the authorized minimum of %2")
        .arg(typed, limitText(limits.minimum, look));
  }
  if (limits.maximum < value) {
    if (limits.excludedMaximum && value >= *limits.excludedMaximum)
      return QCoreApplication::translate("SpinBox", "%1 must be smaller than %2")
          .arg(typed, limitText(*limits.excludedMaximum, look));
    return QCoreApplication::translate("SpinBox", "%1 is greater than the authorized maximum of %2")
        .arg(typed, limitText(limits.maximum, look));
  }
  return QString();
}

QString shownText(double value, const NumberField& field) {
  const auto text = [&](int budget) { return joinText(formatNumber(value, field.look.mode, budget), field.look.unit); };
  const QString usual = text(field.budget);
  if (!std::isfinite(value) || !field.limits.hold(value)) return usual;
  // Read as a value of the field, and never as zero for a value that is not
  // (a pitch of 6.5e-6 µm shown as "0 µm", a dark current of 6.5e-6 e-/s
  // stored as 0).
  const auto readsRight = [&](const QString& shown) {
    const ParsedText read = parseText(shown, field.look, field.limits);
    return read.accepted && (read.value != 0 || value == 0) && (!field.exact || read.value == value);
  };
  // A count has no more digits to show.
  if (readsRight(usual) || isIntegerMode(field.look.mode)) return usual;
  // A text that would read as another value: more digits, until one reads as
  // a value of the field's (or the value itself, in an exact field).
  for (int budget = field.budget + 1; budget <= kLongestBudget; ++budget) {
    const QString longer = text(budget);
    if (readsRight(longer)) return longer;
  }
  return usual;
}

double shownValue(double value, const NumberField& field) {
  const bool integer = isIntegerMode(field.look.mode);
  if (integer) value = std::trunc(value);
  // A typed "1.234567" shows as "1.2346": store what is shown.
  const ParsedText shown = parseText(shownText(value, field), field.look, field.limits);
  if (!shown.accepted) return value;
  return integer ? std::trunc(shown.value) : shown.value;
}

ParsedText readText(const QString& text, const NumberField& field) {
  const QString typed = text.simplified();
  if (!field.prefixes && prefixAtEnd().match(typed).hasMatch())
    return rejected(QCoreApplication::translate("SpinBox", "%1 isn't a number.").arg("'" + typed + "'"));
  return parseText(text, field.look, field.limits);
}

QString bareReadingNote(const QString& typed, double before, double after, const NumberField& field) {
  const FieldLook& look = field.look;
  if (look.unit.isEmpty()) return QString();
  const UnitParts unit = unitParts(look.unit);
  if (isPrefixMode(look.mode)) {
    // "0.5" beside a field showing 200 µm is 0.5 m: the field then shows 50
    // cm. Told where the reading takes the field to another prefix.
    const bool centi = look.mode == kPrefixWithCenti;
    if (prefixOf(before, centi) == prefixOf(after, centi)) return QString();
  } else if (unit.decades == 0) {
    return QString();
  }
  // Beside a unit of its own prefix the number alone is never in that unit.
  return QCoreApplication::translate("SpinBox", "'%1' is read as %2: a number typed without a unit is in %3.")
      .arg(typed.simplified(), shownText(after, field), unit.base);
}

}  // namespace spinbox
