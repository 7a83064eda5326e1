/*
 * Converts render modes to and from their keys, and gives their display names, units and labels.
 * The order of World::RenderMode ties all of this together: keys and names are arrays indexed by
 * mode, and the modes that hold counts are told by their position. A mode out of range gets an
 * empty unit or label, but asking for its key throws.
 */
#include "World.h"

#include "common/core/Errors.h"

#include <QObject>

namespace {

// If renderModeCount grows without a key added here, the last entry is an empty string and the
// code still compiles.
const std::array<std::string, World::renderModeCount> kKeys = {
    "proj",          "flat",       "dark",       "attenuation", "phaseShift",          "intersectionLength",
    "nbrFaceCrossed", "MCS_total", "MCS_direct", "MCS_scatter", "MCS_scatter_filtered"};

bool inRange(World::RenderMode mode) { return mode >= 0 && mode < World::renderModeCount; }

// Meaningful only after inRange: mode 11 would pass too, being above MCS_total.
bool countsMode(World::RenderMode mode) { return mode <= World::dark || mode >= World::MCS_total; }

}  // namespace

std::array<std::string, World::renderModeCount> World::getRenderStrings() { return kKeys; }

std::array<std::string, World::renderModeCount> World::getRenderNames() {
  const QString names[renderModeCount] = {
      QObject::tr("Radio"),     QObject::tr("Flat"),          QObject::tr("Dark"),
      QObject::tr("Attenuation"), QObject::tr("Phase shift"), QObject::tr("Interaction length"),
      QObject::tr("Nbr surfaces crossed"), QObject::tr("MCS - All"), QObject::tr("MCS - Direct"),
      QObject::tr("MCS - Scatter"), QObject::tr("MCS - Scatter smoothed")};
  std::array<std::string, renderModeCount> result;
  for (int i = 0; i < renderModeCount; ++i) result[i] = names[i].toStdString();
  return result;
}

QString World::getRenderUnitLabel(RenderMode mode) {
  if (!inRange(mode)) return QString();
  switch (mode) {
    case attenuation: return QObject::tr("Attenuation (%)");
    case phaseShift: return QObject::tr("Phase shift (radians)");
    case intersectionLength: return QObject::tr("Intersection length (meters)");
    case nbrFaceCrossed: return QObject::tr("Intersections (#)");
    // The range is already checked, so what remains are the count modes, and also a new mode given
    // no case of its own.
    default: return QObject::tr("Counts (ADU)");
  }
}

QString World::getRenderUnit(RenderMode mode) {
  if (!inRange(mode)) return QString();
  if (countsMode(mode)) return QObject::tr("counts");
  switch (mode) {
    case attenuation: return QStringLiteral("%");
    case phaseShift: return QStringLiteral("rad");
    case intersectionLength: return QStringLiteral("m");
    // nbrFaceCrossed ends here, a plain number without a unit.
    default: return QString();
  }
}

World::RenderMode World::getRenderFromStr(std::string key) {
  for (int i = 0; i < renderModeCount; ++i)
    if (kKeys[i] == key) return static_cast<RenderMode>(i);
  KVR_THROW(std::runtime_error, "Render mode not found: " + key);
}

std::string World::getStrFromRender(RenderMode mode) {
  // Must come before the lookup, as indexing kKeys does not check its bounds.
  if (!inRange(mode)) KVR_THROW(std::invalid_argument, "World.getStrFromRender: invalid render mode " + std::to_string(mode));
  return kKeys[mode];
}
