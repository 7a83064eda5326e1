#pragma once
// The camera sensor: pixel pitch, noise figures and conversion gain.

#include <QJsonObject>

#include <cstdint>
#include <string>

struct Screen {
  std::string name;
  double pixelSize_X = 1e-4;  // m
  double pixelSize_Y = 1e-4;
  double darkCountOffset = 0.0;         // counts per accumulated frame
  double darkElectronPerSeconds = 0.0;  // dark current of a pixel
  double readoutDeviation = 0.0;        // electrons
  std::int32_t encodingBits = 12;
  double maxCount = 4095.0;  // saturation level
  double countsPerElectron = 0.00178;
  double quantumEfficiency = 0.55;
  double effectivePixelSurface = 1.0;  // fill factor

  bool read(const QJsonObject& json);
  void write(QJsonObject& json) const;
  bool operator==(const Screen& other) const;
  bool operator!=(const Screen& other) const { return !(*this == other); }
  std::uint64_t hash() const;
};
