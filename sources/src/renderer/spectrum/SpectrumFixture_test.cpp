/*
 * Puts a periodic table of two elements with constant attenuation in place and builds the World
 * that the spectrum tests start from. The table is loaded once per process, whereas each test gets
 * its own World, points it at a spectra file and hands it to Spectrum::init.
 */
#include "SpectrumFixture_test.h"

#include "world/elements/ElementFixture_test.h"
#include "world/elements/PeriodicTable.h"

#include <memory>

namespace spectrum::test {

void loadConstantAttenuationTable() {
  // Also serves as the "already loaded" flag: a second suite returns at once, and the folder
  // object lives until the process ends.
  static std::unique_ptr<elements::test::ElementFolder> folder;
  if (folder) return;
  folder = std::make_unique<elements::test::ElementFolder>();
  folder->writeAbbr("H Hydrogen\nHe Helium\n");
  folder->writeWeights("1.008\n4.0026\n");
  folder->writeDensities("0.0000899\n0.0001785\n");
  // One form-factor row per element: the table holds one point and returns it
  // at every wavelength. Totals in cm2/g: 10 -> 1 m2/kg, 50 -> 5 m2/kg.
  folder->writeElement(1, {{{10.0, 1.0, 0.0, 0.0, 0.0, kMuH * 10.0}}, {}});
  folder->writeElement(2, {{{10.0, 2.0, 0.0, 0.0, 0.0, kMuHe * 10.0}}, {}});
  PeriodicTable::getInstance(false).load(folder->dir());
}

SpectrumTest::SpectrumTest() {
  world.setPaths(resources.path(), resources.path());
  // mu rho T = 5 x 2 x 0.001 = 0.01, so about 1 % of the photons are absorbed.
  world.detector.scintillator.formula = "He";
  world.detector.scintillator.density = 2.0;
  world.detector.thickness = 0.001;
  world.filters.clear();
}

void SpectrumTest::useTabulatedSource(const std::string& text, double gap, double multiplier) {
  world.source.type = 0;
  world.source.name = resources.spectrum(kvr::test::uniqueSpectrumName("fixture"), text);
  world.source.gap = gap;
  world.source.multiplier = multiplier;
}

Spectrum handBuilt(const std::vector<float>& energies, const std::vector<float>& source,
                   const std::vector<float>& transmission, const std::vector<float>& absorption, float gain) {
  Spectrum s;
  s.energies = energies;
  s.sourceSpectrum = source;
  s.filterTransmission = transmission;
  s.scintillatorAbsorption = absorption;
  s.scintillatorGain = gain;
  return s;
}

}  // namespace spectrum::test
