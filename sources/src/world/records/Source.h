#pragma once
// The X-ray source of a set-up. Units: metres, volts, electron-volts, degrees;
// the anode thickness is in micrometres.

#include <QJsonObject>

#include <cstdint>
#include <string>

struct Source {
  // 0 tabulated spectra chosen by gap, 1 and 2 reflection tube, 3 transmission
  // tube, 4 monochromatic line.
  std::int32_t type = 1;
  std::string name = "X-ray tube";  // for type 0 the tabulated spectra file
  double dim_x = 1e-6;              // focal spot full widths at half maximum
  double dim_y = 1e-6;
  double pos_x = 0.0;
  double pos_y = 0.0;
  // Tube current in microamperes (types 1-3), ring current (type 0), line flux
  // in 1e9 photons/s/sr (type 4).
  double multiplier = 10.0;
  double power = 0.0;  // > 0: the user fixed the power and the current follows
  double gap = 0.0;
  // Range of the current spectra file, kept by the editor only (no value of
  // the set-up: the page shows it whatever the World's owner allows).
  mutable double minGap = 0.0;
  mutable double maxGap = 0.0;
  double voltage = 100000.0;
  double relativeVoltageRipple = 0.0;
  std::string anodeCompound = "Tungsten";
  double anodeAngle = 15.0;
  double anodeThickness = 10.0;
  double energy = 100000.0;
  double sigmaEnergy = 1000.0;
  // A line (type 4) is sampled from 0 to energy + lineSampledDeviations * sigmaEnergy.
  static constexpr double lineSampledDeviations = 10.0;

  // The tube's power rule, P = U * I. With a power above 0 the power is held
  // and the current follows every change of the voltage.
  bool holdsPower() const { return power > 0; }
  void setVoltage(double volts);
  // Holds the power (W) and sets the current it gives at the voltage.
  void setPower(double watts);
  // Holding: the power becomes the one the current and voltage give now.
  // Letting go: the current stays what the held power gave, the power is -1.
  void holdPower(bool hold);

  bool read(const QJsonObject& json);
  void write(QJsonObject& json) const;
};
