/*
 * Tests the tube model on synthetic tables written to a temporary resources folder. The continuum
 * table allows a comparison with a closed formula, while the indexed tables serve the tests on
 * grid length, truncation and errors. The remaining tests cover each refused input, a table
 * without emission and the length rule of the cut on its own.
 */
#include "TubeSpectrum.h"

#include "SourceTestFiles_test.h"
#include "TubeTestTables_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

namespace {

using kvr::test::continuumTubeTable;
using kvr::test::indexedTubeTable;

class TubeModel : public ::testing::Test {
protected:
  kvr::test::ResourcesDir resources;

  void SetUp() override {
    resources.tube("reflexionTube", "Indexed", indexedTubeTable(TubeKind::Reflection));
    resources.tube("reflexionTube", "Continuum", continuumTubeTable(TubeKind::Reflection));
    resources.tube("transmissionTube", "Indexed", indexedTubeTable(TubeKind::Transmission));
  }

  // Defaults to 10 microamperes at 1 m, so the inverse square factor is 1 unless a test changes
  // the distance.
  TubeSetup reflection(double voltage, double angle, const std::string& anode = "Indexed") const {
    TubeSetup s;
    s.kind = TubeKind::Reflection;
    s.voltage = voltage;
    s.anodeAngle = angle;
    s.anode = anode;
    s.current = 10.0;
    s.distance = 1.0;
    s.resourcesDir = resources.path();
    return s;
  }

