/*
 * Checks the gap choice, the tabulated curve and the monochromatic line against values worked out
 * by hand. Tables are built in memory except in one test, which goes through a resources folder on
 * disk. The line tests cover a broad Gaussian, the one-sample fallback and the refused inputs.
 */
#include "SourceModels.h"

#include "SourceData.h"
#include "SourceTestFiles_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// One table heading, the requested gap and the index expected back.
struct GapCase {
  std::vector<float> gaps;
  double gap;
  std::size_t column;
};

class GapColumn : public ::testing::TestWithParam<GapCase> {};

TEST_P(GapColumn, TakesTheLowerParameterElseTheSmallestAbove) {
  EXPECT_EQ(chooseGapColumn(GetParam().gaps, GetParam().gap), GetParam().column);
}

// In order: an exact match, a gap between two parameters, one below them all and one above them
// all. The last three use unsorted or repeated parameters, where the index must refer to the
// file's order: {15, 10, 12} with gap 11 gives 1, the place of 10.
INSTANTIATE_TEST_SUITE_P(Choices, GapColumn,
                         ::testing::Values(GapCase{{10, 12, 15}, 12, 1}, GapCase{{10, 12, 15}, 11, 0},
                                           GapCase{{10, 12, 15}, 9, 0}, GapCase{{10, 12, 15}, 20, 2},
                                           GapCase{{15, 10, 12}, 11, 1}, GapCase{{12, 10, 12}, 13, 0},
                                           GapCase{{10, 10, 15}, 11, 0}));

TEST(GapColumnErrors, NoColumnOrNotANumberCannotBuildASpectrum) {
  EXPECT_THROW(chooseGapColumn({}, 10.0), std::runtime_error);
  try {
    // NaN compares false with each parameter, so a table that has columns still ends in the same
    // error as an empty one.
    chooseGapColumn({10, 12}, std::numeric_limits<double>::quiet_NaN());
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Source spectrum couldn't be built.");
  }
}

SourceData table() {
  // Values are stored row by row, one row per energy. The energies are deliberately out of order,
  // since the curve must keep the grid as it stands.
  SourceData data;
  data.gaps = {10, 12, 15};
  data.energies = {3000, 1000, 2000};
  data.values = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  return data;
}

TEST(TabulatedSpectrum, ChosenColumnTimesMultiplierOnTheFileGrid) {
  // Gap 13 takes the column of 12, which holds 2, 5 and 8; doubled they are 4, 10 and 16, with sum
  // 30.
  const SourceCurve curve = tabulatedSpectrum(table(), 13.0, 2.0);
  EXPECT_EQ(curve.energies, (std::vector<float>{3000, 1000, 2000}));
  EXPECT_EQ(curve.spectrum, (std::vector<float>{4, 10, 16}));
  EXPECT_EQ(curve.flux, 30.f);
}

TEST(TabulatedSpectrum, FileWithoutDataLinesGivesAnEmptyCurve) {
  SourceData data;
  data.gaps = {1, 2};
  const SourceCurve curve = tabulatedSpectrum(data, 1.0, 5.0);
  EXPECT_TRUE(curve.energies.empty());
  EXPECT_TRUE(curve.spectrum.empty());
  EXPECT_EQ(curve.flux, 0.f);
}

TEST(TabulatedSpectrum, ReadsTheNamedFileOfTheResources) {
  kvr::test::ResourcesDir resources;
  // The heading gives the gaps 1 and 2. Gap 2 picks the second column, so the single row yields 2
  // * 3 = 6.
  const std::string name = resources.spectrum(kvr::test::uniqueSpectrumName("tab"), "energy 1 2\n500 1 2\n");
  const SourceCurve curve = tabulatedSpectrum(name, resources.path(), 2.0, 3.0);
  EXPECT_EQ(curve.spectrum, std::vector<float>{6.f});
  // A name that climbs out of the folder must be refused as an argument error.
  EXPECT_THROW(tabulatedSpectrum("../" + name, resources.path(), 2.0, 3.0), std::invalid_argument);
}

