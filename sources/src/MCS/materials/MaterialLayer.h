#pragma once
// The engine's own small element/material layer: what a Monte Carlo material is
// made of (elements with atomic number and weight, mass fractions, density) and
// the atom densities derived from it. Quantities are kept in the internal units
// below, in which a density times Avogadro's number over an atomic weight gives
// atoms per cubic millimetre directly.

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mcs {

// Internal units: length mm, energy MeV, time ns, so mass is in MeV ns^2 / mm^2
// (one kilogram is kKilogram of it); kg/m^3 -> rho * kKilogram / kCubicMetre and
// kg/mol -> A * kKilogram.
constexpr double kKilogram = 6.241509647120416e24;
constexpr double kCubicMetre = 1e9;
constexpr double kAvogadro = 6.02214179e23;

double densityToInternal(double kgPerCubicMetre);
double atomicWeightToInternal(double kgPerMole);

class MaterialElement {
public:
  // Throws std::invalid_argument for Z outside 1..100 or a weight that is not positive.
  MaterialElement(std::string name, std::string symbol, int atomicNumber, double atomicWeight);

  const std::string name;
  const std::string symbol;
  const int atomicNumber;
  const double atomicWeight;  // internal units per mole
};

class MonteCarloMaterial {
public:
  // density in internal units; the material takes exactly nbComponents elements.
  // Throws std::invalid_argument for a negative or non-finite density.
  MonteCarloMaterial(std::string name, double density, int nbComponents);

  // Throws std::invalid_argument for a null element, a mass fraction outside
  // [0, 1], or more elements than announced.
  void addElement(std::shared_ptr<const MaterialElement> element, double massFraction);
  // True once every announced element was added.
  bool isComplete() const { return static_cast<int>(components_.size()) == nbComponents_; }
  double massFractionSum() const;

  // Atoms of component j per mm^3: w_j * N_A * density / A_j.
  double atomsPerVolume(std::size_t j) const;

  const std::string& name() const { return name_; }
  double density() const { return density_; }
  const std::vector<std::pair<std::shared_ptr<const MaterialElement>, double>>& components() const {
    return components_;
  }

private:
  std::string name_;
  double density_;
  int nbComponents_;
  std::vector<std::pair<std::shared_ptr<const MaterialElement>, double>> components_;
};

}  // namespace mcs
