// The beam filters, the scintillator and the camera chain of a spectrum.

#include "world/elements/CompositeMaterial.h"
#include "world/elements/ElementConstants.h"
#include "common/core/Errors.h"
#include "common/core/UserMessage.h"
#include "world/elements/PeriodicTable.h"
#include "Spectrum.h"
#include "world/World.h"

#include "common/core/RunControl.h"

#include <cmath>
#include <functional>
#include <map>
#include <optional>

namespace {

// The material of a filter or scintillator formula. A formula that names no
// material would otherwise act as vacuum: a mistyped filter would silently
// pass the whole beam.
std::shared_ptr<CompositeMaterial> materialOf(const std::string& formula, const char* what) {
  auto material = PeriodicTable::getInstance(true).getMaterialFromFormula(formula, "", -1.0, false);
  if (!material->isValid())
    KVR_THROW(std::invalid_argument, std::string("Spectrum::init: the ") + what + " formula \"" +
                                         kvr::excerpt(formula) + "\" is not a chemical formula nor a material file" +
                                         (material->whyInvalid().empty() ? "" : ": " + material->whyInvalid()));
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

// Filters between two looks at the run's cancel request: a look takes a
// mutex, a filter a lookup.
constexpr std::size_t kFiltersPerPoll = 4096;

bool cancelled(const RunControl* control) { return control && control->isCancelled(); }

// What a stack of filters holds of one element, in kg/m2.
struct ElementLayer {
  std::shared_ptr<Element> element;
  double massPerArea = 0.0;
};

// The filters as layers of their elements. Beer-Lambert over a stack is
// exp(-sum_k mu_k rho_k t_k), and a material's mu is the mass-fraction
// weighted sum of its elements': the stack's exponent at an energy is the
// sum over its elements of mu_e times their mass per area. Each element's
// attenuation is then looked up once per energy, whatever the number of
// filters (it was once per filter). Materials are resolved in the list's
// order, so the first filter that names none is the one refused. Empty
// when cancelled.
std::optional<std::map<std::string, ElementLayer>> elementLayersOf(const std::vector<Filter>& filters,
                                                                   const RunControl* control) {
  std::map<std::string, const CompositeMaterial*> byFormula;
  // kg/m2 of each material: formulas that name one material (a catalogue
  // entry under two names) count once each, as their filters did.
  std::map<const CompositeMaterial*, std::pair<std::shared_ptr<CompositeMaterial>, double>> materials;
  for (std::size_t k = 0; k < filters.size(); ++k) {
    if (k % kFiltersPerPoll == 0 && cancelled(control)) return std::nullopt;
    const Filter& filter = filters[k];
    auto found = byFormula.find(filter.name);
    if (found == byFormula.end()) {
      std::shared_ptr<CompositeMaterial> material = materialOf(filter.name, "filter");
      const CompositeMaterial* key = material.get();
      found = byFormula.emplace(filter.name, key).first;
      materials.emplace(key, std::make_pair(std::move(material), 0.0));
    }
    materials[found->second].second += filter.density * filter.length;
  }
  std::map<std::string, ElementLayer> layers;
  for (const auto& [key, material] : materials)
    for (const auto& [element, fraction] : material.first->getComposition()) {
      ElementLayer& layer = layers[element->name];
      if (!layer.element) layer.element = element;
      layer.massPerArea += fraction * material.second;
    }
  return layers;
}

}  // namespace

bool Spectrum::applyFilters(const World& world, const RunControl* control) {
  const std::optional<std::map<std::string, ElementLayer>> layers = elementLayersOf(world.filters, control);
  if (!layers) return false;
  std::vector<double> exponent(energies.size(), 0.0);
  for (const auto& [name, layer] : *layers) {
    if (cancelled(control)) return false;
    for (std::size_t i = 0; i < energies.size(); ++i) {
      const float wavelength = float(elements::wavelengthFromEV(double(energies[i])));
      exponent[i] += layer.element->getMassAttenuation(wavelength) * layer.massPerArea;
    }
  }
  filterTransmission.resize(energies.size());
  for (std::size_t i = 0; i < energies.size(); ++i) filterTransmission[i] = float(std::exp(-exponent[i]));
  return true;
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
