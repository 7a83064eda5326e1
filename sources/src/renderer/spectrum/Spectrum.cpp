/*
 * Builds a spectrum from a World in a fixed sequence of steps and answers queries on the result.
 * The steps leave one factor per energy sample in separate vectors; the getters multiply these on
 * each call instead of storing products, and the mean energies are taken over what the getters
 * return. All of them therefore need a completed init, with vectors as long as the energy grid.
 */
#include "Spectrum.h"

#include "common/core/Log.h"
#include "renderer/source/SourceData.h"
#include "world/World.h"

#include <QMetaType>

#include <cmath>
#include <stdexcept>

namespace {

void requireNotEmpty(const std::vector<float>& values, const char* getter) {
  // Plain exception without log line: callers probe spectra that are not built yet.
  if (values.empty()) throw std::runtime_error(std::string("Spectrum::") + getter + ". No spectrum set.");
}

}  // namespace

// The factors are widened before multiplying, since a product such as 50000 * 50000 overflows 32
// bits. Neither size may be negative.
AngularTable::AngularTable(const float* data, std::int32_t nx, std::int32_t ny)
    : values(data, data + std::size_t(nx) * std::size_t(ny)), sizeX(nx), sizeY(ny) {}

void registerSpectrumMetaType() {
  // A static local is initialised once, even when several threads construct spectra at the same
  // time.
  static const int id = qRegisterMetaType<Spectrum>("Spectrum");
  (void)id;
}

Spectrum::Spectrum() { registerSpectrumMetaType(); }

// Without a control there is no request to cancel, so the result is dropped.
void Spectrum::init(const World& world) { compute(world, nullptr); }

bool Spectrum::init(const World& world, const RunControl& control) { return compute(world, &control); }

bool Spectrum::compute(const World& world, const RunControl* control) {
  // Nothing of a previous set-up survives a failed step.
  components.clear();
  curves.clear();
  filterTransmission.clear();
  scintillatorAbsorption.clear();
  detectorSensitivity.clear();
  initSource(world);
  // Only logs, and the computation goes on. Standing before the filters, it also reports for runs
  // cancelled there.
  warnIfNoCollectionCone(world);
  if (!applyFilters(world, control)) return false;
  computeScintillatorAbsorption(world);
  // The bands divide the detected spectrum, which is the product of source, filter transmission
  // and absorption, so those three steps must come first.
  computeComponents(world);
  computePlotCurves(world);
  computeDetectorSensitivity(world);
  return true;
}

void Spectrum::warnIfNoCollectionCone(const World& world) {
  // The bands then carry NaN electrons, which the noise model can only count
  // as none: the images come out dark with nothing else telling why.
  if (std::isnan(getLensCollectionEfficiency(world)))
    KVR_LOG(warning) << "The lens numerical aperture " << world.detector.lens.numericalAperture
                     << " exceeds the scintillator refractive index "
                     << world.detector.scintillator.refractiveIndex
                     << ": the light collection efficiency is undefined (NaN)";
}

// A grid 0, 500, ... skips its first sample, while one starting at 500 uses it. Asking for sample
// 0 of an empty grid throws std::out_of_range.
bool Spectrum::isSampleUsed(std::size_t i) const { return i > 0 || energies.at(0) > 0.f; }

std::vector<float> Spectrum::getSourceSpectrum() const {
  requireNotEmpty(energies, "getSourceSpectrum");
  return sourceSpectrum;
}

std::vector<float> Spectrum::getFilteredSourceSpectrum() const {
  requireNotEmpty(energies, "getFilteredSourceSpectrum");
  std::vector<float> filtered(sourceSpectrum.size(), 0.f);
  // A skipped sample stays as a zero entry, so indices keep matching the energy grid.
  for (std::size_t i = 0; i < filtered.size(); ++i)
    if (isSampleUsed(i)) filtered[i] = sourceSpectrum[i] * filterTransmission[i];
  return filtered;
}

std::vector<float> Spectrum::getDetectedSpectrum() const {
  requireNotEmpty(energies, "getDetectedSpectrum");
  std::vector<float> detected(sourceSpectrum.size(), 0.f);
  for (std::size_t i = 0; i < detected.size(); ++i) {
    if (!isSampleUsed(i)) continue;
    // The gain is per keV but energies are in eV, hence the factor 0.001 below. For 1000 photons
    // at 60000 eV, transmission 0.5, absorption 0.8 and gain 50, this is 1.2e9 and the result
    // 1.2e6.
    const float keVTimesThousand =
        sourceSpectrum[i] * filterTransmission[i] * scintillatorAbsorption[i] * scintillatorGain * energies[i];
    detected[i] = float(double(keVTimesThousand) * 0.001);
  }
  return detected;
}

std::vector<float> Spectrum::getDetetorSensitivity() const {
  // Tests its own vector, not the grid: a cancelled run stops before the sensitivity is computed.
  requireNotEmpty(detectorSensitivity, "getDetetorSensitivity");
  return detectorSensitivity;
}

float Spectrum::getMinEnergy() const {
  requireNotEmpty(energies, "getMinEnergy");
  return energies.front();
}

float Spectrum::getMaxEnergy() const {
  requireNotEmpty(energies, "getMaxEnergy");
  return energies.back();
}

// Weights 1 and 3 at 20000 and 40000 eV give 140000 / 4 = 35000 eV. Weights that are all zero give
// NaN. The vector must be at least as long as the grid.
float Spectrum::meanEnergyOf(const std::vector<float>& weights) const {
  float weighted = 0.f;
  float total = 0.f;
  const int count = int(energies.size());
  for (int i = 0; i < count; ++i) {
    weighted += weights[i] * energies[i];
    total += weights[i];
  }
  return weighted / total;
}

float Spectrum::getMeanDetectedEnergy() const { return meanEnergyOf(getDetectedSpectrum()); }
float Spectrum::getMeanFilteredEnergy() const { return meanEnergyOf(getFilteredSourceSpectrum()); }
float Spectrum::getMeanSourceEnergy() const { return meanEnergyOf(getSourceSpectrum()); }

float Spectrum::getMaxGap(const World& world) {
  // The leading :: is needed: inside the class the plain name finds this member, which takes a
  // World.
  return ::getMaxGap(world.source.name, world.resourcesDirectory);
}

float Spectrum::getMinGap(const World& world) {
  return ::getMinGap(world.source.name, world.resourcesDirectory);
}
