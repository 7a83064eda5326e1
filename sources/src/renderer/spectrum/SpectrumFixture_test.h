#pragma once
// A periodic table whose elements attenuate the same at every energy, so that
// filter transmissions and scintillator absorptions are known exactly, and a
// World built on it. Every test of this executable runs on that table.

#include "renderer/source/SourceTestFiles_test.h"
#include "Spectrum.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace spectrum::test {

// Mass attenuation of the fixture elements, m2/kg.
constexpr double kMuH = 1.0;
constexpr double kMuHe = 5.0;

// Loads the fixture table into the process-wide PeriodicTable (once).
void loadConstantAttenuationTable();

// exp(-mu rho L) with the narrowing of the spectrum computation.
inline float transmission(double mu, double density, double length) {
  return float(std::exp(-double(float(mu * density)) * length));
}

// 1 - exp(-mu rho T) with the same narrowing.
inline float absorption(double mu, double density, double thickness) {
  return float(1.0 - std::exp(-double(float(mu * density)) * thickness));
}

class SpectrumTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { loadConstantAttenuationTable(); }
  SpectrumTest();

  // A type-0 source on a spectra file of this text, written under a fresh name.
  void useTabulatedSource(const std::string& text, double gap = 0.0, double multiplier = 1.0);

  kvr::test::ResourcesDir resources;
  // Scintillator "He" of 1 mm at 2 kg/m3, directly coupled camera; no filter.
  World world;
};

// A spectrum set by hand, as init would leave it before the bands.
Spectrum handBuilt(const std::vector<float>& energies, const std::vector<float>& source,
                   const std::vector<float>& transmission, const std::vector<float>& absorption, float gain);

}  // namespace spectrum::test
