/*
 * Turns numbers into short texts with an SI prefix, reads such texts back, and counts float
 * samples into equal bins. Writing goes in stages: the value's decade is found, mapped to the
 * decade of a prefix, and the scaled number is printed before that prefix; decades outside the
 * prefixes' range get exponent notation. The writer takes its prefixes from a switch and the
 * reader from a table, so a prefix added to one must be added to the other for texts to read back.
 */
#include "NumericUtils.h"

#include <cfloat>
#include <climits>
#include <cmath>

namespace {

struct Prefix {
  const char16_t* text;
  double factor;
};

// Three spellings of micro: the writer emits only the micro sign U+00B5.
const Prefix kPrefixes[] = {
    {u"Y", 1e24},  {u"Z", 1e21},  {u"E", 1e18},      {u"P", 1e15},      {u"T", 1e12},
    {u"G", 1e9},   {u"M", 1e6},   {u"k", 1e3},       {u"c", 1e-2},      {u"m", 1e-3},
    {u"\u03bc", 1e-6}, {u"\u00b5", 1e-6}, {u"u", 1e-6}, {u"n", 1e-9}, {u"p", 1e-12},
    {u"f", 1e-15}, {u"a", 1e-18}, {u"z", 1e-21},     {u"y", 1e-24},
};

// Decade of |value|; NaN and infinities give INT_MIN (no undefined conversion).
int decadeOf(double value) {
  const double d = std::floor(std::log10(std::fabs(value) + DBL_MIN));
  if (!std::isfinite(d) || d < static_cast<double>(INT_MIN) || d > static_cast<double>(INT_MAX)) return INT_MIN;
  return static_cast<int>(d);
}

// The prefix decade d for a decade e (fixed rows of the table), or false for
// the scientific rows.
bool prefixDecade(int e, bool noCenti, int& d) {
  // 24 to 26 still fit as units, tens and hundreds of Y. The INT_MIN that stands for a non-finite
  // value leaves here too.
  if (e < -24 || e > 26) return false;
  if (e == -1) {
    d = noCenti ? -3 : -2;
    return true;
  }
  if (e == -2) {
    d = -3;
    return true;
  }
  // floor(e / 3) * 3 for the power-of-1000 rows
  d = (e >= 0) ? (e / 3) * 3 : -(((-e) + 2) / 3) * 3;
  // Integer division truncates towards zero, so the 2 added for negative decades makes it round
  // down: -4 gives -(6 / 3) * 3 = -6, and 2e-4 is written as 200 µ.
  return true;
}

QString prefixText(int d) {
  switch (d) {
    case -24: return QStringLiteral("y");
    case -21: return QStringLiteral("z");
    case -18: return QStringLiteral("a");
    case -15: return QStringLiteral("f");
    case -12: return QStringLiteral("p");
    case -9: return QStringLiteral("n");
    case -6: return QString(QChar(0x00B5));
    case -3: return QStringLiteral("m");
    case -2: return QStringLiteral("c");
    case 0: return QString();
    case 3: return QStringLiteral("k");
    case 6: return QStringLiteral("M");
    case 9: return QStringLiteral("G");
    case 12: return QStringLiteral("T");
    case 15: return QStringLiteral("P");
    case 18: return QStringLiteral("E");
    case 21: return QStringLiteral("Z");
    case 24: return QStringLiteral("Y");
    default: return QString();
  }
}

}  // namespace

QString toStringWithSIPrefix(double value, int digits, bool noCenti) {
  if (std::fabs(value) <= DBL_MIN) return QStringLiteral("0 ");
  const int e = decadeOf(value);
  int d = 0;
  if (!prefixDecade(e, noCenti, d)) return QString::number(value, 'e', digits) + QLatin1Char(' ');

  const double factor = std::pow(10.0, d);
  // Digits before the point are taken off those after it, which keeps digits + 1 significant ones:
  // 123.456 has e = 2 and d = 0, so one decimal, 123.5.
  QString text = QString::number(value / factor, 'f', std::max(0, digits - (e - d)));
  // Without a point the zeros belong to the number: 100 must not become 1.
  if (text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  }
  return text + QLatin1Char(' ') + prefixText(d);
}

QString bytesText(double bytes) { return toStringWithSIPrefix(bytes, 1, true) + "B"; }

double fromStringWithSIPrefix(const QString& text, bool* ok) {
  QString s = text.trimmed();
  double factor = 1.0;
  for (const Prefix& p : kPrefixes) {
    const QString prefix = QString::fromUtf16(p.text);
    if (!s.isEmpty() && s.endsWith(prefix, Qt::CaseSensitive)) {
      // One character goes at most: "5 mm" leaves "5 m", which then fails as a number.
      s.chop(prefix.size());
      factor = p.factor;
      break;
    }
  }
  bool parsed = false;
  const double number = s.trimmed().toDouble(&parsed);
  if (ok) *ok = parsed;
  return parsed ? number * factor : 0.0;
}

std::pair<std::vector<float>, std::vector<uint64_t>> computeHistogram(const float* data, size_t count,
                                                                      unsigned nBins, float low, float high) {
  std::pair<std::vector<float>, std::vector<uint64_t>> result;
  if (high <= low + FLT_EPSILON || nBins == 0) return result;

  const float range = high - low;
  const float bins = static_cast<float>(nBins);
  result.first.resize(nBins + 1);
  for (unsigned i = 0; i <= nBins; ++i) result.first[i] = (static_cast<float>(i) * range) / bins + low;

  result.second.assign(nBins, 0);
  for (size_t i = 0; i < count; ++i) {
    // The same formula as the edges, solved for the index. A sample equal to high gives b = bins
    // and is left out.
    const float b = std::floor(((data[i] - low) * bins) / range);
    // NaN and out-of-range values are not counted (checked before the integer
    // conversion, which would be undefined for them).
    if (!(b >= 0.f) || b >= bins) continue;
    ++result.second[static_cast<unsigned>(b)];
  }
  return result;
}
