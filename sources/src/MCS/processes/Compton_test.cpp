/*
 * Checks the Compton code in two parts: the cross section against a double-precision rewrite of
 * its formula, the Klein-Nishina total and xraylib, and the photon sampler against the
 * Klein-Nishina angular distribution. The helper functions supply the expected values in MeV and
 * mm2, and the parametrised suites run them over chosen elements and energies. Sampler tests seed
 * their own random state, so each run draws the same photons.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <xraylib.h>

#include "MCS/processes/ChiSquare_test.h"
#include "MCS/processes/Compton.h"

using namespace mcs;

namespace {

// The parametrised cross section written out again in double precision.
double referenceCompton(double E, double Z) {
  const double p1 = Z * (2.7965e-23 + 1.9756e-27 * Z - 3.9178e-29 * Z * Z);
  const double p2 = Z * (-1.83e-23 - 1.0205e-24 * Z + 6.8241e-27 * Z * Z);
  const double p3 = Z * (6.7527e-22 - 7.3913e-24 * Z + 6.048e-27 * Z * Z);
  const double p4 = Z * (-1.9798e-21 + 2.7079e-24 * Z + 3.0274e-26 * Z * Z);
  auto sigma = [&](double X) {
    return p1 * std::log(1 + 2 * X) / X + (p2 + p3 * X + p4 * X * X) / (1 + 20 * X + 230 * X * X + 440 * X * X * X);
  };
  const double T0 = Z < 1.5 ? 0.04 : 0.015;
  // Below T0 the formula is frozen at T0, and s0 is the value the exponential starts from.
  const double s0 = sigma(std::max(E, T0) / 0.5109989);
  if (E >= T0) return s0;
  const double s1 = sigma((T0 + 0.001) / 0.5109989);
  // Minus the logarithmic slope at T0, taken as a finite difference over 0.001 MeV, so the
  // continuation leaves T0 with about the same slope. At E = T0, y is 0 and the factor is 1, which
  // makes the curve continuous.
  const double c1 = -T0 * (s1 - s0) / (s0 * 0.001);
  const double c2 = Z > 1.5 ? 0.375 - 0.0556 * std::log(Z) : 0.15;
  const double y = std::log(E / T0);
  return s0 * std::exp(-y * (c1 + c2 * y));
}

// Klein-Nishina total cross section per electron, mm2.
double kleinNishina(double E) {
  const double re = 2.8179403e-12;  // mm
  const double k = E / 0.5109989;
  const double l = std::log(1 + 2 * k);
  return 2 * M_PI * re * re *
         ((1 + k) / (k * k) * (2 * (1 + k) / (1 + 2 * k) - l / k) + l / (2 * k) - (1 + 3 * k) / ((1 + 2 * k) * (1 + 2 * k)));
}

// Klein-Nishina dsigma/dcos(theta), unnormalised.
double kleinNishinaAngular(double E, double c) {
  // Ratio of scattered to incoming energy at this angle: 1 straight ahead (c = 1), falling to 1 /
  // (1 + 2k) straight back, with k = E / mc^2.
  const double eps = 1 / (1 + E / 0.5109989 * (1 - c));
  return eps * eps * (eps + 1 / eps - (1 - c * c));
}

}  // namespace

struct ComptonCase {
  uint16_t Z;
  float E;
};
class ComptonCrossSection : public ::testing::TestWithParam<ComptonCase> {};

// Includes hydrogen at 0.01 MeV (below T0 = 0.04: the low-energy correction),
// heavier elements below 0.015 MeV and energies where no correction applies.
TEST_P(ComptonCrossSection, MatchesTheParametrisation) {
  const ComptonCase c = GetParam();
  // The float energy widens exactly to double, so both sides see the same E and only rounding in
  // the formula separates them.
  const double expected = referenceCompton(c.E, c.Z);
  const double value = Compton_CSPA_standard(c.E, c.Z);
  EXPECT_TRUE(std::abs(value - expected) < 1e-4 * expected) << value << " vs " << expected;
}

INSTANTIATE_TEST_SUITE_P(Cases, ComptonCrossSection,
                         ::testing::Values(ComptonCase{1, 0.01f}, ComptonCase{1, 0.5f}, ComptonCase{1, 0.039f},
                                           ComptonCase{8, 0.005f}, ComptonCase{8, 0.1f}, ComptonCase{26, 0.012f},
                                           ComptonCase{82, 0.06f}, ComptonCase{82, 1.0f}, ComptonCase{100, 0.3f}));

// The limit itself is included: 9e-5 MeV gives exactly zero, 1e-4 MeV does not.
TEST(ComptonCrossSection, ZeroForNoElementOrBelowTheThreshold) {
  EXPECT_EQ(Compton_CSPA_standard(0.1f, 0), 0.0f);
  EXPECT_EQ(Compton_CSPA_standard(9e-5f, 8), 0.0f);
  EXPECT_GT(Compton_CSPA_standard(1e-4f, 8), 0.0f);
}

// At 1 MeV the Z electrons scatter almost as if free, so the ratio per electron must be within 3 %
// of 1.
TEST(ComptonCrossSection, ApproachesZTimesKleinNishinaAtHighEnergy) {
  for (uint16_t Z : {1, 6, 26, 82}) {
    const double ratio = Compton_CSPA_standard(1.0f, Z) / (Z * kleinNishina(1.0));
    EXPECT_TRUE(std::abs(ratio - 1) < 0.03) << "Z " << Z << " ratio " << ratio;
  }
}

TEST(ComptonCrossSection, MaterialSumsAtomDensities) {
  // One material with two elements, hydrogen and oxygen at two atoms to one. Densities are atoms
  // per mm3, so times mm2 per atom the sum comes out in mm^-1.
  std::vector<uint16_t> nbElements = {2}, first = {0}, Z = {1, 8};
  std::vector<float> density = {6.6853e19f, 3.3428e19f};
  const MaterialsTable water{1, 2, nbElements.data(), first.data(), Z.data(), density.data()};
  const double expected = 6.6853e19 * referenceCompton(0.05, 1) + 3.3428e19 * referenceCompton(0.05, 8);
  EXPECT_TRUE(std::abs(Compton_CS_standard(water, 0, 0.05f) - expected) < 1e-4 * expected);
  // Within 5 % of xraylib's incoherent attenuation of water (1 g/cm3, cm^-1 -> mm^-1).
  const double xrl = CS_Compt_CP("H2O", 50.0, nullptr) * 0.1;
  // xraylib takes keV, so its 50.0 is the 0.05 MeV used above.
  EXPECT_TRUE(std::abs(expected - xrl) < 0.05 * xrl) << expected << " vs " << xrl;
}

class ComptonSampling : public ::testing::TestWithParam<float> {};

// Chi-square of the sampled cos(theta) histogram against Klein-Nishina, plus
// the Compton relation between angle and energy for every photon.
TEST_P(ComptonSampling, FollowsKleinNishina) {
  const float E = GetParam();
  const int nbSamples = 200000, nbBins = 40;
  GlobalSimulationParameters params;
  // Far below the lowest energy a single scattering can leave, about 0.20 MeV for E = 1, so the
  // cut kills no sample.
  params.minEnergy = 1e-6f;
  KissState state = kissStateFromSeed(2024);
  std::vector<double> counts(nbBins, 0.0);
  for (int i = 0; i < nbSamples; ++i) {
    Particle p;
    p.energy = E;
    // Travelling along z makes direction.z after the scattering the cosine of the scattering angle
    // itself.
    p.direction = glm::vec3(0, 0, 1);
    p.status = PHOTON_IN_FLIGHT;
    ComptonUpdateParticle(p, state, params);
    const double c = p.direction.z;
    ASSERT_TRUE(std::abs(p.energy - E / (1 + E / 0.5109989 * (1 - c))) < 1e-4 * E);
    // cosineBin clamps c = 1, which would otherwise give bin 40, into the last bin, 39.
    counts[test::cosineBin(c, nbBins)] += 1;
  }
  const double chi2 = test::chiSquareOfCosines(counts, [E](double c) { return kleinNishinaAngular(E, c); });
  // Scaling the expected counts to the sample total costs one of the 40 degrees of freedom. Chi2
  // then averages 39 with a spread of about 8.8, so 80 lies more than four spreads above.
  EXPECT_TRUE(chi2 < 80.0) << "chi2 " << chi2 << " for 39 degrees of freedom";
}

INSTANTIATE_TEST_SUITE_P(Energies, ComptonSampling, ::testing::Values(0.02f, 0.1f, 1.0f));

TEST(ComptonSampling, PhotonAtTheEnergyCutIsDead) {
  Particle p;
  p.energy = 0.1f;
  p.direction = glm::vec3(0, 0, 1);
  p.status = PHOTON_IN_FLIGHT;
  const KissState start = kissStateFromSeed(5);
  // The start state is kept so that the second run can replay the same draws.
  KissState state = start;
  GlobalSimulationParameters params;
  // With a cut of zero the probe survives, since its scattered energy is positive.
  params.minEnergy = 0.0f;
  Particle probe = p;
  ComptonUpdateParticle(probe, state, params);
  ASSERT_EQ(probe.status, PHOTON_IN_FLIGHT);

  params.minEnergy = probe.energy;  // the same draws give exactly this energy
  state = start;
  Particle atCut = p;
  ComptonUpdateParticle(atCut, state, params);
  EXPECT_EQ(atCut.energy, probe.energy);
  // Only an energy strictly above the cut survives, so equality kills.
  EXPECT_EQ(atCut.status, PHOTON_DEAD);
  EXPECT_EQ(atCut.direction, probe.direction);  // updated all the same
}
