// The source record of a World reaching the source models through Spectrum::init.

#include "SpectrumFixture_test.h"
#include "renderer/source/TubeTestTables_test.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Supplies one table for each kind of tube, both named "Flat", and an operating point that both
// accept. A test changes the fields it is about and calls initOf, which sets the type and computes
// a new Spectrum.
class SpectrumSourceTest : public spectrum::test::SpectrumTest {
protected:
  void SetUp() override {
    resources.tube("reflexionTube", "Flat", kvr::test::continuumTubeTable(TubeKind::Reflection));
    resources.tube("transmissionTube", "Flat", kvr::test::continuumTubeTable(TubeKind::Transmission));
    world.source.anodeCompound = "Flat";
    world.source.voltage = 30000.0;
    world.source.anodeAngle = 10.0;
    world.source.anodeThickness = 10.0;
    world.source.multiplier = 100.0;
  }
  Spectrum initOf(int type) {
    world.source.type = type;
    Spectrum s;
    s.init(world);
    return s;
  }
};

TEST_F(SpectrumSourceTest, TabulatedColumnIsChosenByTheGapAndScaledByTheCurrent) {
  // A gap of 11 lies between the columns 10 and 12 and takes the column of 10, without
  // interpolation: 1 and 4, times the multiplier 2, give 2 and 8, and a flux of 10. Interpolating
  // would give 3 and 9.
  useTabulatedSource("energy 10 12 15\n1000 1 2 3\n2000 4 5 6\n", 11.0, 2.0);
  world.d0 = 5.0;  // tabulated values are already at the detector
  const Spectrum s = initOf(0);
  EXPECT_EQ(s.energies, (std::vector<float>{1000.f, 2000.f}));
  EXPECT_EQ(s.sourceSpectrum, (std::vector<float>{2.f, 8.f}));
  EXPECT_EQ(s.flux, 10.f);
  EXPECT_EQ(s.angularTable.values, std::vector<float>{1.0f});
  EXPECT_EQ(Spectrum::getMinGap(world), 10.f);
  EXPECT_EQ(Spectrum::getMaxGap(world), 15.f);
}

TEST_F(SpectrumSourceTest, ReflectionTubeTypesAreOneModelWithTheirRanges) {
  const Spectrum one = initOf(1);
  const Spectrum two = initOf(2);
  EXPECT_EQ(one.sourceSpectrum, two.sourceSpectrum);
  ASSERT_EQ(one.energies.size(), 61u);  // 500 eV steps up to the first sample above 30 kV
  EXPECT_EQ(one.energies.back(), 30500.f);
  EXPECT_EQ(one.minVoltage, 20000.0);
  EXPECT_EQ(one.maxVoltage, 1000000.0);
  EXPECT_EQ(one.minAnodeAngle, 5.0);
  EXPECT_EQ(one.maxAnodeAngle, 30.0);
  // Still the default, since a reflection tube sets the angle limits and leaves the thickness
  // limits alone.
  EXPECT_EQ(one.maxAnodeThickness, 0.0);
}

// The tube output falls with the square of the source-detector distance and
// grows with the current (the record's `multiplier`, in microamperes).
TEST_F(SpectrumSourceTest, TubeFluxFollowsCurrentAndDistance) {
  const float reference = initOf(3).flux;
  world.d0 = world.d1 = 0.6;
  world.source.multiplier = 200.0;
  const float farther = initOf(3).flux;
  // The distance goes from 0.6 m to 1.2 m, which divides the flux by 4, and the current doubles: 2
  // / 4 = 0.5.
  EXPECT_TRUE(std::fabs(farther / reference - 0.5f) < 1e-6f);
  const Spectrum s = initOf(3);
  EXPECT_EQ(s.minVoltage, 2000.0);
  EXPECT_EQ(s.maxVoltage, 278000.0);
  EXPECT_EQ(s.minAnodeThickness, 1.0);
  EXPECT_EQ(s.maxAnodeThickness, 100.0);
}

TEST_F(SpectrumSourceTest, TubeOutsideItsTableIsAnErrorButPublishesTheRanges) {
  // One volt below the lower limit. The ranges and the gain must still be set after the throw,
  // because initSource writes them before it asks for the curve.
  world.source.voltage = 19999.0;
  world.source.type = 1;
  Spectrum s;
  EXPECT_THROW(s.init(world), std::invalid_argument);
  EXPECT_EQ(s.minVoltage, 20000.0);
  EXPECT_TRUE(s.energies.empty());
  EXPECT_EQ(s.scintillatorGain, 54.f);
}

TEST_F(SpectrumSourceTest, MonochromaticLineUsesTheSourceDetectorDistance) {
  world.source.energy = 100000.0;
  world.source.sigmaEnergy = 1000.0;
  world.source.multiplier = 10.0;
  const Spectrum s = initOf(4);
  // The 0.36 is the square of the default source-detector distance of 0.6 m.
  EXPECT_FLOAT_EQ(s.flux, float(10.0 * 1e9 / 0.36));
  ASSERT_EQ(s.energies.size(), 1000u);
  EXPECT_FLOAT_EQ(s.energies.front(), 55.f);
}

// A zero width is one line: every detected photon in one sample and one band.
TEST_F(SpectrumSourceTest, LineWithoutWidthIsOneSample) {
  world.source.energy = 40000.0;
  world.source.sigmaEnergy = 0.0;
  const Spectrum s = initOf(4);
  const std::vector<float> detected = s.getDetectedSpectrum();
  EXPECT_EQ(std::count_if(detected.begin(), detected.end(), [](float d) { return d != 0.f; }), 1);
  ASSERT_EQ(s.components.size(), 1u);
  EXPECT_TRUE(std::fabs(s.components[0].meanEnergy - 40000.f) < 1.f);
}

// Names from a project file never leave their resources folder.
TEST_F(SpectrumSourceTest, SourceFileNamesStayInTheirFolder) {
  world.source.name = "../spectrums/x";
  EXPECT_THROW(initOf(0), std::invalid_argument);
  // This path leads back to the folder and compound name that SetUp used, so the refusal concerns
  // the form of the name, not an absent table.
  world.source.anodeCompound = "../reflexionTube/Flat";
  EXPECT_THROW(initOf(1), std::invalid_argument);
}

TEST_F(SpectrumSourceTest, TypeWithoutModelLeavesNoCurve) {
  useTabulatedSource("energy 1\n1000 1\n2000 2\n");
  // The same object is used twice: the first init fills the curve, and the second must clear it.
  // The new gain of 20 shows that the detector side was taken over although init throws.
  Spectrum s = initOf(0);
  world.source.type = 7;
  world.detector.scintillator.gain = 20.0;
  EXPECT_THROW(s.init(world), std::runtime_error);
  EXPECT_TRUE(s.energies.empty());
  EXPECT_EQ(s.scintillatorGain, 20.f);
}

}  // namespace
