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
  digits.remove(QRegularExpression("^0+"));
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
  const double scaled = prefix.isEmpty() ? x : x / prefixTable().value(prefix);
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
  joined.remove(QRegularExpression("0+$"));
  joined.remove(QRegularExpression("\\.$"));
  return joined + exponent;
}

FormattedNumber formatNumber(double x, int mode, int budget) {
  switch (mode) {
    case kScientific:
      return {scientific(x, budget), QString()};
    case kShorter: {
      const QString f = fixed(x, budget);
      const QString s = scientific(x, budget);
      const bool useScientific = f != "0" && (s.size() < f.size() || std::abs(x) >= 1e6 || std::abs(x) <= 0.01);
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

QString quantityText(double value, const FieldLook& look, int significantDigits) {
  if (isPrefixMode(look.mode)) return joinText(scaledByPrefix(value, look.mode == kPrefixWithCenti, significantDigits), look.unit);
  const int digits = isIntegerMode(look.mode) ? std::max(significantDigits, kCountDigits) : significantDigits;
  return joinText({QString::number(value, 'g', digits), QString()}, look.unit);
}

ParsedText parseText(const QString& input, const FieldLook& look, double minimum, double maximum) {
  if (input.isEmpty()) return rejected(QString());
  const QString& unit = look.unit;
  QString text = input.simplified();
  if (!unit.isEmpty()) {
    // Units such as "g/cm³" or "%" are matched as written, never as a pattern.
    text.remove(QRegularExpression("(" + QRegularExpression::escape(unit) + ")?$"));
    text = text.simplified();
  }
  double factor = 1;
  static const QRegularExpression prefixAtEnd("[" + QStringList(prefixTable().keys()).join("") + "]$");
  const QRegularExpressionMatch prefix = prefixAtEnd.match(text);
  if (prefix.hasMatch()) {
    factor = prefixTable().value(prefix.captured());
    text.chop(prefix.capturedLength());
    text = text.simplified();
  }
  const QString quoted = "'" + text + "'";
  // Anchored at the start only: "1.2.3" passes here and fails the conversion.
  static const QRegularExpression number(
      "^(([+]|[-])?)(((\\d+)(.?)(\\d*))+|((\\d*)(.?)(\\d+)))((E|e)?)(([+]|[-])?)(\\d*)");
  // The texts are translated in the context of the spin box, where lupdate finds them.
  if (!number.match(text).hasMatch())
    return rejected(QCoreApplication::translate("SpinBox", "%1 isn't a number.").arg(quoted));
  bool ok = false;
  double value = decimalNumber(text, int(std::lround(std::log10(factor))), &ok);
  // A number that only its prefix takes beyond the range of a double: the
  // range message says so, as for any other number too large.
  if (!ok && factor != 1) value = decimalNumber(text, 0, &ok) * factor;
  if (!ok) return rejected(QCoreApplication::translate("SpinBox", "%1 isn't a valid number.").arg(quoted));
  // A number alone is in the base unit; where the field shows prefixes the
  // message says how it was read: '62' (62 V) beside a field in kV.
  const bool bare = text == input.simplified();
  const QString typed = bare && isPrefixMode(look.mode) && !unit.isEmpty()
                            ? quoted + " (" + quantityText(value, look, kLimitDigits) + ")"
                            : "'" + input.simplified() + "'";
  const QString outside = rangeMessage(typed, value, minimum, maximum, look);
  if (!outside.isEmpty()) return rejected(outside);
  return {true, value, QString(), bare};
}

QString rangeMessage(const QString& typed, double value, double minimum, double maximum, const FieldLook& look) {
  if (minimum > value)
    return QCoreApplication::translate("SpinBox", "%1 is smaller than the authorized minimum of %2")
        .arg(typed, quantityText(minimum, look, kLimitDigits));
  if (maximum < value)
    return QCoreApplication::translate("SpinBox", "%1 is greater than the authorized maximum of %2")
        .arg(typed, quantityText(maximum, look, kLimitDigits));
  return QString();
}

}  // namespace spinbox
