// The source side of a spectrum, from the World's source record.

#include "common/core/Log.h"
#include "renderer/source/SourceSpectrum.h"
#include "Spectrum.h"
#include "renderer/source/TubeTable.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>

namespace {

// Copies the values as they stand, with no conversion or range check, so the voltage is still in
// volts here.
SourceParameters sourceParametersOf(const Source& source) {
  SourceParameters p;
  p.type = source.type;
  p.name = source.name;
  p.gap = source.gap;
  p.multiplier = source.multiplier;
  p.voltage = source.voltage;
  p.anodeCompound = source.anodeCompound;
  p.anodeAngle = source.anodeAngle;
  p.anodeThickness = source.anodeThickness;
  p.energy = source.energy;
  p.sigmaEnergy = source.sigmaEnergy;
  return p;
}

}  // namespace

void Spectrum::initSource(const World& world) {
  // Set before anything that can throw, so the gain belongs to the new set-up even when its source
  // fails.
  scintillatorGain = float(world.detector.scintillator.gain);
  // A failed or unknown source leaves no curve: a previous one would be taken
  // for the new set-up's.
  energies.clear();
  sourceSpectrum.clear();
  flux = 0.f;

  const int type = world.source.type;
  // The editor bounds its inputs with the ranges, also while the set-up is outside them.
  setTubeRanges(type);
  // A tabulated source has no angular distribution of its own: the default table, a single 1.0,
  // replaces one left by an earlier source.
  if (type == 0) angularTable = AngularTable();

  // This call throws for a tube setting outside its table. The members are assigned only after it,
  // so they then stay empty, with the ranges already updated.
  std::optional<SourceCurve> curve =
      sourceCurve(sourceParametersOf(world.source), world.d0 + world.d1, world.resourcesDirectory);
  if (!curve) {
    KVR_LOG(warning) << "Source type " << type << " has no spectrum model: the source gives no photon";
    return;
  }
  energies = std::move(curve->energies);
  sourceSpectrum = std::move(curve->spectrum);
  flux = curve->flux;
}

// The second axis of a tube table is the anode angle for a reflection tube and the anode thickness
// for the other kind. Only the matching pair is written and the other keeps its values. A type
// that is no tube changes no limit.
void Spectrum::setTubeRanges(int sourceType) {
  const std::optional<TubeKind> kind = tubeKindOf(sourceType);
  if (!kind) return;
  const TubeRanges ranges = tubeRanges(*kind);
  minVoltage = ranges.minVoltage;
  maxVoltage = ranges.maxVoltage;
  if (*kind == TubeKind::Reflection) {
    minAnodeAngle = ranges.minSecond;
    maxAnodeAngle = ranges.maxSecond;
  } else {
    minAnodeThickness = ranges.minSecond;
    maxAnodeThickness = ranges.maxSecond;
  }
}

float Spectrum::interpolate(float x0, float x1, float y0, float y1, int x) {
  return tubeInterpolate(x0, x1, y0, y1, x);
}

std::vector<float> Spectrum::getBeamMap(const World& world) const {
  const int width = world.width;
  const int height = world.height;
  const double px = world.getPixelSizeX();
  const double py = world.getPixelSizeY();
  const double distance = world.d0 + world.d1;
  const double pi = std::acos(-1.0);
  std::vector<float> map(std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0)), 0.f);
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) {
      // Measured from the middle of the detector to the pixel's centre: with a width of 4, the
      // columns lie at -1.5, -0.5, 0.5 and 1.5 pixels.
      const double x = (i - (width - 1) * 0.5) * px;
      const double y = (j - (height - 1) * 0.5) * py;
      // The beam axis lies at phi = pi because of the negative distance, and fabs folds the two
      // sides together, so x and -x read the same table column.
      const double phi = std::fabs(std::atan2(x, -distance));
      const double theta = std::acos(y / std::sqrt(y * y + x * x + distance * distance));
      // The upper bound matters at an angle of exactly pi: phi = pi gives sizeY, one past the last
      // row. On the axis theta = pi / 2, so a sizeX of 180 gives index 90.
      const int iTheta = std::min(angularTable.sizeX - 1, int(angularTable.sizeX * theta / pi));
      const int iPhi = std::min(angularTable.sizeY - 1, int(angularTable.sizeY * phi / pi));
      const float solidAngle = float(std::sin(theta) * std::cos(phi) * px * py * 4 * pi / (distance * distance));
      map[std::size_t(i) + std::size_t(j) * width] =
          solidAngle * angularTable.values[std::max(0, iPhi) * angularTable.sizeX + std::max(0, iTheta)];
    }
  }
  return map;
}
