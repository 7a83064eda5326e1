// Spectrum files compared byte for byte with texts worked out by hand, and the
// plot curves.

#include "world/elements/ElementConstants.h"
#include "SpectrumFixture_test.h"
#include "common/testsupport/TempDir.h"
#include "common/testsupport/FileSizeLimit.h"

#include <boost/filesystem/operations.hpp>

#include <cmath>
#include <iterator>
#include <locale>
#include <stdexcept>

using spectrum::test::handBuilt;

namespace {

// Decimal comma and grouped thousands, as a user locale may set globally.
struct GroupingPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The string holds group sizes as character values, so "\3" means groups of three digits, not
  // the digit '3'.
  std::string do_grouping() const override { return "\3"; }
};

// Sample 0 sits at zero energy; 1e-5f * 0.25f = 2.4999999e-06 and the detected
// 7.4999998e-03 show how six significant digits round.
Spectrum fileSpectrum() {
  // With gain 2 the detected samples are 4 * 0.5 * 0.5 * 2 * 0.5 keV = 1 and 1e-5 * 0.25 * 1 * 2 *
  // 1500 keV = 0.0075.
  return handBuilt({0, 500, 1500000}, {2, 4, 1e-5f}, {1, 0.5f, 0.25f}, {1, 0.5f, 1}, 2.f);
}

// The fluxes must hold five values, in the order raw, filtered, detected, electrons, counts; they
// are read without a size check. The wavelength is derived from the mean energy because
// computePlotCurves places a band's spike by its wavelength, not by meanEnergy.
SpectrumComponent band(float start, float stop, float mean, std::vector<float> fluxes) {
  SpectrumComponent b;
  b.startEnergy = start;
  b.stopEnergy = stop;
  b.meanEnergy = mean;
  b.rawFlux = fluxes[0];
  b.filteredFlux = fluxes[1];
  b.detectedFlux = fluxes[2];
  b.electronFlux = fluxes[3];
  b.counts = fluxes[4];
  b.wavelength = float(elements::wavelengthFromEV(double(mean)));
  return b;
}

const char* kSpectrumHeader =
    "#Energy(eV)\tSource(Xphotons.m-2.s-1)\tSource filtered(Xphotons.m-2.s-1)\tDetected(optical photons.m-2.s-1)\n";
const char* kComponentsHeader =
    "#Start energy(keV)\tStop energy(keV)\tAvg detected energy(keV)\tRaw flux\tFiltered flux\tDetected flux\t"
    "Detected optical flux\tCounts\n";

TEST(SpectrumFiles, FullSpectrumFileByteForByte) {
  kvr::test::TempDir dir;
  fileSpectrum().saveSpectrums(dir.file("s_full.dat"));
  // The zero-energy sample keeps its source value of 2 but has nothing filtered or detected,
  // although its transmission is 1. Each row ends with a tab before the newline, which the header
  // does not. At six significant digits 1500000 switches to exponent form.
  const std::string rows =
      "0\t2\t0\t0\t\n"
      "500\t4\t2\t1\t\n"
      "1.5e+06\t1e-05\t2.5e-06\t0.0075\t\n";
  EXPECT_EQ(kvr::test::readFile(dir.file("s_full.dat")), kSpectrumHeader + rows);
}

TEST(SpectrumFiles, ComponentsFileByteForByte) {
  kvr::test::TempDir dir;
  Spectrum s;
  s.components = {band(500, 1500000, 12345.6f, {1.5e6f, 0.01234567f, 100, 1e-7f, 0}),
                  band(1500500, 2000000, 1750000, {2, 1, 0.5f, 1234567, 0.125f})};
  // The keV values above 1000 would show the user's grouping if it reached the file.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new GroupingPunct));
  // The grouping locale has to be global before this call, since a stream takes the global locale
  // when it is constructed. If it reached the numbers, 1500.5 would be written as 1.500,5.
  s.saveComponents(dir.file("s_components.dat"));
  // Restored before the file is read back, so the comparison and later tests run under the former
  // locale. The replaced locale owns its facet and deletes it, so no delete is needed here.
  std::locale::global(previous);
  const std::string rows =
      "0.5\t1500\t12.3456\t1.5e+06\t0.0123457\t100\t1e-07\t0\n"
      "1500.5\t2000\t1750\t2\t1\t0.5\t1.23457e+06\t0.125\n";
  EXPECT_EQ(kvr::test::readFile(dir.file("s_components.dat")), kComponentsHeader + rows);
}