// The 0.0 start value makes the accumulation run in double; an integer or float zero would lose
// precision or truncate.
double sum(const std::vector<float>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

TEST(MonochromaticSpectrum, GaussianLineOnThousandBinCentres) {
  // The bins are (100000 + 10 * 1000) / 1000 = 110 eV wide, so the first centre is 55 and the last
  // 109945.
  const SourceCurve curve = monochromaticSpectrum(100000.0, 1000.0, 10.0, 0.6);
  ASSERT_EQ(curve.energies.size(), 1000u);
  EXPECT_FLOAT_EQ(curve.energies[0], 55.f);
  EXPECT_FLOAT_EQ(curve.energies[999], 110000.f - 55.f);
  EXPECT_FLOAT_EQ(curve.flux, float(10.0 * 1e9 / 0.36));
  EXPECT_TRUE(std::fabs(sum(curve.spectrum) / curve.flux - 1.0) < 1e-5);
  // Bin centres 99935 and 100045 bracket the centre; the nearer one is larger.
  std::vector<float> sorted = curve.spectrum;
  // Reverse iterators sort in descending order. Sample 909 lies 45 eV from the centre and sample
  // 908 lies 65 eV away, so they must come first and second.
  std::sort(sorted.rbegin(), sorted.rend());
  EXPECT_EQ(sorted[0], curve.spectrum[909]);
  EXPECT_EQ(sorted[1], curve.spectrum[908]);
  // Shape: ratio of two samples is the Gaussian ratio of their offsets.
  const double x0 = curve.energies[908] - 1e5, x1 = curve.energies[900] - 1e5;
  // 2e6 is 2 sigma squared for sigma 1000. A ratio of samples is free of the normalisation, so
  // this checks the shape alone.
  const double expected = std::exp(-(x1 * x1 - x0 * x0) / 2e6);
  EXPECT_TRUE(std::fabs(curve.spectrum[900] / curve.spectrum[908] / expected - 1.0) < 1e-4);
}


class MonochromaticNarrow : public ::testing::TestWithParam<double> {};

TEST_P(MonochromaticNarrow, ZeroOrTinyWidthIsOneLineNotNaN) {
  const SourceCurve curve = monochromaticSpectrum(50000.0, GetParam(), 1.0, 1.0);
  const auto peak = std::max_element(curve.spectrum.begin(), curve.spectrum.end());
  EXPECT_EQ(*peak, curve.flux);
  EXPECT_TRUE(std::fabs(sum(curve.spectrum) - curve.flux) <= 0.0);
  // For the tiny width the bins are about 50 eV, and the nearest centre, 49975, is 25 eV off; 26
  // leaves room for rounding.
  EXPECT_TRUE(std::fabs(curve.energies[peak - curve.spectrum.begin()] - 50000.0) <= 26.0);
}

// Zero skips the Gaussian loop altogether, while 1e-3 runs it and has each exponential underflow
// to 0. Both must reach the one-sample branch.
INSTANTIATE_TEST_SUITE_P(Widths, MonochromaticNarrow, ::testing::Values(0.0, 1e-3));

TEST(MonochromaticSpectrum, ZeroWidthLineSitsExactlyOnItsEnergy) {
  const SourceCurve curve = monochromaticSpectrum(17479.0, 0.0, 1.0, 1.0);
  // The width is rounded to float before the centres are computed, hence a small tolerance instead
  // of equality.
  EXPECT_TRUE(std::fabs(curve.energies.back() - 17479.0) < 0.01);
  EXPECT_EQ(curve.spectrum.back(), curve.flux);
}

TEST(MonochromaticSpectrum, MeaninglessLineOrDistanceIsAnError) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_THROW(monochromaticSpectrum(0.0, 10.0, 1.0, 1.0), std::invalid_argument);
  EXPECT_THROW(monochromaticSpectrum(nan, 10.0, 1.0, 1.0), std::invalid_argument);
  EXPECT_THROW(monochromaticSpectrum(1e4, -1.0, 1.0, 1.0), std::invalid_argument);
  EXPECT_THROW(monochromaticSpectrum(1e4, 10.0, 1.0, 0.0), std::invalid_argument);
}

}  // namespace
