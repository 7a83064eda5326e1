/*
 * Converts densities and atomic weights to internal units, validates elements and materials as
 * they are built up, and derives atom densities from them. Density and atomic weight both carry
 * the kilogram factor, so it cancels in the quotient and leaves a count per cubic millimetre.
 */
#include "MCS/materials/MaterialLayer.h"

#include <cmath>
#include <stdexcept>

#include "common/core/Errors.h"
#include "common/core/UserMessage.h"

namespace mcs {

double densityToInternal(double kgPerCubicMetre) { return kgPerCubicMetre * kKilogram / kCubicMetre; }
double atomicWeightToInternal(double kgPerMole) { return kgPerMole * kKilogram; }

MaterialElement::MaterialElement(std::string name_, std::string symbol_, int atomicNumber_, double atomicWeight_)
    : name(std::move(name_)), symbol(std::move(symbol_)), atomicNumber(atomicNumber_), atomicWeight(atomicWeight_) {
  if (atomicNumber < 1 || atomicNumber > 100)
    KVR_THROW(std::invalid_argument, "MaterialElement: element \"" + kvr::excerpt(symbol) +
                                         "\" has the atomic number " + std::to_string(atomicNumber) +
                                         ", outside 1..100");
  // The negated comparison also catches NaN; isfinite is there for infinity.
  if (!(atomicWeight > 0.0) || !std::isfinite(atomicWeight))
    KVR_THROW(std::invalid_argument,
              "MaterialElement: element \"" + kvr::excerpt(symbol) + "\" has no positive atomic weight");
}

MonteCarloMaterial::MonteCarloMaterial(std::string name, double density, int nbComponents)
    : name_(std::move(name)), density_(density), nbComponents_(nbComponents) {
  // Zero passes and gives zero atom densities.
  if (!(density >= 0.0) || !std::isfinite(density))
    KVR_THROW(std::invalid_argument, "Material \"" + kvr::excerpt(name_) + "\" has a negative density");
}

void MonteCarloMaterial::addElement(std::shared_ptr<const MaterialElement> element, double massFraction) {
  const std::string op = "MonteCarloMaterial.addElement: material \"" + kvr::excerpt(name_) + "\"";
  if (!element) KVR_THROW(std::invalid_argument, op + " was given no element");
  // Written as a negated range so that NaN is refused too.
  if (!(massFraction >= 0.0 && massFraction <= 1.0))
    KVR_THROW(std::invalid_argument, op + ": mass fraction " + std::to_string(massFraction) + " of " +
                                         kvr::excerpt(element->symbol) + " is outside [0, 1]");
  // A material announced with 0 components is complete from the start and refuses its first
  // element.
  if (isComplete())
    KVR_THROW(std::invalid_argument, op + " already holds its " + std::to_string(nbComponents_) + " elements");
  // The move comes last because the message above still reads the element.
  components_.emplace_back(std::move(element), massFraction);
}

double MonteCarloMaterial::massFractionSum() const {
  double sum = 0.0;
  for (const auto& component : components_) sum += component.second;
  return sum;
}

// at() throws std::out_of_range for a j beyond the components added so far.
double MonteCarloMaterial::atomsPerVolume(std::size_t j) const {
  const auto& [element, fraction] = components_.at(j);
  // Oxygen in water at 1000 kg/m^3: 0.888 * 6.022e23 * 1000 / 1e9 / 0.016 is about 3.34e19 per
  // mm^3.
  return fraction * kAvogadro * density_ / element->atomicWeight;
}

}  // namespace mcs
