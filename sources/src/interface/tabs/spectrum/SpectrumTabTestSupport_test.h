#pragma once
// The spectrum the tab's tests show: a 60 kV tungsten reflection tube behind
// 1 mm of aluminium, computed from the build's resources once per program.

#include "common/testsupport/TempDir.h"
#include "renderer/spectrum/Spectrum.h"
#include "world/elements/PeriodicTable.h"
#include "world/World.h"

namespace spectrumtab::test {

inline const Spectrum& tubeSpectrum() {
  static const Spectrum spectrum = [] {
    if (!PeriodicTable::getInstance(false).isLoaded()) PeriodicTable::getInstance(false).load(PELORIX_RESOURCES_DIR);
    kvr::test::TempDir project;
    World world;
    world.setPaths(PELORIX_RESOURCES_DIR, project.path().string());
    world.source.type = 1;
    world.source.anodeCompound = "Tungsten";
    world.source.voltage = 60000.0;
    world.filters = {{"Al", 0.001, 2700.0}};
    Spectrum s;
    s.init(world);
    return s;
  }();
  return spectrum;
}

}  // namespace spectrumtab::test
