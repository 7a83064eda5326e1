#include "interface/worldWidget/SourceKinds.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "interface/widgets/SpinBoxText.h"
#include "interface/widgets/WidgetHelpers.h"
#include "renderer/source/SourceSpectrum.h"
#include "world/World.h"

namespace sourcepage {

namespace {

// Item data role of the entries added by addMissingEntry.
constexpr int kMissingRole = Qt::UserRole + 1;
// The full width at half maximum in percent of the energy is sigma x 235.5 /
// energy (2.355 sigmas, as the renderer's line is drawn, times 100).
constexpr double kFwhmPercent = 235.5;
// Significant digits of a double: a text of more names no other.
constexpr int kDoubleDigits = 17;
constexpr double kHighest = std::numeric_limits<double>::max();
// The sigmas one percent stands for lie within a few doubles of the exact
// quotient: its rounding and the percent's own.
constexpr int kSearchedDoubles = 8;

// The percent, to the nearest double, of a sigma.
double percentOf(double sigma, double energy) { return spinbox::decimalRatio(sigma, kFwhmPercent, energy); }

// Digits of the shortest text that reads as the value: 3 has 1, 0.1884 has 4.
int shortestDigits(double value) {
  QString mantissa = QString::number(value, 'e', QLocale::FloatingPointShortest).section('e', 0, 0);
  mantissa.remove('-').remove('.');
  return mantissa.size();
}

// A sigma shown as the percent, a few doubles from the guess on the side
// where the guess's own percent falls short; none where the percent names
// no sigma (typed digits of no line's, taken as they are).
std::optional<double> sigmaShownAs(double percent, double energy, double guess) {
  const double guessPercent = percentOf(guess, energy);
  if (guessPercent == percent) return guess;
  if (std::abs(guessPercent - percent) > kSearchedDoubles * (std::nextafter(percent, kHighest) - percent))
    return std::nullopt;
  const bool below = guessPercent < percent;
  double sigma = guess;
  for (int step = 0; step < kSearchedDoubles; ++step) {
    sigma = std::nextafter(sigma, below ? kHighest : -kHighest);
    const double shown = percentOf(sigma, energy);
    if (shown == percent) return sigma;
    if ((shown < percent) != below) return std::nullopt;  // stepped over it
  }
  return std::nullopt;
}

// Of the sigmas around `sigma` shown as the percent, the one of fewest
// digits; of those, the nearest the guess.
double fewestDigitsShownAs(double sigma, double percent, double energy, double guess) {
  double line = sigma;
  for (const double direction : {-kHighest, kHighest}) {
    for (double next = std::nextafter(sigma, direction); percentOf(next, energy) == percent;
         next = std::nextafter(next, direction)) {
      const int digits = shortestDigits(next), lineDigits = shortestDigits(line);
      if (digits < lineDigits || (digits == lineDigits && std::abs(next - guess) < std::abs(line - guess))) line = next;
    }
  }
  return line;
}

}  // namespace

bool isReflexion(int type) { return type == 1 || type == 2; }

bool isTube(int type) { return tubeKindOf(type).has_value(); }

int typeOfName(const std::string& name) {
  if (name == kOldReflexionName || name == kReflexionName) return 2;
  if (name == kTransmissionName) return 3;
  if (name == kMonochromaticName) return 4;
  return 0;
}

QString tubeFolderOf(int type) { return QString("/%1/").arg(tubeFolder(*tubeKindOf(type))); }

QStringList folderEntries(const World& world, const QString& folder) {
  return QDir(QString::fromStdString(world.resourcesDirectory) + folder)
      .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QString anodeWanted(const QStringList& entries, const QString& wanted) {
  if (entries.contains(wanted)) return wanted;
  if (entries.contains(kDefaultAnode)) return kDefaultAnode;
  return entries.isEmpty() ? QString() : entries.first();
}

double shownEnergyWidth(const Source& source) {
  const double sigma = source.sigmaEnergy;
  const double energy = source.energy;
  // The shortest text of the exact ratio that names the sigma: a shorter one
  // names another line. A line of 3 eV at 1.49 keV takes 16 digits.
  for (int digits = 1; digits <= kDoubleDigits; ++digits) {
    bool ok = false;
    const double percent = spinbox::decimalNumber(spinbox::decimalRatioText(sigma, kFwhmPercent, energy, digits), 0, &ok);
    if (ok && energyWidthSigma(percent, energy) == sigma) return percent;
  }
  return percentOf(sigma, energy);
}

// Where the percent's grid of doubles is coarser than the sigma's (1.49 keV:
// a sigma is 6.3 times its percent), neighbouring sigmas show as one percent
// however many digits it has. Of those the one of fewest digits is the
// line's: a file's 3 eV, not the 3.0000000000000004 beside it.
double energyWidthSigma(double percent, double energy) {
  const double guess = spinbox::decimalRatio(percent, energy, kFwhmPercent);
  if (!std::isfinite(guess) || guess == 0) return guess;
  const std::optional<double> shown = sigmaShownAs(percent, energy, guess);
  return shown ? fewestDigitsShownAs(*shown, percent, energy, guess) : guess;
}

int addMissingEntry(QComboBox& list, int index, const QString& name) {
  list.insertItem(index, QCoreApplication::translate("SourceWidget", "%1 (missing)").arg(shownName(name)), name);
  list.setItemData(index, true, kMissingRole);
  return index;
}

void removeMissingEntries(QComboBox& list) {
  for (int i = list.count() - 1; i >= 0; --i)
    if (list.itemData(i, kMissingRole).toBool()) list.removeItem(i);
}

int sliderPosition(double value) {
  constexpr double lowest = std::numeric_limits<int>::min();
  constexpr double highest = std::numeric_limits<int>::max();
  if (std::isnan(value)) return 0;
  return static_cast<int>(std::trunc(std::fmin(std::fmax(value, lowest), highest)));
}

std::vector<double> voltageStops(double minimum, double maximum) {
  static constexpr std::array<double, 16> kMantissas{1.0, 1.2, 1.4, 1.6, 1.8, 2.0, 2.5, 3.0,
                                                     3.5, 4.0, 4.5, 5.0, 6.0, 7.0, 8.0, 9.0};
  std::vector<double> stops{minimum};
  if (!(minimum > 0.0) || !(maximum > minimum) || !std::isfinite(maximum)) return stops;
  for (double decade = std::pow(10.0, std::floor(std::log10(minimum))); decade <= maximum; decade *= 10.0) {
    for (const double mantissa : kMantissas) {
      // Rounded to whole volts: 1.2 x 10^4 is not exactly 12000 in binary.
      const double volts = std::round(mantissa * decade);
      if (volts > minimum && volts < maximum) stops.push_back(volts);
    }
  }
  stops.push_back(maximum);
  return stops;
}

int nearestStop(const std::vector<double>& stops, double volts) {
  int nearest = 0;
  for (int i = 1; i < static_cast<int>(stops.size()); ++i)
    if (std::abs(stops[static_cast<size_t>(i)] - volts) < std::abs(stops[static_cast<size_t>(nearest)] - volts))
      nearest = i;
  return nearest;
}

}  // namespace sourcepage
