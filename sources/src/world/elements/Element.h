#pragma once
// One chemical element of a material, named by its symbol; every optical value is
// looked up in the process-wide PeriodicTable at the asked wavelength (metres).

#include <QJsonObject>

#include <cstddef>
#include <string>

class Element {
public:
  explicit Element(const std::string& symbol) : name(symbol) {}
  virtual ~Element() = default;

  virtual int getAtomicNumber() const;       // -1 when the table has no such symbol
  virtual double getAtomicWeight() const;    // kg/mol
  virtual double getDeltaOverDensity(double wavelength) const;  // m3/kg
  virtual double getBetaOverDensity(double wavelength) const;   // m3/kg
  virtual double getMassAttenuation(double wavelength) const;   // m2/kg
  // {"type": "atom", "name": symbol}
  virtual void write(QJsonObject& json) const;
  // Throws std::invalid_argument for another type or a symbol the table does not hold.
  virtual void read(const QJsonObject& json);
  virtual std::size_t hash() const;  // 64-bit FNV-1a of the symbol

  // Density of the pure element in kg/m3, -1 for an unknown symbol.
  double getDensity() const;

  std::string name;
};
