// The element-file reader on small folders written by the tests.

#include "ElementConstants.h"
#include "ElementFixture_test.h"
#include "common/core/Log.h"
#include "PeriodicTable.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using elements::test::ElementFiles;
using elements::test::ElementFolder;
using elements::test::XcomRecord;

// Registered first in this program, so it runs before any test loads the table.
TEST(PeriodicTableInstance, GetInstanceRequiresALoad) {
  if (PeriodicTable::getInstance(false).isLoaded()) GTEST_SKIP() << "an earlier test of this process loaded it";
  const kvr::log::ScopedLevel debug(kvr::log::Severity::debug);  // where the stacks go
  kvr::log::CaptureSink capture;
  EXPECT_THROW(PeriodicTable::getInstance(true), std::runtime_error);
  EXPECT_TRUE(capture.contains("PeriodicTable::getInstance: the element tables are used before they are loaded"));
  EXPECT_TRUE(capture.contains("Associated stack : "));
}

double lambda(double keV) { return elements::wavelengthFromKeV(keV); }

// δ/ρ or β/ρ (m3/kg) of a form factor f for atomic weight A (kg/mol), from the
// definition δ = r_e λ² n_e / 2π with n_e = ρ N_A f / A.
double overDensity(double f, double keV, double A) {
  const double l = lambda(keV);
  return elements::kClassicalElectronRadius * l * l * elements::kAvogadro * f / (A * 2.0 * M_PI);
}

bool near(double a, double b, double rel = 1e-12) { return std::abs(a - b) <= rel * std::abs(b); }

// Two elements; element 1 has FFAST rows at 10, 20 and 40 keV and XCOM records
// below, at and above the FFAST range, one beyond 10 MeV and one after that.
class TwoElementTable : public ::testing::Test {
protected:
  void SetUp() override {
    folder.writeAbbr("H Hydrogen\nO\nOxygen\n");
    folder.writeWeights("1.008 15.999\n");
    folder.writeDensities("0.00009 0.0014");
    ElementFiles h;
    h.ffast = {{10, 1.1, 0.01, 4.0, 0.4, 4.4}, {20, 1.05, 0.002, 0.5, 0.35, 0.85}, {40, 1.01, 0.0005, 0.05, 0.3, 0.35}};
    h.xcom = {rec(0.03f, 9, 99), rec(0.04f, 0.01f, 0.31f), rec(5.0f, 1e-6f, 0.03f), rec(12.0f, 1e-7f, 0.02f),
              rec(8.0f, 7, 77)};
    folder.writeElement(1, h);
    ElementFiles o;
    o.ffast = {{10, 8.2, 0.3, 5.0, 0.5, 5.5}};
    folder.writeElement(2, o);
    PeriodicTable::getInstance(false).load(folder.dir());
  }
  static XcomRecord rec(float mev, float photo, float total) { return {mev, 0, 0, photo, 0, 0, total, total}; }

  ElementFolder folder;
  const PeriodicTable& table = PeriodicTable::getInstance(false);
};

TEST_F(TwoElementTable, NamesSymbolsWeightsAndDensities) {
  EXPECT_EQ(table.getElementNames(), (std::vector<std::string>{"empty", "Hydrogen", "Oxygen"}));
  EXPECT_EQ(table.getAtomicNumber("H"), 1);
  EXPECT_EQ(table.getAtomicNumber("Oxygen"), 2);
  EXPECT_EQ(table.getAtomicNumber("oxygen"), -1);
  EXPECT_EQ(table.getAtomicNumber("empty"), -1);
  EXPECT_FALSE(table.isElement("empty"));
  EXPECT_TRUE(table.isElement("Hydrogen"));
  EXPECT_EQ(table.weight(0), 0.0);
  EXPECT_TRUE(near(table.weight(2), 0.015999));
  EXPECT_TRUE(near(table.density(1), 0.09));
  EXPECT_EQ(table.name(2), "Oxygen");
  EXPECT_EQ(table.symbol(2), "O");
  EXPECT_TRUE(PeriodicTable::getInstance(true).isLoaded());
}

TEST_F(TwoElementTable, OutOfRangeLookupsFailWithTheirMessages) {
  kvr::log::CaptureSink capture;
  EXPECT_THROW(table.weight(3), std::out_of_range);
  EXPECT_THROW(table.density(-1), std::out_of_range);
  EXPECT_TRUE(capture.contains("wrong atomicNumber"));
  EXPECT_THROW(table.name(0), std::invalid_argument);
  EXPECT_THROW(table.spectrum(0, lambda(10)), std::invalid_argument);
  EXPECT_THROW(table.spectrum(3, lambda(10)), std::invalid_argument);
  try {
    table.spectrum("Xx", lambda(10));
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Invalid atomic number");
  }
}

