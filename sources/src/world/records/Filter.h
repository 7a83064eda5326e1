#pragma once
// One beam filter: a slab of material across the beam.

#include <QJsonObject>

#include <string>

struct Filter {
  std::string name = "Cu";  // chemical formula of the material
  double length = 0.001;    // m, along the beam
  double density = 8960.0;  // kg/m3

  bool read(const QJsonObject& json);
  void write(QJsonObject& json) const;
};
