/*
 * Computes a tube's spectrum at the detector from a table file. The setup is checked first, then
 * the interpolated record becomes emission per ampere and steradian, and scale applies current and
 * distance. The bin at zero energy exists only until that is done. cutTubeSpectrum then shortens
 * the curve just past the tube voltage.
 */
#include "TubeSpectrum.h"

#include "common/core/Errors.h"
#include "common/core/UserMessage.h"
#include "common/core/RegularFile.h"
#include "SourceData.h"
#include "TubeTable.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <sstream>

namespace {

constexpr double kElementaryCharge = 1.602e-19;  // C, four digits as the tables assume
constexpr double kTableUnit = 1e7;               // tables hold 1e7 photons / (keV sr electron)
constexpr double kBinKeV = 0.5;

// The value tested can be truncated or narrowed, so the message prints `shown`, the number as the
// user gave it: an angle of 4.9 is tested as 4 but reported as 4.9.
void requireInRange(const char* what, double value, double shown, double low, double high, const char* unit) {
  if (value >= low && value <= high) return;  // false for NaN
  std::ostringstream text;
  text << std::setprecision(12) << "Spectrum::initSource: " << what << " " << shown << " " << unit
       << " is outside the tube table range " << low << " to " << high << " " << unit;
  KVR_THROW(std::invalid_argument, text.str());
}

// The grid position of the second parameter: whole degrees for the anode angle
// (checked before the cast so that NaN or huge values never reach it), the
// thickness as a 32-bit float.
float secondParameter(const TubeSetup& setup, const TubeRanges& ranges) {
  if (setup.kind == TubeKind::Reflection) {
    // Truncating before the check lets 30.5 degrees pass as 30. A thickness is checked without
    // truncation, so 100.5 micrometres is refused.
    const double angle = std::trunc(setup.anodeAngle);
    requireInRange("anode angle", angle, setup.anodeAngle, ranges.minSecond, ranges.maxSecond, "degrees");
    return float(int(angle));
  }
  const float thickness = float(setup.anodeThickness);
  requireInRange("anode thickness", thickness, setup.anodeThickness, ranges.minSecond, ranges.maxSecond,
                 "micrometres");
  return thickness;
}

// Emission per bin in photons per s and per sr per ampere; `total` is their
// double-precision sum, taken before the samples are narrowed.
SourceCurve emissionCurve(const TubeRecord& table, float kV, double& total) {
  SourceCurve curve;
  curve.energies.resize(kTubeBins);
  curve.spectrum.resize(kTubeBins);
  total = 0.0;
  for (int k = 0; k < kTubeBins; ++k) {
    const float e = float(k) * float(kBinKeV);
    curve.energies[k] = e * 1000.f;
    double value = 0.0;
    // Bin 0 has e = 0 and is skipped to avoid dividing by it. Bins above the tube voltage stay 0,
    // line part included, and a negative result is clipped to 0.
    if (k > 0 && kV >= e) value = std::max(0.0, double((kV - e) / e * table.c[k] + table.l[k]));
    // Dividing by the charge turns a yield per electron into one per second and ampere; the last
    // factor turns per keV into per 0.5 keV bin.
    value = value / kElementaryCharge / kTableUnit * kBinKeV;
    total += value;
    curve.spectrum[k] = float(value);
  }
  return curve;
}

void scale(SourceCurve& curve, double total, double current, double distance) {
  // Without emission the division by total below would give NaN, so the curve is set to zero
  // explicitly. The negated test also catches a NaN total.
  if (!(total > 0.0)) {
    std::fill(curve.spectrum.begin(), curve.spectrum.end(), 0.f);
    curve.flux = 0.f;
    return;
  }
  // 1e-6 converts microamperes to amperes.
  curve.flux = float(total * current * 1e-6 / (distance * distance));
  for (float& sample : curve.spectrum) sample = float(double(curve.flux) / total * sample);
}

}  // namespace

std::string tubeTablePath(const TubeSetup& setup) {
  return setup.resourcesDir + "/" + tubeFolder(setup.kind) + "/" + setup.anode;
}

SourceCurve tubeSpectrum(const TubeSetup& setup) {
  // The name is checked before it becomes part of a path, and all the ranges before the file is
  // touched, so a bad parameter is reported even when the table is missing.
  requirePlainFileName("Spectrum::initSource", "anode name", setup.anode);
  requirePositiveDistance("Spectrum::initSource", setup.distance);
  const TubeRanges ranges = tubeRanges(setup.kind);
  const float voltage = float(setup.voltage);
  requireInRange("tube voltage", voltage, setup.voltage, ranges.minVoltage, ranges.maxVoltage, "V");
  const float kV = float(double(voltage) / 1000.0);
  const float second = secondParameter(setup, ranges);

  const std::string path = tubeTablePath(setup);
  // Asked before opening; a non-empty answer is the reason, which completes the error message.
  const std::string special = kvr::notARegularFile(path);
  if (!special.empty()) KVR_THROW(std::invalid_argument, "Can't open: " + kvr::excerpt(path) + ": it " + special);
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) KVR_THROW(std::invalid_argument, "Can't open: " + kvr::excerpt(path));
  double total = 0.0;
  SourceCurve curve = emissionCurve(interpolatedTubeRecord(file, setup.kind, kV, second), kV, total);
  scale(curve, total, setup.current, setup.distance);
  // Drops the zero-energy bin, which holds no photons, so the flux still matches the samples and
  // the curve starts at 500 eV.
  curve.energies.erase(curve.energies.begin());
  curve.spectrum.erase(curve.spectrum.begin());
  return curve;
}

std::size_t voltageCutLength(const std::vector<float>& energies, float voltage) {
  // Needs ascending energies. At 100000 V the first energy above is 100500 at index 200, so 201
  // samples are kept.
  const auto above = std::find_if(energies.begin(), energies.end(), [voltage](float e) { return e > voltage; });
  return above == energies.end() ? energies.size() : std::size_t(above - energies.begin()) + 1;
}

SourceCurve cutTubeSpectrum(const TubeSetup& setup) {
  SourceCurve curve = tubeSpectrum(setup);
  // The flux needs no update: the samples removed lie above the tube voltage, where the emission
  // is 0.
  const std::size_t length = voltageCutLength(curve.energies, float(setup.voltage));
  curve.energies.resize(length);
  curve.spectrum.resize(length);
  return curve;
}
