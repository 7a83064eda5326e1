// Numbers worked out on their decimal digits, as a person types them and a
// file holds them: a typed text read once, a value moved by powers of ten, a
// value derived from others. Binary arithmetic on 0.1 and 0.2 gives a third
// distance that no field shows and that typing the shown values back does
// not restore.

#include "interface/widgets/SpinBoxText.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace spinbox {

namespace {

// digits x 10^exponent; the digits have no leading zero and are empty for 0.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

// The shortest digits that read back as x: those a file or a field holds.
Decimal decimalOf(double x) {
  const QString text = QString::number(x, 'e', QLocale::FloatingPointShortest);
  const int e = text.indexOf('e');
  Decimal d;
  QString mantissa = text.left(e);
  d.negative = mantissa.startsWith('-');
  mantissa.remove('-');
  const int point = mantissa.indexOf('.');
  const int fractionDigits = point < 0 ? 0 : mantissa.size() - point - 1;
  mantissa.remove('.');
  d.digits = mantissa.toStdString();
  d.digits.erase(0, std::min(d.digits.find_first_not_of('0'), d.digits.size()));
  d.exponent = text.mid(e + 1).toInt() - fractionDigits;
  return d;
}

// Digit strings of unsigned integers, all of one width with room for carries.
std::string addDigits(const std::string& a, const std::string& b) {
  std::string sum(a.size(), '0');
  int carry = 0;
  for (std::size_t k = a.size(); k-- > 0;) {
    const int digit = (a[k] - '0') + (b[k] - '0') + carry;
    sum[k] = static_cast<char>('0' + digit % 10);
    carry = digit / 10;
  }
  return sum;
}

// a - b with a >= b.
std::string subtractDigits(const std::string& a, const std::string& b) {
  std::string difference(a.size(), '0');
  int borrow = 0;
  for (std::size_t k = a.size(); k-- > 0;) {
    const int digit = (a[k] - '0') - (b[k] - '0') - borrow;
    borrow = digit < 0 ? 1 : 0;
    difference[k] = static_cast<char>('0' + digit + 10 * borrow);
  }
  return difference;
}

// The terms other than zero as integers of digits times 10^lowest, lowest
// being the least exponent of them, all of one width with room for carries.
std::vector<Decimal> alignedDigits(const std::vector<double>& terms, int& lowest) {
  std::vector<Decimal> aligned;
  for (const double t : terms) {
    Decimal d = decimalOf(t);
    if (d.digits.empty()) continue;
    lowest = aligned.empty() ? d.exponent : std::min(lowest, d.exponent);
    aligned.push_back(d);
  }
  std::size_t width = 0;
  for (Decimal& d : aligned) {
    d.digits.append(static_cast<std::size_t>(d.exponent - lowest), '0');
    width = std::max(width, d.digits.size());
  }
  width += aligned.size();
  for (Decimal& d : aligned) d.digits.insert(0, width - d.digits.size(), '0');
  return aligned;
}

// The exact sum of aligned terms as a signed integer text: the positive and
// the negative terms summed apart, the smaller total taken from the larger.
QString sumText(const std::vector<Decimal>& aligned) {
  const std::size_t width = aligned.front().digits.size();
  std::string positive(width, '0');
  std::string negative(width, '0');
  for (const Decimal& d : aligned) {
    std::string& total = d.negative ? negative : positive;
    total = addDigits(total, d.digits);
  }
  // Of one width, the larger total is the larger text.
  const bool belowZero = negative > positive;
  std::string magnitude = belowZero ? subtractDigits(negative, positive) : subtractDigits(positive, negative);
  magnitude.erase(0, std::min(magnitude.find_first_not_of('0'), magnitude.size() - 1));
  return QString(belowZero ? "-" : "") + QString::fromStdString(magnitude);
}

// An integer of up to 38 digits: the product of two doubles' shortest digits
// (17 each at most) fits.
using Wide = unsigned __int128;

Wide wideOf(const std::string& digits) {
  Wide n = 0;
  for (const char d : digits) n = n * 10 + static_cast<unsigned>(d - '0');
  return n;
}

std::string digitsOf(Wide n) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
    n /= 10;
  } while (n != 0);
  return digits;
}

// The quotient a x b / c as `wanted` significant digits times 10^exponent,
// cut (not rounded); `more` when digits beyond them are not all zero.
struct Quotient {
  bool negative = false;
  std::string digits;
  int exponent = 0;
  bool more = false;
};

// a, b and c finite, a and b not zero, c not zero.
Quotient quotientDigits(double a, double b, double c, int wanted) {
  const Decimal x = decimalOf(a), y = decimalOf(b), z = decimalOf(c);
  const Wide numerator = wideOf(x.digits) * wideOf(y.digits);
  const Wide divisor = wideOf(z.digits);
  Quotient q;
  q.negative = x.negative != y.negative ? !z.negative : z.negative;
  q.exponent = x.exponent + y.exponent - z.exponent;
  Wide rest = numerator % divisor;
  q.digits = digitsOf(numerator / divisor);
  q.digits.erase(0, std::min(q.digits.find_first_not_of('0'), q.digits.size()));
  // Long division: each further digit moves the exponent down one.
  while (static_cast<int>(q.digits.size()) < wanted && (rest != 0 || q.digits.empty())) {
    rest *= 10;
    const int digit = static_cast<int>(rest / divisor);
    rest %= divisor;
    if (!q.digits.empty() || digit != 0) q.digits.push_back(static_cast<char>('0' + digit));
    --q.exponent;
  }
  if (static_cast<int>(q.digits.size()) > wanted) {
    // The integer part alone had more digits than wanted.
    const std::size_t cut = q.digits.size() - static_cast<std::size_t>(wanted);
    q.more = q.digits.find_first_not_of('0', static_cast<std::size_t>(wanted)) != std::string::npos;
    q.digits.resize(static_cast<std::size_t>(wanted));
    q.exponent += static_cast<int>(cut);
  }
  q.more = q.more || rest != 0;
  return q;
}