  TubeSetup transmission(double voltage, double thickness) const {
    // The angle of 0 is outside the reflection range but is not read for a transmission tube.
    TubeSetup s = reflection(voltage, 0.0);
    s.kind = TubeKind::Transmission;
    s.anodeThickness = thickness;
    return s;
  }
};

TEST_F(TubeModel, HundredKilovoltsAtTwelveDegreesIsCutAfterTheVoltage) {
  // 12 degrees lies between the grid angles 10 and 15, and 100 kV between 98 and 106, so both
  // parameters are interpolated.
  const SourceCurve curve = cutTubeSpectrum(reflection(100000.0, 12.0));
  ASSERT_EQ(curve.energies.size(), 201u);
  ASSERT_EQ(curve.spectrum.size(), 201u);
  EXPECT_EQ(curve.energies.front(), 500.f);
  EXPECT_EQ(curve.energies.back(), 100500.f);
  // The one sample kept above the voltage carries no emission; it only closes the curve at zero.
  EXPECT_EQ(curve.spectrum.back(), 0.f);
  EXPECT_TRUE(curve.flux > 0.f);
}

TEST_F(TubeModel, TopVoltageKeepsTheWholeGrid) {
  // No energy exceeds 1000000 V, so the cut finds nothing to remove. Both parameters are the last
  // values of their grids, where no upper neighbour exists.
  const SourceCurve curve = cutTubeSpectrum(reflection(1000000.0, 30.0));
  ASSERT_EQ(curve.energies.size(), 2000u);
  EXPECT_EQ(curve.energies.back(), 1000000.f);
}

// Bare continuum: each 500 eV sample is (E0 - E) / E electrons' worth of the
// table unit (1e7 photons per keV per sr per electron), scaled by the current
// and the inverse square distance. The exact voltage enters the continuum even
// though the records are interpolated at whole kilovolts.
TEST_F(TubeModel, ContinuumTermAndAbsoluteScaleFollowTheClosedForm) {
  TubeSetup setup = reflection(50500.0, 5.0, "Continuum");
  setup.current = 250.0;
  setup.distance = 0.8;
  const SourceCurve curve = tubeSpectrum(setup);
  // Electrons per second at 250 microamperes: current over charge, about 1.56e15.
  const double electronsPerSecond = 250e-6 / 1.602e-19;
  double flux = 0.0;
  // Bins run to 50 keV, the last one below 50.5 kV. Sample k - 1 belongs to bin k because the
  // zero-energy bin has been removed.
  for (int k = 1; k <= 100; ++k) {
    const double e = 0.5 * k;
    const double expected = (50.5 - e) / e * 1e-7 * 0.5 * electronsPerSecond / (0.8 * 0.8);
    flux += expected;
    EXPECT_TRUE(std::fabs(curve.spectrum[k - 1] / expected - 1.0) < 1e-5) << k;
  }
  // Index 100 is 50.5 keV, where E0 - E is zero.
  EXPECT_EQ(curve.spectrum[100], 0.f);  // E = E0
  EXPECT_TRUE(std::fabs(curve.flux / flux - 1.0) < 1e-5);
}

TEST_F(TubeModel, CurrentScalesAndDistanceFallsOffAsInverseSquare) {
  TubeSetup setup = reflection(70000.0, 10.0, "Continuum");
  const SourceCurve base = tubeSpectrum(setup);
  setup.current *= 2.0;
  setup.distance *= 2.0;
  const SourceCurve changed = tubeSpectrum(setup);
  // Twice the current over four times the squared distance gives 2 / 4 = 0.5.
  EXPECT_TRUE(std::fabs(changed.flux / base.flux - 0.5) < 1e-6);
  // Indices 0, 50 and 138 are 500, 25500 and 69500 eV. Index 139 would be 70 keV, the tube voltage
  // itself, where both samples are 0 and the ratio is undefined.
  for (std::size_t k : {0u, 50u, 138u})
    EXPECT_TRUE(std::fabs(changed.spectrum[k] / base.spectrum[k] - 0.5) < 1e-6) << k;
}

TEST_F(TubeModel, SecondParameterIsTruncatedToWholeUnits) {
  EXPECT_EQ(tubeSpectrum(reflection(80000.0, 12.9)).spectrum, tubeSpectrum(reflection(80000.0, 12.0)).spectrum);
  // 30.5 exceeds the last grid angle, yet is accepted because truncation comes before the range
  // check.
  EXPECT_EQ(tubeSpectrum(reflection(80000.0, 30.5)).spectrum, tubeSpectrum(reflection(80000.0, 30.0)).spectrum);
  // secondParameter passes 2.5 on as it is, so here the equality depends on how
  // interpolatedTubeRecord treats a thickness between the grid values 2 and 3.
  EXPECT_EQ(tubeSpectrum(transmission(150000.0, 2.5)).spectrum,
            tubeSpectrum(transmission(150000.0, 2.0)).spectrum);
}

// `second` is the angle or the thickness, depending on the kind; `message` need only be a part of
// the error text.
struct OutOfRangeCase {
  const char* label;
  TubeKind kind;
  double voltage;
  double second;
  const char* message;
};

// Combines the table fixture with parameters, so the setup helpers can be used for each case.
class TubeOutOfRange : public TubeModel, public ::testing::WithParamInterface<OutOfRangeCase> {};

TEST_P(TubeOutOfRange, IsAnErrorThatNamesTheParameter) {
  const OutOfRangeCase& p = GetParam();
  // The table does not exist: the range is checked before any file is opened.
  TubeSetup setup = p.kind == TubeKind::Reflection ? reflection(p.voltage, p.second, "Missing")
                                                   : transmission(p.voltage, p.second);
  // transmission() takes no anode name, so the missing table is set here for both kinds.
  setup.anode = "Missing";
  try {
    tubeSpectrum(setup);
    // Reached only if nothing was thrown; without it a silent success would pass.
    FAIL() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find(p.message), std::string::npos) << e.what();
  }
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Values sit just outside the grid ends: 19999 and 1000001 V for reflection, 1999 and 278001 V for
// transmission. The angle 31 is the first whole degree refused, as 30.5 would be truncated to 30.
// The huge and NaN angles must be stopped before the conversion to int, whose result would be
// undefined.
INSTANTIATE_TEST_SUITE_P(
    Cases, TubeOutOfRange,
    ::testing::Values(
        OutOfRangeCase{"belowVoltage", TubeKind::Reflection, 19999.0, 10.0,
                       "tube voltage 19999 V is outside the tube table range 20000 to 1000000 V"},
        OutOfRangeCase{"aboveVoltage", TubeKind::Reflection, 1000001.0, 10.0, "tube voltage"},
        OutOfRangeCase{"nanVoltage", TubeKind::Reflection, kNaN, 10.0, "tube voltage"},
        OutOfRangeCase{"smallAngle", TubeKind::Reflection, 50000.0, 4.9,
                       "anode angle 4.9 degrees is outside the tube table range 5 to 30 degrees"},
        OutOfRangeCase{"largeAngle", TubeKind::Reflection, 50000.0, 31.0, "anode angle"},
        OutOfRangeCase{"hugeAngle", TubeKind::Reflection, 50000.0, 1e300, "anode angle"},
        OutOfRangeCase{"nanAngle", TubeKind::Reflection, 50000.0, kNaN, "anode angle"},
        OutOfRangeCase{"thinTarget", TubeKind::Transmission, 50000.0, 0.5, "anode thickness 0.5 micrometres"},
        OutOfRangeCase{"thickTarget", TubeKind::Transmission, 50000.0, 100.5, "anode thickness"},
        OutOfRangeCase{"transmissionVoltage", TubeKind::Transmission, 278001.0, 10.0, "tube voltage"},
        OutOfRangeCase{"lowTransmissionVoltage", TubeKind::Transmission, 1999.0, 10.0, "tube voltage"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(TubeModel, MissingTableInRangeNamesTheFullPath) {
  try {
    // Voltage and angle are valid, so the failure can only come from the file. The whole message
    // is compared, which also shows that a missing file gets no added reason.
    tubeSpectrum(reflection(60000.0, 10.0, "Osmium"));
    FAIL() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()), "Can't open: " + resources.path() + "/reflexionTube/Osmium");
  }
}

TEST_F(TubeModel, AnodeNamesThatLeaveTheFolderAreRejected) {
  // "../reflexionTube/Indexed" leads back to a table that exists, so its refusal must come from
  // the name check and not from a failed open.
  for (const char* name : {"", ".", "..", "../reflexionTube/Indexed", "a/b", "a\\b"})
    EXPECT_THROW(tubeSpectrum(reflection(60000.0, 10.0, name)), std::invalid_argument) << name;
}

TEST_F(TubeModel, NonPositiveDistanceIsAnError) {
  TubeSetup setup = reflection(60000.0, 10.0);
  setup.distance = 0.0;
  EXPECT_THROW(tubeSpectrum(setup), std::invalid_argument);
}

TEST_F(TubeModel, TableWithoutEmissionGivesAZeroCurveNotNaN) {
  // Keeps only the first kTubeRecordBytes bytes of the table. With a total of 0, scale must take
  // its zero branch; dividing would fill the curve with NaN.
  resources.tube("reflexionTube", "Short", indexedTubeTable(TubeKind::Reflection).substr(0, kTubeRecordBytes));
  const SourceCurve curve = tubeSpectrum(reflection(100000.0, 12.0, "Short"));
  EXPECT_EQ(curve.flux, 0.f);
  for (float s : curve.spectrum) ASSERT_EQ(s, 0.f);
}

TEST(VoltageCut, KeepsTheFirstSampleAboveTheVoltage) {
  const std::vector<float> energies = {500.f, 1000.f, 1500.f};
  // 1000 is not above 1000, so 1500 is the sample that closes the curve. At 999 the closing sample
  // is 1000, at 1500 there is none and the full length stays, and at 100 the first sample already
  // closes it.
  EXPECT_EQ(voltageCutLength(energies, 1000.f), 3u);
  EXPECT_EQ(voltageCutLength(energies, 999.f), 2u);
  EXPECT_EQ(voltageCutLength(energies, 1500.f), 3u);
  EXPECT_EQ(voltageCutLength(energies, 100.f), 1u);
}

}  // namespace
