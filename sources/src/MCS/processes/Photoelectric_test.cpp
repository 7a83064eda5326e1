#include <gtest/gtest.h>

#include <cmath>

#include "MCS/processes/Photoelectric.h"
#include "MCS/processes/RayleighTestData_test.h"

using namespace mcs;

namespace {
double cm2PerGram(uint16_t Z, float E) {  // mm2 per atom -> cm2/g
  return Photoelec_CSPA_standard(E, Z) / 100.0 * 6.02214076e23 * PhotoElec_std_ZtoAratio(Z) / Z;
}
}  // namespace

TEST(Photoelectric, LeadKEdgeSeparatesTwoIntervals) {
  const float below = Photoelec_CSPA_standard(0.087f, 82), above = Photoelec_CSPA_standard(0.089f, 82);
  // xraylib: 1.60 and 7.11 cm2/g either side of the K edge (88.0 keV).
  EXPECT_TRUE(above > 3.5f * below) << below << " " << above;
  EXPECT_TRUE(std::abs(cm2PerGram(82, 0.087f) - 1.597) < 0.1 * 1.597);
  EXPECT_TRUE(std::abs(cm2PerGram(82, 0.089f) - 7.108) < 0.1 * 7.108);
}

TEST(Photoelectric, LeadAt100keVFromTheSandiaCoefficients) {
  // Sum of a_i / E^i of lead's interval above the K edge: 5.227 cm2/g.
  EXPECT_TRUE(std::abs(cm2PerGram(82, 0.1f) - 5.227) < 0.005) << cm2PerGram(82, 0.1f);
}

struct PhotoCase {
  uint16_t Z;
  float E;
};
class PhotoelectricVsXraylib : public ::testing::TestWithParam<PhotoCase> {};

// The Sandia fit of carbon runs 10-11 % below xraylib between 30 and 150 keV,
// where photoabsorption is a few percent of carbon's attenuation; elsewhere the
// two agree within 7 %.
TEST_P(PhotoelectricVsXraylib, WithinTenPercentAwayFromEdges) {
  const PhotoCase c = GetParam();
  const double reference = test::xrlPhotoPerAtom(c.Z, c.E);
  const double value = Photoelec_CSPA_standard(c.E, c.Z);
  EXPECT_TRUE(std::abs(value - reference) < 0.1 * reference) << value << " vs " << reference;
}

INSTANTIATE_TEST_SUITE_P(Cases, PhotoelectricVsXraylib,
                         ::testing::Values(PhotoCase{1, 0.01f}, PhotoCase{6, 0.02f}, PhotoCase{6, 0.01f},
                                           PhotoCase{8, 0.03f}, PhotoCase{13, 0.05f}, PhotoCase{20, 0.06f},
                                           PhotoCase{26, 0.02f}, PhotoCase{29, 0.15f}, PhotoCase{53, 0.05f},
                                           PhotoCase{74, 0.12f}, PhotoCase{82, 0.03f}, PhotoCase{82, 0.5f},
                                           PhotoCase{92, 0.2f}));

TEST(Photoelectric, ZeroBelowTheThresholds) {
  EXPECT_EQ(Photoelec_CSPA_standard(9e-6f, 82), 0.0f);  // below 1e-5 MeV
  EXPECT_EQ(Photoelec_CSPA_standard(2e-5f, 2), 0.0f);   // below helium's 24.59 eV
  EXPECT_GT(Photoelec_CSPA_standard(3e-5f, 2), 0.0f);
  EXPECT_EQ(Photoelec_CSPA_standard(0.1f, 0), 0.0f);
}

TEST(Photoelectric, ElectronEmissionCosine) {
  KissState state = kissStateFromSeed(3);
  Particle p;
  EXPECT_EQ(Photoelec_ElecCosThetaDistribution(p, state, 3.0f), 1.0f);  // gamma > 5: forward
  double mean = 0;
  for (int i = 0; i < 10000; ++i) {
    const float c = Photoelec_ElecCosThetaDistribution(p, state, 0.05f);
    ASSERT_TRUE(c >= -1.0f && c <= 1.0f);
    mean += c / 10000;
  }
  EXPECT_TRUE(mean > 0.2 && mean < 0.9) << mean;  // forward-peaked, not collimated
}
