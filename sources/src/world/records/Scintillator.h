#pragma once
// Scintillator material of a detector; its thickness belongs to the Detector.

#include <QJsonObject>

#include <cstdint>
#include <string>

struct Scintillator {
  std::string name;
  std::string formula = "CsI";
  double density = 4510.0;       // kg/m3
  double gain = 54.0;            // optical photons per keV absorbed
  double refractiveIndex = 1.79; // bounds the light a lens can collect

  bool read(const QJsonObject& json);
  void write(QJsonObject& json) const;
  bool operator==(const Scintillator& other) const;
  bool operator!=(const Scintillator& other) const { return !(*this == other); }
  // Covers the material, not the catalogue name.
  std::uint64_t hash() const;
};
