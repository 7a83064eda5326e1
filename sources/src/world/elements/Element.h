#pragma once
// One chemical element of a material, named by its symbol; every optical value is
// looked up in the process-wide PeriodicTable at the asked wavelength (metres).

#include "Material.h"

#include <QJsonObject>

#include <cstddef>
#include <string>

class Element : public Material {
public:
  explicit Element(const std::string& symbol) : Material(symbol) {}

  int getAtomicNumber() const;  // -1 when the table has no such symbol
  double getAtomicWeight() const override;
  double getDeltaOverDensity(double wavelength) const override;
  double getBetaOverDensity(double wavelength) const override;
  double getMassAttenuation(double wavelength) const override;
  // Density of the pure element in kg/m3, -1 for an unknown symbol.
  double getDensity() const override;
  // {"type": "atom", "name": symbol}
  void write(QJsonObject& json) const override;
  // Throws std::invalid_argument for another type or a symbol the table does not hold.
  void read(const QJsonObject& json) override;
  std::size_t hash() const override;  // 64-bit FNV-1a of the symbol
};
