#pragma once
// What every material of the sample offers, a single element or a composite:
// the density-normalised optical constants and the mass attenuation at a
// wavelength (metres), its density, its JSON form and a hash. Materials are
// shared read-only through std::shared_ptr once created; lists that hold both
// kinds (the composite-material editor's) hold them as Material.

#include <QJsonObject>

#include <cstddef>
#include <string>
#include <utility>

class Material {
public:
  virtual ~Material() = default;

  virtual double getAtomicWeight() const = 0;                        // kg/mol
  virtual double getDeltaOverDensity(double wavelength) const = 0;  // m3/kg
  virtual double getBetaOverDensity(double wavelength) const = 0;   // m3/kg
  virtual double getMassAttenuation(double wavelength) const = 0;   // m2/kg
  // kg/m3; -1 when not known.
  virtual double getDensity() const = 0;
  virtual void write(QJsonObject& json) const = 0;
  // Throws std::invalid_argument for a document of another kind.
  virtual void read(const QJsonObject& json) = 0;
  virtual std::size_t hash() const = 0;

  // An element's symbol, or the formula a composite was built from.
  std::string name;

protected:
  explicit Material(std::string materialName) : name(std::move(materialName)) {}
  Material(const Material&) = default;
  Material& operator=(const Material&) = default;
};
