// The beam filters, the scintillator and the camera chain of a spectrum.

#include "world/elements/CompositeMaterial.h"
#include "world/elements/ElementConstants.h"
#include "common/core/Errors.h"
#include "common/core/UserMessage.h"
#include "world/elements/PeriodicTable.h"
#include "Spectrum.h"
#include "world/World.h"

#include <cmath>
#include <functional>

namespace {

// The material of a filter or scintillator formula. A formula that names no
// material would otherwise act as vacuum: a mistyped filter would silently
// pass the whole beam.
std::shared_ptr<CompositeMaterial> materialOf(const std::string& formula, const char* what) {
  auto material = PeriodicTable::getInstance(true).getMaterialFromFormula(formula, "", -1.0, false);
  if (!material->isValid())
    KVR_THROW(std::invalid_argument, std::string("Spectrum::init: the ") + what + " formula \"" +
                                         kvr::excerpt(formula) + "\" is not a chemical formula nor a material file");
  return material;
}

// exp(-mu * density * length) per energy sample, mu at the sample's wavelength.
void forEachAttenuation(const std::vector<float>& energies, const CompositeMaterial& material, double density,
                        double length, const std::function<void(std::size_t, double)>& use) {
  for (std::size_t i = 0; i < energies.size(); ++i) {
    const float wavelength = float(elements::wavelengthFromEV(double(energies[i])));
    const double mu = material.getMassAttenuation(wavelength);
    use(i, std::exp(-double(float(mu * density)) * length));
  }
}

}  // namespace

void Spectrum::applyFilters(const World& world) {
  filterTransmission.assign(energies.size(), 1.0f);
  for (const Filter& filter : world.filters) {
    const auto material = materialOf(filter.name, "filter");
    forEachAttenuation(energies, *material, filter.density, filter.length, [this](std::size_t i, double t) {
      filterTransmission[i] = float(t * filterTransmission[i]);
    });
  }
}

void Spectrum::computeScintillatorAbsorption(const World& world) {
  const Scintillator& scintillator = world.detector.scintillator;
  scintillatorAbsorption.assign(energies.size(), 0.f);
  const auto material = materialOf(scintillator.formula, "scintillator");
  forEachAttenuation(energies, *material, scintillator.density, world.detector.thickness,
                     [this](std::size_t i, double t) { scintillatorAbsorption[i] = float(1.0 - t); });
}

float Spectrum::getLensCollectionEfficiency(const World& world) {
  const Lens& lens = world.detector.lens;
  if (lens.directCoupling) return float(lens.transmission);
  // Light of a Lambertian source inside the scintillator that falls within the
  // acceptance cone of the lens; half of it leaves towards the lens.
  const double cone = std::asin(lens.numericalAperture / world.detector.scintillator.refractiveIndex);
  return float((1.0 - std::cos(cone)) * (lens.transmission * 0.5));
}

float Spectrum::getElectronConversion(const World& world) {
  const Screen& screen = world.detector.screen;
  return float(screen.effectivePixelSurface * screen.quantumEfficiency);
}

float Spectrum::getPixelExposureFactor(const World& world) {
  return float(world.getPixelSizeX() * world.getPixelSizeY() * world.exposureTime * world.accumulation);
}

void Spectrum::computeDetectorSensitivity(const World& world) {
  detectorSensitivity.assign(sourceSpectrum.size(), 0.f);
  const float collection = getLensCollectionEfficiency(world);
  const float conversion = getElectronConversion(world);
  const double countsPerElectron = world.detector.screen.countsPerElectron;
  for (std::size_t j = 0; j < detectorSensitivity.size(); ++j) {
    if (!isSampleUsed(j)) continue;
    const float electronsPerKeV = scintillatorAbsorption[j] * scintillatorGain * collection * conversion;
    detectorSensitivity[j] = float(double(electronsPerKeV) * countsPerElectron);
  }
}
