// Energy bands of hand-built spectra. Energies double from sample to sample and
// the source halves, so every detected sample (S * E * 0.001 with unit filter,
// absorption and gain) is an exact small number and the band limits are known.

#include "world/elements/ElementConstants.h"
#include "SpectrumFixture_test.h"

#include <cmath>
#include <numeric>
#include <stdexcept>

using spectrum::test::handBuilt;

namespace {

const std::vector<float> kEnergies = {1000, 2000, 4000, 8000, 16000, 32000, 64000, 128000};

// Source whose detected spectrum is `detected` (one value per energy above).
Spectrum withDetected(const std::vector<float>& detected) {
  std::vector<float> source(detected.size());
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = detected[i] * 1000.f / kEnergies[i];
  return handBuilt(kEnergies, source, std::vector<float>(8, 1.f), std::vector<float>(8, 1.f), 1.f);
}

const std::vector<float> kFlat(8, 1.f);
const std::vector<float> kPeaked = {1, 1, 1, 1, 1, 1, 1, 100};

struct BandCase {
  const char* name;
  std::vector<float> detected;
  std::string strategy;
  int components;
  std::vector<std::pair<float, float>> limits;  // start and stop energy of each band
};

class BandLimits : public ::testing::TestWithParam<BandCase> {};

TEST_P(BandLimits, CutsTheDetectedSpectrum) {
  const BandCase& c = GetParam();
  World world;
  world.componentsStrategy = c.strategy;
  world.components = c.components;
  Spectrum s = withDetected(c.detected);
  s.computeComponents(world);
  std::vector<std::pair<float, float>> limits;
  for (const SpectrumComponent& band : s.components) limits.emplace_back(band.startEnergy, band.stopEnergy);
  EXPECT_EQ(limits, c.limits);
}

INSTANTIATE_TEST_SUITE_P(
    HandBuilt, BandLimits,
    ::testing::Values(
        BandCase{"OptimisedFlat", kFlat, "Optimized", 4,
                 {{1000, 2000}, {4000, 8000}, {16000, 32000}, {64000, 128000}}},
        // Regular sampling spreads the samples between the 0.1 % and 99.9 % points evenly.
        BandCase{"LinearFlat", kFlat, "Linear", 4, {{1000, 2000}, {4000, 8000}, {16000, 16000}, {32000, 128000}}},
        // Equal shares of a peaked signal leave the middle bands empty.
        BandCase{"OptimisedPeaked", kPeaked, "Optimized", 4, {{1000, 64000}, {128000, 128000}}},
        BandCase{"LinearPeaked", kPeaked, "Linear", 4, {{1000, 2000}, {4000, 8000}, {16000, 16000}, {32000, 128000}}},
        BandCase{"StrategyIsCaseSensitive", kPeaked, "linear", 4, {{1000, 64000}, {128000, 128000}}},
        BandCase{"TrailingSpaceIsOptimised", kPeaked, "Linear ", 4, {{1000, 64000}, {128000, 128000}}},
        BandCase{"LinearSingleBandHoldsAll", kPeaked, "Linear", 1, {{1000, 128000}}},
        BandCase{"NoBandsAsked", kFlat, "Linear", 0, {}},
        BandCase{"NegativeBands", kFlat, "Optimized", -3, {}},
        // Without detected signal the cumulative curve is NaN: no band, no error.
        BandCase{"NothingDetected", std::vector<float>(8, 0.f), "Optimized", 4, {}},
        BandCase{"NothingDetectedLinear", std::vector<float>(8, 0.f), "Linear", 4, {}}),
    [](const ::testing::TestParamInfo<BandCase>& info) { return std::string(info.param.name); });

// For these band counts (k + 1) * step rounds below 1 for the last band in
// single precision; the samples at the top of the curve must still be counted.
class TopOfCurve : public ::testing::TestWithParam<std::tuple<int, const char*>> {};

TEST_P(TopOfCurve, LastSamplesFallInTheLastBand) {
  World world;
  world.components = std::get<0>(GetParam());
  world.componentsStrategy = std::get<1>(GetParam());
  Spectrum s = withDetected(kFlat);
  s.computeComponents(world);
  ASSERT_FALSE(s.components.empty());
  EXPECT_EQ(s.components.back().stopEnergy, 128000.f);
  double detected = 0.0;
  for (const SpectrumComponent& band : s.components) detected += band.detectedFlux;
  const double source = std::accumulate(s.sourceSpectrum.begin(), s.sourceSpectrum.end(), 0.0);
  const double all = double(Spectrum::getPixelExposureFactor(world)) * source;
  EXPECT_TRUE(std::fabs(detected - all) < 1e-6 * all) << detected << " " << all;
}

INSTANTIATE_TEST_SUITE_P(RoundingCounts, TopOfCurve,
                         ::testing::Combine(::testing::Values(41, 47, 55, 61, 82, 83, 94, 97),
                                            ::testing::Values("Linear", "Optimized")));

TEST(SpectrumComponents, BandValuesFollowTheCameraChain) {
  World world;
  world.components = 1;
  world.exposureTime = 2.0;
  world.accumulation = 3;
  world.detector.screen.countsPerElectron = 0.25;
  const std::vector<float> source = {8, 4, 2, 1};
  const std::vector<float> energies = {10000, 20000, 30000, 40000};
  Spectrum s = handBuilt(energies, source, {0.5f, 0.5f, 0.5f, 0.5f}, {0.25f, 0.5f, 0.5f, 1.f}, 2.f);
  s.computeComponents(world);
  ASSERT_EQ(s.components.size(), 1u);
  const SpectrumComponent& band = s.components[0];

  const double pixel = double(float(1e-4 * 1e-4 * 2.0 * 3));
  double absorbed = 0, absorbedEnergy = 0, optical = 0;
  const double absorption[] = {0.25, 0.5, 0.5, 1.0};
  for (int i = 0; i < 4; ++i) {
    absorbed += source[i] * 0.5 * absorption[i];
    absorbedEnergy += source[i] * 0.5 * absorption[i] * energies[i];
    optical += source[i] * 0.5 * absorption[i] * 2.0 * energies[i] * 0.001;
  }
  const double meanEnergy = absorbedEnergy / absorbed;
  const double electrons = pixel * optical * 0.4 * 0.55;
  const auto near = [](double value, double expected) { return std::fabs(value - expected) < 1e-6 * expected; };
  EXPECT_TRUE(near(band.rawFlux, pixel * 15.0));
  EXPECT_TRUE(near(band.filteredFlux, pixel * 7.5));
  EXPECT_TRUE(near(band.detectedFlux, pixel * absorbed));
  EXPECT_TRUE(near(band.meanEnergy, meanEnergy));
  EXPECT_TRUE(near(band.wavelength, elements::wavelengthFromEV(meanEnergy)));
  EXPECT_TRUE(near(band.electronFlux, electrons));
  EXPECT_TRUE(near(band.counts, electrons * 0.25));
  EXPECT_TRUE(near(band.efficiency, electrons / (pixel * absorbed)));
  EXPECT_EQ(band.startEnergy, 10000.f);
  EXPECT_EQ(band.stopEnergy, 40000.f);
}

TEST(SpectrumComponents, TooFewSamplesOrNoGrid) {
  World world;
  Spectrum single = handBuilt({1000}, {1}, {1}, {1}, 1.f);
  single.computeComponents(world);
  EXPECT_TRUE(single.components.empty());

  Spectrum noGrid;
  noGrid.sourceSpectrum = {1, 2};
  EXPECT_THROW(noGrid.computeComponents(world), std::runtime_error);
  EXPECT_TRUE(noGrid.components.empty());
}

TEST(SpectrumComponents, SumOfCounts) {
  EXPECT_EQ(sumComponentCounts({}), 0.f);
  SpectrumComponent a, b;
  a.counts = 1.5f;
  b.counts = 2.25f;
  EXPECT_EQ(sumComponentCounts({a, b}), 3.75f);
}

}  // namespace
