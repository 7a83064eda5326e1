#pragma once
// A whole detector assembly as the catalogue stores it. Projects keep the
// pieces under keys of their own; this object form serves catalogue files.

#include "Lens.h"
#include "MTF.h"
#include "Scintillator.h"
#include "Screen.h"

#include <QJsonObject>

#include <string>

struct Detector {
  std::string name;
  double pos_x = 0.0;  // m, lateral position
  double pos_y = 0.0;
  Scintillator scintillator;
  double thickness = 0.0002;  // scintillator thickness, m
  Lens lens;
  Screen screen;
  MTF mtf;

  // May throw what MTF::read throws (an invalid MTF data file).
  bool read(const QJsonObject& json);
  void write(QJsonObject& json) const;
  // The position is where the detector stands, not what it is: not compared.
  bool operator==(const Detector& other) const;
  bool operator!=(const Detector& other) const { return !(*this == other); }
};
