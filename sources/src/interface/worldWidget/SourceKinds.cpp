#include "interface/worldWidget/SourceKinds.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "renderer/source/SourceSpectrum.h"
#include "world/World.h"

namespace sourcepage {

namespace {

// Item data role of the entries added by addMissingEntry.
constexpr int kMissingRole = Qt::UserRole + 1;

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

double shownEnergyWidth(const Source& source) { return source.sigmaEnergy * 100 * 2.355 / source.energy; }

int addMissingEntry(QComboBox& list, int index, const QString& name) {
  list.insertItem(index, QCoreApplication::translate("SourceWidget", "%1 (missing)").arg(name), name);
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
