#pragma once
// The beam filters of the filter benchmarks: `count` foils of 1 nm,
// aluminium, copper and beryllium in turn, as a project file lists them.

#include <QJsonArray>
#include <QJsonObject>

inline QJsonArray filterFoils(int count) {
  const char* names[] = {"Al", "Cu", "Be"};
  const double densities[] = {2699, 8940, 1850};
  QJsonArray filters;
  for (int i = 0; i < count; ++i)
    filters.append(QJsonObject{{"density", densities[i % 3]}, {"length", 1e-9}, {"name", names[i % 3]}});
  return filters;
}