TEST(SpectrumFiles, WithoutBandsTheComponentsFileIsItsHeader) {
  kvr::test::TempDir dir;
  // An empty band list is valid here and the row loop simply does not run, whereas saveSpectrums
  // throws on an empty spectrum.
  Spectrum().saveComponents(dir.file("none.dat"));
  EXPECT_EQ(kvr::test::readFile(dir.file("none.dat")), kComponentsHeader);
}

TEST(SpectrumFiles, EmptySpectrumFailsBeforeTouchingTheFile) {
  kvr::test::TempDir dir;
  try {
    // saveSpectrums computes the filtered and detected curves before it opens its output, so the
    // exception leaves no file behind.
    Spectrum().saveSpectrums(dir.file("empty.dat"));
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Spectrum::getFilteredSourceSpectrum. No spectrum set.");
  }
  EXPECT_FALSE(boost::filesystem::exists(dir.file("empty.dat")));
}

TEST(SpectrumFiles, UnwritableFilesAreReported) {
  kvr::test::TempDir dir;
  const std::string nowhere = dir.file("missing-folder/s.dat");
  EXPECT_THROW(fileSpectrum().saveSpectrums(nowhere), std::runtime_error);
  try {
    // No bands are needed to provoke the failure, as the header alone already requires the file.
    // The message has to name the path.
    Spectrum().saveComponents(nowhere);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("cannot write " + nowhere), std::string::npos);
  }
}

TEST(SpectrumFiles, AFullDiskKeepsThePreviousFilesAndLeavesNoOther) {
  kvr::test::TempDir dir;
  const Spectrum s = fileSpectrum();
  s.saveSpectrums(dir.file("s_full.dat"));
  s.saveComponents(dir.file("s_components.dat"));
  const std::string full = kvr::test::readFile(dir.file("s_full.dat"));
  const std::string components = kvr::test::readFile(dir.file("s_components.dat"));
  {
    // The limit lives only as long as this block, and both tables already exist, so each failing
    // save would have had something to overwrite.
    kvr::test::FileSizeLimit disk(16);  // less than either header
    EXPECT_THROW(s.saveSpectrums(dir.file("s_full.dat")), std::runtime_error);
    EXPECT_THROW(s.saveComponents(dir.file("s_components.dat")), std::runtime_error);
  }
  EXPECT_EQ(kvr::test::readFile(dir.file("s_full.dat")), full);
  EXPECT_EQ(kvr::test::readFile(dir.file("s_components.dat")), components);
  using boost::filesystem::directory_iterator;
  // Exactly the two tables remain: a temporary file left by a failed save would raise the count.
  EXPECT_EQ(std::distance(directory_iterator(dir.path()), directory_iterator()), 2);
}

