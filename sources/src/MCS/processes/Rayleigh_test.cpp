/*
 * Tests the engine's Rayleigh cross sections, form factors and scattering step against xraylib.
 * The engine reads arrays tabulated in memory from xraylib, so no data file is needed, while the
 * references call xraylib directly at the tested point; what differs is tabulation, interpolation
 * and float rounding. The sampling test scatters many photons and compares their cosines with the
 * expected density. Other tests pin the edges: energies outside the range, a one-element material
 * and a tabulated zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MCS/processes/ChiSquare_test.h"
#include "MCS/processes/Rayleigh.h"
#include "MCS/processes/RayleighTestData_test.h"

using namespace mcs;

namespace {
// The arrays live in a function-local static, so these pointers stay valid for the whole run.
const float* cs() { return test::xraylibRayleighArrays().cs.data(); }
const float* sf() { return test::xraylibRayleighArrays().sf.data(); }
}  // namespace

TEST(RayleighCrossSection, ZeroOutsideTheTabulatedRange) {
  // The test arrays hold pairs from 1e-4 MeV on, so a zero at 2.4e-4 MeV checks the engine's own
  // lower limit, not the start of the data.
  EXPECT_EQ(Rayleigh_CSPA_Livermore(cs(), 2.4e-4f, 26), 0.0f);
  EXPECT_GT(Rayleigh_CSPA_Livermore(cs(), 2.5e-4f, 26), 0.0f);
  EXPECT_EQ(Rayleigh_CSPA_Livermore(cs(), 1.1e5f, 26), 0.0f);
}

struct RayleighCase {
  uint16_t Z;
  float E;
};
class RayleighVsXraylib : public ::testing::TestWithParam<RayleighCase> {};

// Log-log interpolation between tabulated points reproduces the source data,
// and the barn -> mm2 conversion holds.
TEST_P(RayleighVsXraylib, PerAtomCrossSection) {
  const RayleighCase c = GetParam();
  const double reference = test::xrlRayleighPerAtom(c.Z, c.E);
  const double value = Rayleigh_CSPA_Livermore(cs(), c.E, c.Z);
  EXPECT_TRUE(std::abs(value - reference) < 0.01 * reference) << value << " vs " << reference;
}

INSTANTIATE_TEST_SUITE_P(Cases, RayleighVsXraylib,
                         ::testing::Values(RayleighCase{1, 0.001f}, RayleighCase{6, 0.03f}, RayleighCase{8, 0.1f},
                                           RayleighCase{26, 0.01f}, RayleighCase{82, 0.06f},
                                           RayleighCase{92, 0.5f}, RayleighCase{98, 0.02f}));

TEST(RayleighCrossSection, MaterialSumsAtomDensities) {
  // Material 1 is hydrogen and oxygen, two entries starting at index 1. Lead sits in front as
  // material 0, so a wrong first index would change the sum visibly. Densities per mm3 times mm2
  // per atom give a result per mm.
  std::vector<uint16_t> nbElements = {1, 2}, first = {0, 1}, Z = {82, 1, 8};
  std::vector<float> density = {3.3e19f, 6.6853e19f, 3.3428e19f};
  const MaterialsTable table{2, 3, nbElements.data(), first.data(), Z.data(), density.data()};
  const double expected = 6.6853e19 * test::xrlRayleighPerAtom(1, 0.04) + 3.3428e19 * test::xrlRayleighPerAtom(8, 0.04);
  const double value = Rayleigh_CS_Livermore(table, cs(), 1, 0.04f);
  EXPECT_TRUE(std::abs(value - expected) < 0.01 * expected) << value << " vs " << expected;
}

TEST(RayleighScatteringFunction, FollowsTheFormFactor) {
  for (int Z : {1, 6, 29, 82}) {
    EXPECT_EQ(Rayleigh_SF_Livermore(sf(), 0.0f, Z), static_cast<float>(Z));
    for (double q : {0.05, 0.3, 1.0, 4.0}) {
      const double reference = test::xrlFormFactor(Z, q);
      const double value = Rayleigh_SF_Livermore(sf(), static_cast<float>(q * 1e8), Z);  // x in cm^-1
      EXPECT_TRUE(std::abs(value - reference) < 0.01 * reference) << "Z " << Z << " q " << q;
    }
  }
}

namespace {

// A photon of energy E scattered coherently in pure element Z.
struct PureElement {
  // materials and table hold raw pointers into these vectors, so the object must outlive their
  // use, and a copy would still point into the original.
  std::vector<uint16_t> nbElements{1}, first{0}, Z;
  std::vector<float> density{1e19f};
  std::vector<float> grid{0.001f, 1.0f};
  MaterialsTable materials;
  PhotonCrossSectionTable table;
  explicit PureElement(uint16_t z) : Z{z} {
    materials = MaterialsTable{1, 1, nbElements.data(), first.data(), Z.data(), density.data()};
    table.energyGrid = grid.data();
    table.nbBins = 2;
    table.nbMaterials = 1;
    // The field takes a non-const pointer, but the array is shared by the tests in this process,
    // so nothing may write through it.
    table.rayleighSFData = const_cast<float*>(sf());
  }
};

// (1 + c^2)/2 * F(q)^2 from xraylib's form factors, q = sin(theta/2)/lambda in 1/A.
double coherentDensity(int Z, double E, double c) {
  // Wavelength in Angstrom from energy in MeV: 0.02 MeV gives about 0.62 A. Backscatter, c = -1,
  // then has sin(theta/2) = 1 and q of about 1.61 1/A. The density is not normalised.
  const double lambdaAngstrom = 1.2398418e-2 / E;
  const double F = test::xrlFormFactor(Z, std::sqrt((1 - c) / 2) / lambdaAngstrom);
  return 0.5 * (1 + c * c) * F * F;
}

}  // namespace

struct AngularCase {
  uint16_t Z;
  float E;
};
class RayleighSampling : public ::testing::TestWithParam<AngularCase> {};

// The accepted cos(theta) follows (1 + cos^2)/2 * F(x)^2: forward-peaked, not
// the Thomson shape an energy-indexed form factor would give.
TEST_P(RayleighSampling, AngularHistogramMatchesTheFormFactorDistribution) {
  const AngularCase ac = GetParam();
  PureElement element(ac.Z);
  const int nbSamples = 100000, nbBins = 40;
  // One generator state runs through all samples, and its fixed seed makes the histogram
  // repeatable.
  KissState state = kissStateFromSeed(77);
  std::vector<double> counts(nbBins, 0.0);
  for (int i = 0; i < nbSamples; ++i) {
    Particle p;
    p.energy = ac.E;
    // Starting along +z makes direction.z after the scatter equal to cos(theta), which is what
    // gets binned.
    p.direction = glm::vec3(0, 0, 1);
    p.status = PHOTON_IN_FLIGHT;
    RayleighUpdateParticle_Livermore(p, state, element.materials, element.table, 1, 0);
    // Coherent scattering changes the direction but not the energy, so the comparison is exact.
    ASSERT_EQ(p.energy, ac.E);
    counts[test::cosineBin(p.direction.z, nbBins)] += 1;
  }
  const double chi2 =
      test::chiSquareOfCosines(counts, [&ac](double c) { return coherentDensity(ac.Z, ac.E, c); });
  // With 39 degrees of freedom chi2 averages 39 with a standard deviation near 8.8, so 80 lies
  // more than four deviations above the mean.
  EXPECT_TRUE(chi2 < 80.0) << "chi2 " << chi2 << " for 39 degrees of freedom";
}

INSTANTIATE_TEST_SUITE_P(Cases, RayleighSampling,
                         ::testing::Values(AngularCase{6, 0.02f}, AngularCase{29, 0.03f}, AngularCase{82, 0.08f}));

TEST(RayleighSampling, PhotonAtTheFirstGridEnergyIsDead) {
  PureElement element(8);
  KissState state = kissStateFromSeed(1);
  Particle p;
  p.energy = 0.001f;
  p.direction = glm::vec3(0, 0, 1);
  p.status = PHOTON_IN_FLIGHT;
  RayleighUpdateParticle_Livermore(p, state, element.materials, element.table, 1, 0);
  EXPECT_EQ(p.status, PHOTON_DEAD);
  EXPECT_EQ(p.direction, glm::vec3(0, 0, 1));
}

TEST(RayleighSampling, SingleElementMaterialDrawsNothingForTheElement) {
  PureElement element(8);
  KissState state = kissStateFromSeed(1);
  const KissState before = state;
  EXPECT_EQ(detail::rayleighElementEntry(state, element.materials, element.table, 1, 0, 0.05f), 0u);
  // An unchanged state shows that no random number was used; a draw here would shift the sequence
  // for the rest of the photon's history.
  EXPECT_EQ(state.x, before.x);
  EXPECT_EQ(state.w, before.w);
}

// A form factor that vanishes at large momentum transfer must not turn the
// interpolation into NaN.
TEST(RayleighScatteringFunction, ZeroTabulatedValuesStayFinite) {
  // A copy, because the shared arrays must stay intact for the other tests.
  std::vector<float> data = test::xraylibRayleighArrays().sf;
  const uint32_t o = Rayleigh_LV_SF_CumulIntervals(6), n = Rayleigh_LV_SF_NbIntervals(6);
  data[o + 2 * n - 1] = 0.0f;  // last value of carbon
  // Undoes the storage scale: the files hold 1e14 times q in 1/A, while the engine takes 1/cm,
  // which is 1e8 times q. The midpoint of the last two abscissas falls in the interval that ends
  // at the zero.
  const float xLast = data[o + 2 * n - 2] * 1e-6f, xBefore = data[o + 2 * n - 4] * 1e-6f;
  const float value = Rayleigh_SF_Livermore(data.data(), 0.5f * (xLast + xBefore), 6);
  // A NaN fails both comparisons, so this also catches a logarithm of zero that spreads into the
  // result.
  EXPECT_TRUE(value >= 0.0f && value <= data[o + 2 * n - 3]) << value;
}
