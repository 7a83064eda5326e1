/*
 * Turns plain parameters into a SourceCurve whose flux is the total of its samples, up to float
 * rounding. The tabulated path picks one column by gap, scales it and adds it up; the line path
 * fixes the flux first and then shares it out over the samples. Both fill a new local curve, so a
 * throw leaves the caller's earlier curve untouched.
 */
#include "SourceModels.h"

#include "common/core/Errors.h"
#include "SourceData.h"
#include "world/records/Source.h"

#include <cmath>

namespace {

constexpr int kLineSamples = 1000;

// Index of the first sample nearest to the line centre.
std::size_t nearestSample(const std::vector<float>& energies, double energy) {
  std::size_t best = 0;
  // The strict comparison keeps the lower index on a tie. An empty vector would yield 0, so
  // callers must pass at least one sample.
  for (std::size_t i = 1; i < energies.size(); ++i)
    if (std::fabs(energies[i] - energy) < std::fabs(energies[best] - energy)) best = i;
  return best;
}

void requireLine(double energy, double sigma) {
  if (!(std::isfinite(energy) && energy > 0.0))
    KVR_THROW(std::invalid_argument,
              "Spectrum::initSource: the line energy must be a positive number of eV, got " + std::to_string(energy));
  if (!(std::isfinite(sigma) && sigma >= 0.0))
    KVR_THROW(std::invalid_argument,
              "Spectrum::initSource: the line width must be zero or a positive number of eV, got " +
                  std::to_string(sigma));
}

}  // namespace

std::size_t chooseGapColumn(const std::vector<float>& gaps, double gap) {
  int lower = -1;
  int upper = -1;
  for (int j = 0; j < int(gaps.size()); ++j) {
    const double g = gaps[j];
    // Strict comparisons against the best so far keep the first of equal parameters: {12, 10, 12}
    // with gap 13 gives column 0. A NaN gap fails both tests, leaves both indices at -1 and ends
    // in the throw.
    if (g <= gap && (lower < 0 || g > gaps[lower])) lower = j;
    if (g >= gap && (upper < 0 || g < gaps[upper])) upper = j;
  }
  if (lower >= 0) return std::size_t(lower);
  if (upper >= 0) return std::size_t(upper);
  KVR_THROW(std::runtime_error, "Source spectrum couldn't be built.");
}

SourceCurve tabulatedSpectrum(const SourceData& data, double gap, double multiplier) {
  SourceCurve curve;
  curve.energies = data.energies;
  const std::size_t column = chooseGapColumn(data.gaps, gap);
  curve.spectrum.reserve(data.energies.size());
  for (std::size_t i = 0; i < data.energies.size(); ++i) {
    // Narrowed before it is added, so the flux sums the stored samples.
    const float sample = float(data.value(i, column) * multiplier);
    curve.spectrum.push_back(sample);
    curve.flux += sample;
  }
  return curve;
}

SourceCurve tabulatedSpectrum(const std::string& name, const std::string& resourcesDir, double gap,
                              double multiplier) {
  return tabulatedSpectrum(*getSourceData(name, resourcesDir), gap, multiplier);
}

SourceCurve monochromaticSpectrum(double energy, double sigma, double multiplier, double distance) {
  requireLine(energy, sigma);
  requirePositiveDistance("Spectrum::initSource", distance);
  SourceCurve curve;
  curve.energies.resize(kLineSamples);
  curve.spectrum.assign(kLineSamples, 0.f);
  // With sigma 0 the width is energy / 999.5, which puts centre 999 at 999.5 widths, the line
  // energy itself. Otherwise 100000 eV with sigma 1000 gives 110000 / 1000 = 110 eV.
  const float width = sigma > 0.0 ? float(energy + Source::lineSampledDeviations * sigma) / float(kLineSamples)
                                   : float(energy / (kLineSamples - 0.5));
  for (int i = 0; i < kLineSamples; ++i) curve.energies[i] = float((i + 0.5) * double(width));
  curve.flux = float(multiplier * 1e9 / (distance * distance));

  double sum = 0.0;
  if (sigma > 0.0) {
    for (int i = 0; i < kLineSamples; ++i) {
      const float x = float(curve.energies[i] - energy);
      const float x2 = x * x;
      // The divisor is 2 sigma squared. Far from the centre the exponential underflows to 0, so a
      // very narrow line can leave the sum at 0.
      curve.spectrum[i] = float(std::exp(-double(x2) / ((sigma + sigma) * sigma)));
      sum += double(curve.spectrum[i]);
    }
  }
  if (!(sum > 0.0)) {
    // A line narrower than a bin: all of it in one sample rather than 0 / 0.
    curve.spectrum.assign(kLineSamples, 0.f);
    curve.spectrum[nearestSample(curve.energies, energy)] = curve.flux;
    return curve;
  }
  // Dividing by the sum cancels the Gaussian's own height, so only its shape matters above.
  for (float& sample : curve.spectrum) sample = float(double(curve.flux) / sum * sample);
  return curve;
}

void requirePositiveDistance(const std::string& operation, double distance) {
  if (!(std::isfinite(distance) && distance > 0.0))
    KVR_THROW(std::invalid_argument, operation + ": the source-detector distance must be positive, got " +
                                         std::to_string(distance) + " m");
}
