#pragma once
// A material made of elements with mass fractions, built from a chemical formula
// ("H2O", "Fe2.5Cr"). Optical values are the mass-fraction weighted sums of the
// elements' at a wavelength (metres). Filled once while being created, then
// shared read-only (std::shared_ptr) between threads.

#include "Element.h"
#include "Material.h"

#include <QJsonObject>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Symbol -> mass fraction, in byte order of the symbols; empty when the formula
// cannot be parsed. Counts convert like std::stod (std::invalid_argument or
// std::out_of_range escape); a symbol the element table does not hold throws.
std::map<std::string, double> parseChemicalFormula(const std::string& formula);

class CompositeMaterial : public Material {
public:
  // first: the element (owned by this material), second: its mass fraction.
  using Composition = std::vector<std::pair<std::shared_ptr<Element>, double>>;

  // Named "H" until a formula is set.
  explicit CompositeMaterial(bool userDefinition) : Material("H"), bUserDefinition(userDefinition) {}

  bool isValid() const { return valid; }
  bool isUserDefinition() const { return bUserDefinition; }
  bool isBuiltin() const { return !bUserDefinition; }
  std::vector<int> getAtomicNumbers() const;
  std::vector<double> getMassFractions() const;
  double getAtomicWeight() const override;
  double getDeltaOverDensity(double wavelength) const override;
  double getBetaOverDensity(double wavelength) const override;
  double getMassAttenuation(double wavelength) const override;
  // Not known until set: a material read from a document carries none.
  double getDensity() const override { return density; }
  // {"type": "composed", "name", "friendlyName", "bUserDefinition", "composition": [{name, massFraction}]}
  void write(QJsonObject& json) const override;
  // Appends the document's components; throws std::invalid_argument for another type.
  void read(const QJsonObject& json) override;
  std::size_t hash() const override;
  Composition getComposition() const { return composition; }

  // Replaces the composition by the formula's, components in symbol order. False
  // (and not valid) when the formula is not a material; the name is set either way.
  bool setFormula(const std::string& formula);
  void setDensity(double kgPerM3) { density = kgPerM3; }

  void addElement(std::shared_ptr<Element> element, double massFraction);
  void clearComposition() { composition.clear(); }
  void normalize();

  std::string friendlyName;

private:
  template <class F>
  double weightedSum(F valueOfElement) const;

  bool valid = true;
  Composition composition;
  bool bUserDefinition;
  double density = -1.0;
};
