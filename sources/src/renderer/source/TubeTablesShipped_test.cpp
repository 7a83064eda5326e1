// Checks of the tube tables of the resources folder, read through the program's
// own model, against independent references: xraylib line energies, the
// published ISO 4037-1 narrow-spectrum mean energies and the IEC 61267 beam
// qualities (air kerma from NIST's energy-absorption coefficients of air).
#include "TubeSpectrum.h"

#include "SourceData.h"
#include "SourceModels.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <xraylib.h>

#include <algorithm>
#include <cmath>
#include <vector>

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

// Mass energy-absorption coefficient of dry air (NIST SRD 126, Hubbell and
// Seltzer, table 4): (keV, cm2/g), interpolated log-log. xraylib's own value
// for air is up to a third lower below 30 keV.
double airMuEn(double kev) {
  static const double table[][2] = {{1.0, 3599.0},   {1.5, 1188.0},   {2.0, 526.2},    {3.0, 161.4},
                                    {3.2029, 133.0}, {3.2029, 146.0}, {4.0, 76.36},    {5.0, 39.31},
                                    {6.0, 22.70},    {8.0, 9.446},    {10.0, 4.742},   {15.0, 1.334},
                                    {20.0, 0.5389},  {30.0, 0.1537},  {40.0, 0.06833}, {50.0, 0.04098},
                                    {60.0, 0.03041}, {80.0, 0.02407}, {100.0, 0.02325}, {150.0, 0.02496},
                                    {200.0, 0.02672}};
  const size_t n = sizeof table / sizeof table[0];
  if (!(kev >= table[0][0] && kev <= table[n - 1][0])) return 0.0;
  size_t j = 1;
  while (!(table[j][0] >= kev && table[j][0] > table[j - 1][0])) ++j;
  const double t = std::log(kev / table[j - 1][0]) / std::log(table[j][0] / table[j - 1][0]);
  return std::exp(std::log(table[j - 1][1]) + t * (std::log(table[j][1]) - std::log(table[j - 1][1])));
}