bool ordinaryRatio(double a, double b, double c) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && a != 0 && b != 0 && c != 0;
}

// Digits enough that one rounding of them to a double is the rounding of the
// exact quotient: a double holds 17, and a last 1 stands for any rest, so
// that a quotient just above a tie between two doubles is not taken for it.
constexpr int kRatioDigits = 40;

}  // namespace

double decimalNumber(const QString& text, int decades, bool* ok) {
  QString shifted = text;
  if (decades != 0) {
    // The prefix moves the exponent of the decimal text, so that "3.3 m" is
    // the number a file's "3.3e-3" reads as; 3.3 x 0.001 in binary is not.
    const int e = text.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    const QString exponentText = e < 0 ? QString() : text.mid(e + 1);
    bool exponentOk = true;
    const int exponent = exponentText.isEmpty() ? 0 : exponentText.toInt(&exponentOk);
    if (!exponentOk) {
      if (ok) *ok = false;
      return 0;
    }
    shifted = (e < 0 ? text : text.left(e)) + "e" + QString::number(exponent + decades);
  }
  static const QLocale c = [] {
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    return locale;
  }();
  return c.toDouble(shifted, ok);
}

double shiftDecimal(double value, int decades) {
  if (decades == 0 || !std::isfinite(value)) return value;
  // The shortest digits that read back as the value: any decimal a person
  // typed or a file held, and every digit of one that no one typed.
  bool ok = false;
  const double shifted = decimalNumber(QString::number(value, 'g', QLocale::FloatingPointShortest), decades, &ok);
  // Beyond the range of a double the digits give nothing: the binary product
  // gives the infinity or the zero there is.
  return ok ? shifted : value * std::pow(10.0, decades);
}

double decimalSum(const std::vector<double>& terms) {
  double binary = 0;
  for (const double t : terms) binary += t;
  // Infinities and NaN have no digits: they go through as binary sums do.
  if (!std::isfinite(binary) || std::any_of(terms.begin(), terms.end(), [](double t) { return !std::isfinite(t); }))
    return binary;
  int lowest = 0;
  const std::vector<Decimal> aligned = alignedDigits(terms, lowest);
  if (aligned.empty()) return 0;
  bool ok = false;
  const double sum = decimalNumber(sumText(aligned) + "e" + QString::number(lowest), 0, &ok);
  return ok ? sum : binary;
}

double floatDecimal(float value) {
  if (!std::isfinite(value)) return value;
  std::array<char, 32> digits{};
  const std::to_chars_result written = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  bool ok = false;
  const double decimal = decimalNumber(QString::fromLatin1(digits.data(), written.ptr - digits.data()), 0, &ok);
  return ok ? decimal : value;
}

double decimalRatio(double a, double b, double c) {
  const double binary = a * b / c;
  if (!ordinaryRatio(a, b, c)) return binary;
  Quotient q = quotientDigits(a, b, c, kRatioDigits);
  if (q.more) {
    q.digits.push_back('1');
    --q.exponent;
  }
  bool ok = false;
  const double ratio = decimalNumber(QString::fromStdString((q.negative ? "-" : "") + q.digits) + "e" +
                                         QString::number(q.exponent),
                                     0, &ok);
  return ok ? ratio : binary;
}

QString decimalRatioText(double a, double b, double c, int significantDigits) {
  const int wanted = std::max(1, significantDigits);
  if (!ordinaryRatio(a, b, c)) return QString::number(a * b / c, 'e', wanted - 1);
  Quotient q = quotientDigits(a, b, c, wanted + 1);
  const bool up = static_cast<int>(q.digits.size()) > wanted && q.digits[static_cast<std::size_t>(wanted)] >= '5';
  if (static_cast<int>(q.digits.size()) > wanted) {
    q.digits.resize(static_cast<std::size_t>(wanted));
    ++q.exponent;
  }
  if (up) {
    int i = static_cast<int>(q.digits.size()) - 1;
    for (; i >= 0 && q.digits[static_cast<std::size_t>(i)] == '9'; --i) q.digits[static_cast<std::size_t>(i)] = '0';
    if (i < 0) {
      q.digits.insert(q.digits.begin(), '1');
      q.digits.pop_back();
      ++q.exponent;
    } else {
      ++q.digits[static_cast<std::size_t>(i)];
    }
  }
  // An exact quotient ends where its digits end.
  while (q.digits.size() > 1 && q.digits.back() == '0') {
    q.digits.pop_back();
    ++q.exponent;
  }
  // d.ddd e<exponent of the first digit>
  const QString digits = QString::fromStdString(q.digits);
  const int leading = q.exponent + digits.size() - 1;
  QString mantissa = digits.left(1);
  if (digits.size() > 1) mantissa += "." + digits.mid(1);
  return (q.negative ? "-" : "") + mantissa + "e" + QString::number(leading);
}

}  // namespace spinbox
