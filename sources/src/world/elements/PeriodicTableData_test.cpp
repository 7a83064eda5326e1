// The generated element data of the build's resources folder, checked against
// independent values: xraylib's cross sections (C library), NIST XCOM totals and
// the textbook optical constants of water.

#include "ElementConstants.h"
#include "PeriodicTable.h"

#include <gtest/gtest.h>
#include <xraylib.h>

#include <cmath>

namespace {

class GeneratedElements : public ::testing::Test {
protected:
  static void SetUpTestSuite() { PeriodicTable::getInstance(false).load(PELORIX_RESOURCES_DIR); }
  const PeriodicTable& table = PeriodicTable::getInstance(false);

  PeriodicTable::Data at(const std::string& symbol, double keV) const {
    return table.spectrum(symbol, elements::wavelengthFromKeV(keV));
  }
  // Mass fractions of H2O from the table's own weights.
  double waterHydrogenFraction() const {
    const double h = 2 * table.weight(1), o = table.weight(8);
    return h / (h + o);
  }
  double relativeError(double value, double reference) const { return std::abs(value / reference - 1.0); }
};

TEST_F(GeneratedElements, HoldsThe92ElementsWithWeightsAndDensities) {
  EXPECT_EQ(table.getElementNames().size(), 93u);
  EXPECT_EQ(table.getAtomicNumber("U"), 92);
  EXPECT_EQ(table.getAtomicNumber("Lead"), 82);
  EXPECT_TRUE(relativeError(table.weight(8), 0.015999) < 1e-3);
  EXPECT_TRUE(relativeError(table.density(79), 19300.0) < 0.01);
}

TEST_F(GeneratedElements, WaterAttenuationAndRefractiveDecrementAt20keV) {
  const double wH = waterHydrogenFraction();
  const double mu = (wH * at("H", 20).total + (1 - wH) * at("O", 20).total) * 10.0;  // cm2/g
  EXPECT_TRUE(relativeError(mu, 0.810) < 0.01) << mu;
  const double delta = (wH * at("H", 20).deltaOverDensity + (1 - wH) * at("O", 20).deltaOverDensity) * 1000.0;
  EXPECT_TRUE(relativeError(delta, 5.76e-7) < 0.005) << delta;
}

TEST_F(GeneratedElements, LeadKEdgeAt88keV) {
  const double below = at("Pb", 87.8).total, above = at("Pb", 88.2).total;
  EXPECT_TRUE(above > 3 * below);
  // Where the jump crosses half its height.
  const double half = 0.5 * (below + above);
  EXPECT_TRUE(at("Pb", 87.95).total < half);
  EXPECT_TRUE(at("Pb", 88.05).total > half);
}

bool nearAnEdge(int z, double keV) {
  for (int shell = K_SHELL; shell <= M5_SHELL; ++shell) {
    const double edge = EdgeEnergy(z, shell, nullptr);
    if (edge > 0 && std::abs(keV / edge - 1.0) < 0.03) return true;
  }
  return false;
}

class AttenuationAgainstXraylib : public GeneratedElements, public ::testing::WithParamInterface<int> {};

// Where users image, away from absorption edges (whose fine structure XCOM-type
// tables do not have), the total agrees with xraylib's within 1 %.
TEST_P(AttenuationAgainstXraylib, TotalWithinOnePercentFrom10To200keV) {
  const int z = GetParam();
  const std::string symbol = table.symbol(z);
  int compared = 0;
  for (double keV = 10.0; keV <= 200.0; keV *= 1.037) {
    if (nearAnEdge(z, keV)) continue;
    const double reference = CS_Total(z, keV, nullptr);
    const double value = at(symbol, keV).total * 10.0;
    EXPECT_TRUE(relativeError(value, reference) < 0.01) << symbol << " at " << keV << " keV: " << value
                                                        << " vs " << reference;
    ++compared;
  }
  EXPECT_GT(compared, 60);
}

INSTANTIATE_TEST_SUITE_P(AcrossThePeriodicTable, AttenuationAgainstXraylib,
                         ::testing::Values(1, 6, 7, 8, 13, 14, 20, 26, 29, 32, 47, 53, 56, 64, 74, 79, 82, 92));

// NIST XCOM total attenuation with coherent scattering (cm2/g).
struct XcomReference {
  const char* symbol;
  double keV;
  double total;
};

class HighEnergyTotals : public GeneratedElements, public ::testing::WithParamInterface<XcomReference> {};

TEST_P(HighEnergyTotals, FollowXcomWithinThreePercent) {
  const auto ref = GetParam();
  const double value = at(ref.symbol, ref.keV).total * 10.0;
  EXPECT_TRUE(relativeError(value, ref.total) < 0.03) << ref.symbol << " " << ref.keV << " keV: " << value;
}

INSTANTIATE_TEST_SUITE_P(MeVRange, HighEnergyTotals,
                         ::testing::Values(XcomReference{"O", 1000, 0.06372}, XcomReference{"O", 10000, 0.02089},
                                           XcomReference{"Pb", 1000, 0.07102}, XcomReference{"Pb", 2000, 0.04606},
                                           XcomReference{"Pb", 5000, 0.04234},
                                           XcomReference{"Pb", 10000, 0.04972}));

TEST_F(GeneratedElements, OpticalConstantsAreContinuousAcrossTheSplice) {
  for (const char* symbol : {"C", "Fe", "W"}) {
    const auto below = at(symbol, 790.0), above = at(symbol, 810.0);
    EXPECT_TRUE(relativeError(above.total, below.total) < 0.03) << symbol;
    // δ falls as E^-2 once f1 has reached its high-energy limit.
    EXPECT_TRUE(relativeError(above.deltaOverDensity * 810 * 810, below.deltaOverDensity * 790 * 790) < 0.01)
        << symbol;
  }
}

}  // namespace
