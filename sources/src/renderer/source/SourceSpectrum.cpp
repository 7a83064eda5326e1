/*
 * Maps the numeric source type to one spectrum model and hands it the fields that model needs,
 * with tube types tried first.
 */
#include "SourceSpectrum.h"

#include "TubeSpectrum.h"

// Must accept the same types that sourceCurve has a branch for; a new model needs both changed.
bool hasSourceModel(int type) { return type >= 0 && type <= 4; }

std::optional<TubeKind> tubeKindOf(int type) {
  if (type == 1 || type == 2) return TubeKind::Reflection;
  if (type == 3) return TubeKind::Transmission;
  return std::nullopt;
}

std::optional<SourceCurve> sourceCurve(const SourceParameters& source, double distance,
                                       const std::string& resourcesDir) {
  if (const std::optional<TubeKind> kind = tubeKindOf(source.type)) {
    TubeSetup tube;
    tube.kind = *kind;
    tube.voltage = source.voltage;
    tube.anodeAngle = source.anodeAngle;
    tube.anodeThickness = source.anodeThickness;
    tube.anode = source.anodeCompound;
    tube.current = source.multiplier;
    tube.distance = distance;
    tube.resourcesDir = resourcesDir;
    return cutTubeSpectrum(tube);
  }
  // The distance is not passed on, since tabulated spectra are not scaled by it.
  if (source.type == 0) return tabulatedSpectrum(source.name, resourcesDir, source.gap, source.multiplier);
  if (source.type == 4)
    return monochromaticSpectrum(source.energy, source.sigmaEnergy, source.multiplier, distance);
  return std::nullopt;
}