TEST_F(TwoElementTable, FormFactorRowsComeBackExactlyWithTheirOpticalConstants) {
  const auto d = table.spectrum("H", lambda(10));
  EXPECT_EQ(d.f1, 1.1);
  EXPECT_EQ(d.f2, 0.01);
  EXPECT_TRUE(near(d.photoelectric, 0.4));
  EXPECT_TRUE(near(d.scattering, 0.04));
  EXPECT_TRUE(near(d.total, 0.44));
  EXPECT_TRUE(near(d.deltaOverDensity, overDensity(1.1, 10, 0.001008), 1e-9));
  EXPECT_TRUE(near(d.betaOverDensity, overDensity(0.01, 10, 0.001008), 1e-9));
}

TEST_F(TwoElementTable, InterpolatesLinearlyInWavelengthAndExtrapolatesAtLongWavelengths) {
  const auto mid = table.spectrum(1, 0.5 * (lambda(10) + lambda(20)));
  EXPECT_TRUE(near(mid.total, 0.5 * (0.44 + 0.085)));
  EXPECT_TRUE(near(mid.f1, 1.075));
  // 5 keV lies beyond the longest wavelength: t = (1/5 - 1/20) / (1/10 - 1/20) = 3.
  const auto beyond = table.spectrum(1, lambda(5));
  EXPECT_TRUE(near(beyond.total, 0.085 + 3 * (0.44 - 0.085), 1e-9));
}

TEST_F(TwoElementTable, HighEnergyRecordsSpliceAtTheFormFactorRange) {
  // The 30 keV record lies inside the form-factor range and is skipped.
  const auto at30 = table.spectrum(1, lambda(30));
  EXPECT_LT(at30.total, 0.1);
  // The 40 keV record replaces the row of equal energy; f1, f2 carry on from the last row.
  const auto at40 = table.spectrum(1, lambda(40));
  EXPECT_TRUE(near(at40.total, 0.031, 1e-6));
  EXPECT_TRUE(near(at40.photoelectric, 0.001, 1e-6));
  EXPECT_TRUE(near(at40.scattering, 0.030, 1e-6));
  EXPECT_EQ(at40.f1, 1.01);
  EXPECT_EQ(at40.f2, 0.0005);
  // δ from the high-energy f1, β from μ: β = μ λ / 4π.
  EXPECT_TRUE(near(at40.deltaOverDensity, overDensity(1.01, 40, 0.001008), 1e-6));
  EXPECT_TRUE(near(at40.betaOverDensity, at40.total * lambda(40) / (4 * M_PI), 1e-6));
  // Reading stops at the first record above 10 MeV: the 8 MeV record after it is not read,
  // so at 8 MeV the 5 MeV record (the shortest wavelength) comes back unchanged.
  const auto at8MeV = table.spectrum(1, lambda(8000));
  EXPECT_TRUE(near(at8MeV.total, 0.003, 1e-6));
  EXPECT_TRUE(near(at8MeV.deltaOverDensity, overDensity(1.01, 5000, 0.001008), 1e-6));
}

// Writes `pairs` symbol/name pairs and files for the first min(pairs, 92) elements.
void writeManyElements(const ElementFolder& folder, int pairs, const std::string& tail = "") {
  std::string abbr, weights;
  for (int z = 1; z <= pairs; ++z) {
    abbr += "S" + std::to_string(z) + " Name" + std::to_string(z) + (z % 3 ? " " : "\n");
    weights += std::to_string(z) + " ";
    if (z <= 92) folder.writeElement(z, {{{10, double(z), 0.1, 1, 1, 2}}, {}});
  }
  folder.writeAbbr(abbr + tail);
  folder.writeWeights(weights);
  folder.writeDensities(weights);
}

TEST(PeriodicTableLoad, ReadsAtMost92ElementsAndReportsProgressBeforeEach) {
  ElementFolder folder;
  writeManyElements(folder, 95);
  std::vector<std::pair<double, std::string>> calls;
  auto& table = PeriodicTable::getInstance(false);
  table.setProgressCallback([&calls](double percent, std::string symbol) { calls.emplace_back(percent, symbol); });
  table.load(folder.dir());
  table.setProgressCallback(nullptr);
  EXPECT_EQ(table.getElementNames().size(), 93u);
  EXPECT_EQ(table.getAtomicNumber("S93"), -1);
  ASSERT_EQ(calls.size(), 92u);
  EXPECT_EQ(calls.front().first, 100.0 / 93.0);
  EXPECT_EQ(calls.back().first, 92.0 * 100.0 / 93.0);
  EXPECT_EQ(calls.back().second, "S92");
}