TEST(SpectrumCurves, FiveNormalisedCurves) {
  World world;
  // The sensitivity curve takes its gain from the world, the detected curve from the spectrum
  // itself, so both are set to 2.
  world.detector.scintillator.gain = 2.0;
  Spectrum s = fileSpectrum();
  // Only the electron flux sets a spike's height: 3 and 6 are divided by the larger, giving 0.5
  // and 1.
  s.components = {band(500, 500, 40000, {0, 0, 0, 3, 0}), band(1500000, 1500000, 60000, {0, 0, 0, 6, 0})};
  s.computePlotCurves(world);

  ASSERT_EQ(s.curves.size(), 5u);
  const auto ys = [&](const std::string& name) {
    std::vector<float> values;
    for (const CurvePoint& p : s.curves.at(name)) values.push_back(p.y);
    return values;
  };
  EXPECT_EQ(ys("Source\nspectrum"), (std::vector<float>{0.5f, 1.f, 1e-5f / 4}));
  // No filter: the whole beam passes, at every energy.
  EXPECT_EQ(ys("Filter"), (std::vector<float>{1.f, 1.f, 1.f}));
  // Absorbed fraction x gain x keV: 0, 0.5, 3000.
  EXPECT_EQ(ys("Scintillator\nsensitivity"), (std::vector<float>{0.f, 0.5f / 3000.f, 1.f}));
  // The largest detected value is already 1, so normalising leaves the third sample unchanged.
  EXPECT_EQ(ys("Total"), (std::vector<float>{0.f, 1.f, s.getDetectedSpectrum()[2]}));
  EXPECT_FLOAT_EQ(s.curves.at("Total")[2].x, 1500.f);

  const std::vector<CurvePoint>& spikes = s.curves.at("Discretized total");
  // Each band adds three points, foot, tip and foot, so the tips are at indices 1 and 4.
  ASSERT_EQ(spikes.size(), 6u);
  // The 40 keV comes back from the band's wavelength through two float roundings, hence the
  // tolerant comparison.
  EXPECT_FLOAT_EQ(spikes[1].x, 40.f);
  EXPECT_EQ(spikes[1].y, 0.5f);
  EXPECT_EQ(spikes[4].y, 1.f);
  EXPECT_EQ(spikes[3].y, 0.f);
  EXPECT_EQ(spikes[3].x, spikes[4].x);
}

TEST(SpectrumCurves, FilterCurveWithFiltersAndEmptyBands) {
  World world;
  // The default filter only makes the list non-empty, which selects the stored transmission
  // instead of a flat 1; computePlotCurves does not apply the filters itself.
  world.filters = {Filter()};
  Spectrum s = fileSpectrum();
  s.computePlotCurves(world);
  EXPECT_EQ(s.curves.at("Filter")[1].y, 0.5f);
  // The curve is created even without bands, so at() finds it empty rather than throwing.
  EXPECT_TRUE(s.curves.at("Discretized total").empty());
}

// A curve with nothing in it (a filter that stops every photon, a
// scintillator of no gain, bands that detect nothing) lies at zero: a curve
// divided by a largest value of zero would be NaN, drawn nowhere.
TEST(SpectrumCurves, ACurveOfZerosLiesAtZero) {
  const struct {
    const char* name;
    std::vector<float> transmission;
    float gain;
    const char* zeroCurve;
  } cases[] = {
      {"filter stops everything", {0.f, 0.f, 0.f}, 2.f, "Filter"},
      {"scintillator of no gain", {1.f, 0.5f, 0.25f}, 0.f, "Scintillator\nsensitivity"},
      {"nothing detected", {0.f, 0.f, 0.f}, 2.f, "Total"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    world.filters = {Filter()};
    // The gain is set both here and in the spectrum below, because the sensitivity and total
    // curves read different copies.
    world.detector.scintillator.gain = c.gain;
    Spectrum s = handBuilt({0, 500, 1500000}, {2, 4, 1e-5f}, c.transmission, {1, 0.5f, 1}, c.gain);
    // A band with no electrons makes the largest flux 0, the case in which the spike height is set
    // to 0 instead of being divided.
    s.components = {band(500, 500, 40000, {0, 0, 0, 0, 0})};
    s.computePlotCurves(world);
    for (const auto& [name, curve] : s.curves)
      for (const CurvePoint& p : curve) EXPECT_TRUE(std::isfinite(p.y)) << name;
    for (const CurvePoint& p : s.curves.at(c.zeroCurve)) EXPECT_EQ(p.y, 0.f);
    for (const CurvePoint& p : s.curves.at("Discretized total")) EXPECT_EQ(p.y, 0.f);
  }
}

}  // namespace