// Air kerma per energy sample of a curve (arbitrary unit) and the attenuation
// coefficients (1/mm) of aluminium on the same samples.
struct KermaCurve {
  std::vector<double> kerma, muAl;
  explicit KermaCurve(const SourceCurve& c) {
    for (std::size_t i = 0; i < c.energies.size(); ++i) {
      const double kev = c.energies[i] / 1000.0;
      if (kev < 1.0) continue;
      kerma.push_back(c.spectrum[i] * kev * airMuEn(kev));
      muAl.push_back(CS_Total(13, kev, nullptr) * 2.699 * 0.1);
    }
  }
  double behind(double mmAl) const {
    double sum = 0.0;
    for (std::size_t i = 0; i < kerma.size(); ++i) sum += kerma[i] * std::exp(-muAl[i] * mmAl);
    return sum;
  }
  // Aluminium (mm) that, added to `before`, divides the air kerma by 1 / fraction.
  double thicknessFor(double fraction, double before) const {
    const double target = fraction * behind(before);
    double lo = 0.0, hi = 100.0;
    for (int k = 0; k < 60; ++k) {
      const double mid = 0.5 * (lo + hi);
      (behind(before + mid) > target ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
  }
  double hvl1(double filtration) const { return thicknessFor(0.5, filtration); }
  double hvl2(double filtration) const { return thicknessFor(0.25, filtration) - hvl1(filtration); }
};

// IEC 61267:2005 radiation qualities RQR 2 to 10 (tungsten anode): tube
// voltage, first HVL, homogeneity coefficient, and the aluminium that RQA
// adds with the HVL it then has.
struct RqrCase {
  const char* name;
  double kilovolts, hvl, homogeneity, rqaAddedMm, rqaHvl;
};

class IecRqr : public ::testing::TestWithParam<RqrCase> {};

// The standard sets a quality up by adjusting the tube's total filtration
// until the first HVL is the listed one; the rest of the spectrum is then the
// tube's. Done so with the shipped tables (10 degree anode), the homogeneity
// coefficient must come within the standard's 0.03 and the RQA quality built
// on it within 3 % of its listed HVL.
TEST_P(IecRqr, QualitySetUpAsTheStandardDoesHasTheListedShape) {
  const RqrCase& q = GetParam();
  const TubeSetup s = shippedTube(TubeKind::Reflection, "Tungsten", q.kilovolts, 10.0);
  if (!generated(s)) GTEST_SKIP() << "resources not generated";
  const KermaCurve curve(cutTubeSpectrum(s));
  double lo = 0.0, hi = 20.0;
  for (int k = 0; k < 50; ++k) {
    const double mid = 0.5 * (lo + hi);
    (curve.hvl1(mid) < q.hvl ? lo : hi) = mid;
  }
  const double filtration = 0.5 * (lo + hi);
  ASSERT_TRUE(std::fabs(curve.hvl1(filtration) / q.hvl - 1.0) < 1e-3) << filtration;
  // Diagnostic tubes carry at least 2.5 mm Al; the set-up must stay near that.
  EXPECT_TRUE(filtration > 2.0 && filtration < 4.5) << filtration;
  const double homogeneity = curve.hvl1(filtration) / curve.hvl2(filtration);
  EXPECT_TRUE(std::fabs(homogeneity - q.homogeneity) < 0.03) << homogeneity;
  const double rqa = curve.hvl1(filtration + q.rqaAddedMm);
  EXPECT_TRUE(std::fabs(rqa / q.rqaHvl - 1.0) < 0.03) << rqa << " mm Al";
}

INSTANTIATE_TEST_SUITE_P(Qualities, IecRqr,
                         ::testing::Values(RqrCase{"RQR2", 40, 1.42, 0.81, 4, 2.2},
                                           RqrCase{"RQR3", 50, 1.78, 0.76, 10, 3.8},
                                           RqrCase{"RQR4", 60, 2.19, 0.74, 16, 5.4},
                                           RqrCase{"RQR5", 70, 2.58, 0.71, 21, 6.8},
                                           RqrCase{"RQR6", 80, 3.01, 0.69, 26, 8.2},
                                           RqrCase{"RQR7", 90, 3.48, 0.68, 30, 9.2},
                                           RqrCase{"RQR8", 100, 3.97, 0.68, 34, 10.1},
                                           RqrCase{"RQR9", 120, 5.00, 0.68, 40, 11.6},
                                           RqrCase{"RQR10", 150, 6.57, 0.72, 45, 13.3}),
                         [](const auto& info) { return std::string(info.param.name); });

// IEC 61267:2005 RQR-M (molybdenum anode, 0.032 mm Mo): the filtration is
// fixed, but the tube window is not; behind 1 mm Be at 20 degrees the first
// HVL comes within 0.02 mm Al of the listed one.
TEST(IecRqrM, FirstHalfValueLayersBehindTheMolybdenumFilter) {
  const struct {
    double kilovolts, hvl;
  } qualities[] = {{25, 0.28}, {28, 0.31}, {30, 0.33}, {35, 0.36}};
  for (const auto& q : qualities) {
    const TubeSetup s = shippedTube(TubeKind::Reflection, "Molybdenum", q.kilovolts, 20.0);
    if (!generated(s)) GTEST_SKIP() << "resources not generated";
    SourceCurve curve = cutTubeSpectrum(s);
    for (std::size_t i = 0; i < curve.energies.size(); ++i) {
      const double kev = std::max(curve.energies[i] / 1000.0, 1.0);
      curve.spectrum[i] *= static_cast<float>(std::exp(-CS_Total(42, kev, nullptr) * 10.22 * 0.0032 -
                                                       CS_Total(4, kev, nullptr) * 1.848 * 0.1));
    }
    const double hvl = KermaCurve(curve).hvl1(0.0);
    EXPECT_TRUE(std::fabs(hvl - q.hvl) < 0.02) << q.kilovolts << " kV: " << hvl << " mm Al";
  }
}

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
