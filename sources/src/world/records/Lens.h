#pragma once
// Optics between scintillator and camera sensor. The aperture is kept either
// as a numerical aperture (Fnumber 0) or as the F-number the user gave, from
// which numericalAperture = 1 / (2 F) follows; computations read only
// numericalAperture.

#include <QJsonObject>

#include <cstdint>
#include <string>

struct Lens {
  std::string name;
  double numericalAperture = 0.4;
  double Fnumber = 0.0;
  double magnification = 1.0;
  double transmission = 0.4;
  // A flat panel: the sensor takes the light without optics, so the pixel size
  // is the sensor's and the light collection is the transmission alone.
  bool directCoupling = true;

  double getNumericalAperture() const { return numericalAperture; }
  double getFnumber() const;
  void setFnumber(double F);
  void setNumericalAperture(double aperture);

  bool read(const QJsonObject& json);
  void write(QJsonObject& json) const;
  // Fnumber is only how the aperture was entered; it is not compared.
  bool operator==(const Lens& other) const;
  bool operator!=(const Lens& other) const { return !(*this == other); }
  std::uint64_t hash() const;
};
