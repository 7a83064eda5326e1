// Checks of the tube tables of the resources folder, read through the program's
// own model, against independent references: xraylib line energies and the
// published ISO 4037-1 narrow-spectrum mean energies.
#include "TubeSpectrum.h"

#include "SourceData.h"
#include "SourceModels.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <xraylib.h>

#include <cmath>

namespace {

// A shipped table at 1 mA and 1 m; `second` is the angle or the thickness.
TubeSetup shippedTube(TubeKind kind, const std::string& anode, double kilovolts, double second) {
  TubeSetup s;
  s.kind = kind;
  s.voltage = kilovolts * 1000.0;
  s.anodeAngle = second;
  s.anodeThickness = second;
  s.anode = anode;
  s.current = 1000.0;
  s.distance = 1.0;
  s.resourcesDir = PELORIX_RESOURCES_DIR;
  return s;
}

bool generated(const TubeSetup& s) { return boost::filesystem::exists(tubeTablePath(s)); }

struct AnodeCase {
  const char* name;
  int z;
  TubeKind kind;
};

class ShippedTubeTable : public ::testing::TestWithParam<AnodeCase> {
protected:
  TubeSetup setup(double kilovolts, double second) const {
    return shippedTube(GetParam().kind, GetParam().name, kilovolts, second);
  }
  void SetUp() override {
    if (!generated(setup(100.0, 10.0))) GTEST_SKIP() << "resources not generated";
  }
};

TEST_P(ShippedTubeTable, KAlphaLineStandsAboveTheContinuum) {
  const SourceCurve curve = cutTubeSpectrum(setup(100.0, 10.0));
  const double line = LineEnergy(GetParam().z, KL3_LINE, nullptr) * 1000.0;
  std::size_t nearest = 0;
  for (std::size_t i = 0; i < curve.energies.size(); ++i) {
    ASSERT_TRUE(std::isfinite(curve.spectrum[i]) && curve.spectrum[i] >= 0.f) << i;
    if (std::fabs(curve.energies[i] - line) < std::fabs(curve.energies[nearest] - line)) nearest = i;
  }
  const float continuum = curve.spectrum[nearest + 6];
  EXPECT_TRUE(curve.spectrum[nearest] > 1.5f * continuum) << curve.spectrum[nearest] << " vs " << continuum;
  EXPECT_EQ(curve.spectrum.back(), 0.f);
  EXPECT_TRUE(curve.flux > 0.f);
}

INSTANTIATE_TEST_SUITE_P(Anodes, ShippedTubeTable,
                         ::testing::Values(AnodeCase{"Tungsten", 74, TubeKind::Reflection},
                                           AnodeCase{"Molybdenum", 42, TubeKind::Reflection},
                                           AnodeCase{"Copper", 29, TubeKind::Reflection},
                                           AnodeCase{"Rhodium", 45, TubeKind::Reflection},
                                           AnodeCase{"Tungsten", 74, TubeKind::Transmission}),
                         [](const auto& info) {
                           return std::string(info.param.name) +
                                  (info.param.kind == TubeKind::Reflection ? "Reflection" : "Transmission");
                         });

struct Filter {
  int z;
  double density;  // g/cm3
  double mm;
};

double meanEnergyBehind(const SourceCurve& curve, const std::vector<Filter>& filters) {
  double photons = 0.0, energy = 0.0;
  for (std::size_t i = 0; i < curve.energies.size(); ++i) {
    const double kev = curve.energies[i] / 1000.0;
    double transmitted = curve.spectrum[i];
    for (const Filter& f : filters)
      transmitted *= std::exp(-CS_Total(f.z, std::min(kev, 800.0), nullptr) * f.density * f.mm * 0.1);
    photons += transmitted;
    energy += transmitted * kev;
  }
  return energy / photons;
}

struct QualityCase {
  const char* name;
  double kilovolts;
  std::vector<Filter> filters;
  double meanKeV;  // ISO 4037-1
};

class NarrowSeries : public ::testing::TestWithParam<QualityCase> {};

TEST_P(NarrowSeries, MeanEnergyMatchesThePublishedQuality) {
  const TubeSetup s = shippedTube(TubeKind::Reflection, "Tungsten", GetParam().kilovolts, 20.0);
  if (!generated(s)) GTEST_SKIP() << "resources not generated";
  const double mean = meanEnergyBehind(cutTubeSpectrum(s), GetParam().filters);
  EXPECT_TRUE(std::fabs(mean - GetParam().meanKeV) < 0.03 * GetParam().meanKeV) << mean;
}

const Filter kAl4{13, 2.699, 4.0};
INSTANTIATE_TEST_SUITE_P(
    Iso4037, NarrowSeries,
    ::testing::Values(QualityCase{"N40", 40.0, {kAl4, {29, 8.96, 0.21}}, 33.0},
                      QualityCase{"N80", 80.0, {kAl4, {29, 8.96, 2.0}}, 65.0},
                      QualityCase{"N150", 150.0, {kAl4, {50, 7.31, 2.5}}, 118.0}),
    [](const auto& info) { return std::string(info.param.name); });

// The example tube spectrum is given per mA at 1 m; the tube model at 1000 uA
// and 1 m behind the same aluminium must give the same photon rate.
TEST(ShippedSpectra, ExampleTubeSpectrumAgreesWithTheTubeModelUnits) {
  const TubeSetup s = shippedTube(TubeKind::Reflection, "Tungsten", 100.0, 10.0);
  if (!generated(s)) GTEST_SKIP() << "resources not generated";
  const SourceCurve table = tabulatedSpectrum("Tungsten_100kV_2.5mmAl", PELORIX_RESOURCES_DIR, 0.0, 1.0);
  const SourceCurve model = cutTubeSpectrum(s);
  ASSERT_EQ(table.energies.front(), 500.f);
  ASSERT_EQ(table.energies.back(), 100000.f);
  double filtered = 0.0;
  for (std::size_t i = 0; i < model.energies.size(); ++i)
    filtered += model.spectrum[i] * std::exp(-CS_Total(13, model.energies[i] / 1000.0, nullptr) * 2.699 * 0.25);
  EXPECT_TRUE(std::fabs(table.flux / filtered - 1.0) < 0.03) << table.flux << " vs " << filtered;
}

TEST(ShippedSpectra, WigglerTableOffersItsGapRange) {
  const std::string resources = PELORIX_RESOURCES_DIR;
  if (!boost::filesystem::exists(resources + "/spectrums/Wiggler_6GeV")) GTEST_SKIP() << "resources not generated";
  EXPECT_EQ(getMinGap("Wiggler_6GeV", resources), 15.f);
  EXPECT_EQ(getMaxGap("Wiggler_6GeV", resources), 40.f);
  // A smaller gap means a stronger field and a harder spectrum.
  const SourceCurve narrow = tabulatedSpectrum("Wiggler_6GeV", resources, 15.0, 1.0);
  const SourceCurve wide = tabulatedSpectrum("Wiggler_6GeV", resources, 40.0, 1.0);
  EXPECT_TRUE(narrow.spectrum.back() > 10.f * wide.spectrum.back());
}

}  // namespace
