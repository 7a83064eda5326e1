#pragma once
// A material made of elements with mass fractions, built from a chemical formula
// ("H2O", "Fe2.5Cr"). Optical values are the mass-fraction weighted sums of the
// elements' at a wavelength (metres). Filled once while being created, then
// shared read-only (std::shared_ptr) between threads.

#include "Element.h"
#include "Material.h"

#include <QJsonObject>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Whether a formula that does not parse is said in the log by the parse
// itself, or left to the caller, which says it once in its own words (a
// look-up asked at each keystroke of a field).
enum class FormulaFaults { Logged, LeftToCaller };

// Symbol -> mass fraction, in byte order of the symbols; empty when the formula
// cannot be parsed. Counts convert like std::stod (std::invalid_argument or
// std::out_of_range escape); a symbol the element table does not hold throws.
std::map<std::string, double> parseChemicalFormula(const std::string& formula,
                                                   FormulaFaults faults = FormulaFaults::Logged);

class CompositeMaterial : public Material {
public:
  // first: the element (owned by this material), second: its mass fraction.
  using Composition = std::vector<std::pair<std::shared_ptr<Element>, double>>;

  // Named "H" until a formula is set.
  explicit CompositeMaterial(bool userDefinition) : Material("H"), bUserDefinition(userDefinition) {}

  bool isValid() const { return valid; }
  // Why the material is not valid when that is more than a formula that does
  // not parse: "the material file /data/steel is not a material document: its
  // composition holds no element". Empty otherwise.
  const std::string& whyInvalid() const { return whyInvalid_; }
  void setInvalid(std::string why) {
    valid = false;
    whyInvalid_ = std::move(why);
  }
  // The material document the material was read from ("/data/steel"); empty
  // for a formula or a catalogue entry.
  const std::string& sourceFile() const { return sourceFile_; }
  void setSourceFile(std::string file) { sourceFile_ = std::move(file); }
  bool isUserDefinition() const { return bUserDefinition; }
  bool isBuiltin() const { return !bUserDefinition; }
  std::vector<int> getAtomicNumbers() const;
  std::vector<double> getMassFractions() const;
  double getAtomicWeight() const override;
  double getDeltaOverDensity(double wavelength) const override;
  double getBetaOverDensity(double wavelength) const override;
  double getMassAttenuation(double wavelength) const override;
  // The mass fractions summed as stored: what every weighted sum scales with.
  double massFractionSum() const;
  // Not known until set: a material read from a document carries none.
  double getDensity() const override { return density; }
  // {"type": "composed", "name", "friendlyName", "bUserDefinition", "composition": [{name, massFraction}]}
  void write(QJsonObject& json) const override;
  // Appends the document's components. Throws std::invalid_argument, the
  // material unchanged, for another type, and for a composition that holds no
  // matter or an entry that is not an element of the table with a mass
  // fraction (a finite number, 0 or more), naming the entry: a material
  // without matter would leave its samples out of every image.
  void read(const QJsonObject& json) override;
  // What each component read from a document takes: its Element made with
  // std::make_shared (the control block, the element, what the allocator adds)
  // and its slot in the composition. A reader counts it before reading.
  static constexpr std::size_t kBytesPerComponent =
      2 * sizeof(void*) + sizeof(Element) + 32 + sizeof(std::pair<std::shared_ptr<Element>, double>);
  std::size_t hash() const override;
  Composition getComposition() const { return composition; }

  // Replaces the composition by the formula's, components in symbol order. False
  // (and not valid) when the formula is not a material; the name is set either way.
  bool setFormula(const std::string& formula, FormulaFaults faults = FormulaFaults::Logged);
  void setDensity(double kgPerM3) { density = kgPerM3; }

  void addElement(std::shared_ptr<Element> element, double massFraction);
  void clearComposition() { composition.clear(); }
  void normalize();

  std::string friendlyName;

private:
  template <class F>
  double weightedSum(F valueOfElement) const;

  bool valid = true;
  std::string whyInvalid_;
  std::string sourceFile_;
  Composition composition;
  bool bUserDefinition;
  double density = -1.0;
};