TEST(PeriodicTableLoad, DropsALoneSymbolAtTheEnd) {
  ElementFolder folder;
  writeManyElements(folder, 2, "S3");
  auto& table = PeriodicTable::getInstance(false);
  table.load(folder.dir());
  EXPECT_EQ(table.getElementNames().size(), 3u);
  EXPECT_EQ(table.getAtomicNumber("S3"), -1);
}

enum class Missing { abbr, weight, density, ffast, xcom };

class MissingFile : public ::testing::TestWithParam<Missing> {};

TEST_P(MissingFile, FailsWithCantFindAndThePath) {
  ElementFolder folder;
  writeManyElements(folder, 2);
  const std::string dir = folder.dir();
  const std::map<Missing, std::string> paths = {{Missing::abbr, dir + "/elements/abbr"},
                                                {Missing::weight, dir + "/elements/weight"},
                                                {Missing::density, dir + "/elements/density"},
                                                {Missing::ffast, folder.ffastPath(2)},
                                                {Missing::xcom, folder.xcomPath(2)}};
  const std::string path = paths.at(GetParam());
  boost::filesystem::remove(path);
  kvr::log::CaptureSink capture;
  try {
    PeriodicTable::getInstance(false).load(dir);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Can't find " + path);
  }
  EXPECT_TRUE(capture.contains("Can't find " + path));
}

INSTANTIATE_TEST_SUITE_P(EachFileKind, MissingFile,
                         ::testing::Values(Missing::abbr, Missing::weight, Missing::density, Missing::ffast,
                                           Missing::xcom));

// The elements' files are read on several threads at once; the failure
// reported is still that of the first element in order, as a reading one
// element after another would meet it, and the elements before it are kept.
TEST(PeriodicTableLoad, FirstFailingElementInOrderIsReported) {
  ElementFolder folder;
  writeManyElements(folder, 40);
  boost::filesystem::remove(folder.ffastPath(37));
  boost::filesystem::remove(folder.xcomPath(12));
  kvr::test::writeFile(folder.ffastPath(25), "header\n10 1 1\n");
  std::vector<std::string> reported;
  auto& table = PeriodicTable::getInstance(false);
  table.setProgressCallback([&reported](double, std::string symbol) { reported.push_back(symbol); });
  try {
    table.load(folder.dir());
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Can't find " + folder.xcomPath(12));
  }
  table.setProgressCallback(nullptr);
  ASSERT_EQ(reported.size(), 12u);
  EXPECT_EQ(reported.back(), "S12");
  EXPECT_NO_THROW(table.spectrum(11, 1e-10));
}

// Numbers as a C++ stream reads them: signs, exponents, CRLF line ends, extra columns.
TEST(PeriodicTableLoad, FfastNumbersInAnyWrittenForm) {
  ElementFolder folder;
  writeManyElements(folder, 2);
  kvr::test::writeFile(folder.ffastPath(2), "E f1 f2 photo coh total\r\n+1.0e1 2 0.5 10 1 11 99\r\n\t \r\n20.0 3.0 1 5E0 1 6\r\n");
  auto& table = PeriodicTable::getInstance(false);
  table.load(folder.dir());
  const auto at10 = table.spectrum(2, elements::wavelengthFromKeV(10.0));
  EXPECT_EQ(at10.f1, 2.0);
  EXPECT_EQ(at10.total, 0.1 * 11);
  const auto at20 = table.spectrum(2, elements::wavelengthFromKeV(20.0));
  EXPECT_EQ(at20.f1, 3.0);
  EXPECT_EQ(at20.photoelectric, 0.1 * 5);
}

TEST(PeriodicTableLoad, ShortInputIsReportedNotReadPastItsEnd) {
  auto& table = PeriodicTable::getInstance(false);
  {
    ElementFolder folder;
    writeManyElements(folder, 2);
    folder.writeWeights("1.0\n");
    EXPECT_THROW(table.load(folder.dir()), std::invalid_argument);
  }
  {
    ElementFolder folder;
    writeManyElements(folder, 2);
    kvr::test::writeFile(folder.ffastPath(2), "header\n10 1 1 1 1 1\n\n20 1 1 1\n");
    try {
      table.load(folder.dir());
      FAIL();
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("line 4"), std::string::npos) << e.what();
    }
  }
  {
    ElementFolder folder;
    writeManyElements(folder, 2);
    folder.writeTruncatedXcom(1, 3);
    EXPECT_THROW(table.load(folder.dir()), std::invalid_argument);
  }
}

}  // namespace
