// The filter and scintillator attenuation of the shipped element tables, as the
// spectrum computes it, against xraylib's cross sections: catches a wrong
// energy-to-wavelength conversion or a unit slip (cm2/g against m2/kg).

#include "world/elements/PeriodicTable.h"
#include "renderer/source/SourceTestFiles_test.h"
#include "Spectrum.h"
#include "world/World.h"

#include <gtest/gtest.h>
#include <xraylib.h>

#include <cmath>

namespace {

TEST(SpectrumPhysics, AttenuationMatchesXraylib) {
  PeriodicTable::getInstance(false).load(PELORIX_RESOURCES_DIR);
  kvr::test::ResourcesDir resources;
  World world;
  world.setPaths(resources.path(), resources.path());
  world.source.type = 0;
  // Away from the K edges of iodine (33.2 keV) and caesium (36.0 keV).
  world.source.name = resources.spectrum("physics", "energy 0\n20000 1\n50000 1\n80000 1\n120000 1\n");
  world.filters = {{"Al", 0.001, 2700.0}};
  world.detector.scintillator.formula = "CsI";
  world.detector.scintillator.density = 4510.0;
  world.detector.thickness = 0.0002;
  Spectrum s;
  s.init(world);

  ASSERT_EQ(s.energies.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const double keV = s.energies[i] / 1000.0;
    // xraylib gives cm2/g; 0.1 turns it into m2/kg.
    const double filterExponent = CS_Total(13, keV, nullptr) * 0.1 * 2700.0 * 0.001;
    const double scintillatorExponent = CS_Total_CP("CsI", keV, nullptr) * 0.1 * 4510.0 * 0.0002;
    const double ourFilter = -std::log(double(s.filterTransmission[i]));
    const double ourScintillator = -std::log(1.0 - double(s.scintillatorAbsorption[i]));
    EXPECT_TRUE(std::fabs(ourFilter / filterExponent - 1.0) < 0.03) << keV << " keV: " << ourFilter << " vs "
                                                                   << filterExponent;
    EXPECT_TRUE(std::fabs(ourScintillator / scintillatorExponent - 1.0) < 0.03)
        << keV << " keV: " << ourScintillator << " vs " << scintillatorExponent;
  }
}

}  // namespace
