/*
 * Checks the whole chain of Spectrum::init, from a tabulated source through filters and
 * scintillator to the camera, the bands and the mean energies. Most expectations can be worked out
 * by hand, because the fixture's elements attenuate equally at every energy. A test adjusts the
 * fixture's World, runs init on it and reads the members or getters. The remaining cases cover
 * what an object holds when it is reused, when init throws and when a run is cancelled.
 */
#include "SpectrumFixture_test.h"

#include "common/core/Log.h"
#include "common/core/RunControl.h"

#include <gmock/gmock.h>

#include <QVariant>

#include <cmath>
#include <stdexcept>

using spectrum::test::SpectrumTest;
using ::testing::HasSubstr;
using ::testing::StrEq;
using ::testing::ThrowsMessage;
using spectrum::test::transmission;

namespace {

// Three samples at 10, 20 and 30 keV, one column.
const char* kThreeLines = "energy 1\n10000 1\n20000 2\n30000 4\n";

}  // namespace

TEST(SpectrumState, EmptySpectrumGettersNameThemselves) {
  const Spectrum s;
  // StrEq compares the whole message, so each getter must report its name exactly as the method is
  // spelled.
  const auto noSpectrum = [](const std::string& getter) {
    return ThrowsMessage<std::runtime_error>(StrEq("Spectrum::" + getter + ". No spectrum set."));
  };
  EXPECT_THAT([&] { s.getSourceSpectrum(); }, noSpectrum("getSourceSpectrum"));
  EXPECT_THAT([&] { s.getFilteredSourceSpectrum(); }, noSpectrum("getFilteredSourceSpectrum"));
  EXPECT_THAT([&] { s.getDetectedSpectrum(); }, noSpectrum("getDetectedSpectrum"));
  EXPECT_THAT([&] { s.getMinEnergy(); }, noSpectrum("getMinEnergy"));
  EXPECT_THAT([&] { s.getMaxEnergy(); }, noSpectrum("getMaxEnergy"));
  EXPECT_THAT([&] { s.getDetetorSensitivity(); }, noSpectrum("getDetetorSensitivity"));
}

TEST(SpectrumState, DefaultValuesAndQueuedSignalType) {
  const Spectrum s;
  EXPECT_EQ(s.angularTable.values, std::vector<float>{1.0f});
  EXPECT_EQ(s.angularTable.sizeX, 1);
  EXPECT_EQ(s.scintillatorGain, 1.0f);
  EXPECT_EQ(s.flux, 0.f);
  EXPECT_TRUE(s.curves.empty() && s.components.empty());

  // Qt returns 0 for a type name that is not registered, and a queued connection can only carry
  // registered types.
  EXPECT_NE(QMetaType::type("Spectrum"), 0);
  Spectrum original;
  original.energies = {1.f, 2.f};
  const QVariant carried = QVariant::fromValue(original);
  // Emptied after the wrapping, to show that the QVariant holds its own copy and does not follow
  // later changes of the original.
  original.energies.clear();
  EXPECT_EQ(carried.value<Spectrum>().energies, (std::vector<float>{1.f, 2.f}));
}

TEST_F(SpectrumTest, FilterAndScintillatorFollowBeerLambertExactly) {
  useTabulatedSource(kThreeLines);
  // The exponents are 1 x 300 x 0.002 = 0.6 for H and 5 x 1000 x 0.0001 = 0.5 for He, so the stack
  // transmits exp(-1.1), about 0.333.
  world.filters = {{"H", 0.002, 300.0}, {"He", 0.0001, 1000.0}};
  Spectrum s;
  s.init(world);
  const float filters = float(transmission(spectrum::test::kMuHe, 1000.0, 0.0001) *
                              double(transmission(spectrum::test::kMuH, 300.0, 0.002)));
  const float absorbed = spectrum::test::absorption(spectrum::test::kMuHe, 2.0, 0.001);
  ASSERT_EQ(s.energies.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(s.filterTransmission[i], filters);
    EXPECT_FLOAT_EQ(s.scintillatorAbsorption[i], absorbed);
  }
  const std::vector<float> detected = s.getDetectedSpectrum();
  const float source[] = {1.f, 2.f, 4.f};
  for (std::size_t i = 0; i < 3; ++i) {
    // Source photons, times transmission and absorption, times the default gain of 54 per keV; the
    // 0.001 turns eV into keV.
    const double expected = source[i] * double(filters) * absorbed * 54.0 * s.energies[i] * 0.001;
    EXPECT_TRUE(std::fabs(detected[i] - expected) < 1e-5 * expected) << i;
  }
}

TEST_F(SpectrumTest, NoFilterTransmitsEverything) {
  useTabulatedSource(kThreeLines);
  Spectrum s;
  s.init(world);
  // With no filter the total exponent is 0, and exp(0) is exactly 1, so an exact comparison is
  // right here.
  EXPECT_EQ(s.filterTransmission, std::vector<float>(3, 1.0f));
}

// The first sample is a real energy here; only an energy of zero carries no signal.
TEST_F(SpectrumTest, FirstTabulatedRowReachesTheDetector) {
  useTabulatedSource(kThreeLines);
  Spectrum s;
  s.init(world);
  EXPECT_GT(s.getFilteredSourceSpectrum()[0], 0.f);
  EXPECT_GT(s.getDetectedSpectrum()[0], 0.f);
  EXPECT_GT(s.getDetetorSensitivity()[0], 0.f);
  EXPECT_EQ(s.components.front().startEnergy, 10000.f);
}

TEST_F(SpectrumTest, ZeroEnergySampleCarriesNoSignal) {
  // The first row has a source value of 5 at energy 0; it must vanish from the filtered and
  // detected spectra without disturbing the rows after it.
  useTabulatedSource("energy 1\n0 5\n10000 1\n20000 2\n");
  Spectrum s;
  s.init(world);
  EXPECT_EQ(s.getFilteredSourceSpectrum()[0], 0.f);
  EXPECT_EQ(s.getDetectedSpectrum()[0], 0.f);
  EXPECT_EQ(s.getDetetorSensitivity()[0], 0.f);
  EXPECT_GT(s.getDetectedSpectrum()[1], 0.f);
}

TEST_F(SpectrumTest, UnparseableFormulasAreErrorsNotVacuum) {
  useTabulatedSource(kThreeLines);
  world.filters = {{"Qq2", 0.001, 1000.0}};
  Spectrum s;
  EXPECT_THROW(s.init(world), std::invalid_argument);
  EXPECT_THAT([&] { s.init(world); },
              ThrowsMessage<std::invalid_argument>(HasSubstr("filter formula \"Qq2\"")));

  // The unknown filter has to be removed first, so that the scintillator is the only formula left
  // that can fail.
  world.filters.clear();
  world.detector.scintillator.formula = "CsI";  // no caesium in the fixture table
  EXPECT_THAT([&] { s.init(world); },
              ThrowsMessage<std::invalid_argument>(HasSubstr("scintillator formula \"CsI\"")));
}

TEST_F(SpectrumTest, SensitivityOfTheCameraChain) {
  useTabulatedSource(kThreeLines);
  Screen& screen = world.detector.screen;
  screen.countsPerElectron = 0.5;
  screen.quantumEfficiency = 0.8;
  screen.effectivePixelSurface = 0.5;
  world.detector.lens.transmission = 0.25;
  world.detector.lens.numericalAperture = 1.2;  // ignored by a direct coupling
  Spectrum s;
  s.init(world);
  const float absorbed = s.scintillatorAbsorption[1];
  // The 0.4 is 0.5 counts per electron times a quantum efficiency of 0.8, and the last factor is
  // the effective pixel surface. The aperture of 1.2 leaves no trace in the product.
  EXPECT_FLOAT_EQ(s.getDetetorSensitivity()[1], absorbed * 54.f * 0.25f * 0.4f * 0.5f);

  world.detector.lens.directCoupling = false;
  world.detector.lens.numericalAperture = 0.5;
  world.detector.scintillator.refractiveIndex = 1.0;
  s.init(world);
  // An aperture of 0.5 at refractive index 1 gives a cone of 30 degrees half-angle. Half of 1 -
  // cos is its share of the full sphere, about 0.067; the lens transmission of 0.25 leaves about
  // 0.0167.
  const double collected = (1.0 - std::cos(std::asin(0.5))) * 0.25 * 0.5;
  EXPECT_FLOAT_EQ(s.getDetetorSensitivity()[1], float(absorbed * 54.f * float(collected) * 0.4f * 0.5));

  world.detector.lens.numericalAperture = 1.5;  // beyond total reflection: no defined cone
  // The sink has to exist before init runs, since the message is logged during that call. Init
  // does not throw here: the NaN passes on into the sensitivity.
  kvr::log::CaptureSink log;
  s.init(world);
  EXPECT_TRUE(std::isnan(s.getDetetorSensitivity()[1]));
  EXPECT_TRUE(log.contains("the light collection efficiency is undefined (NaN)"));
}

TEST_F(SpectrumTest, ZeroThicknessScintillatorDetectsNothing) {
  useTabulatedSource(kThreeLines);
  // The absorption becomes 1 - exp(0) = 0. This is a valid set-up, not an error: init succeeds,
  // the spectra are all zero and no band is formed.
  world.detector.thickness = 0.0;
  Spectrum s;
  s.init(world);
  EXPECT_EQ(s.scintillatorAbsorption, std::vector<float>(3, 0.f));
  EXPECT_EQ(s.getDetectedSpectrum(), std::vector<float>(3, 0.f));
  EXPECT_TRUE(s.components.empty());
}

TEST_F(SpectrumTest, MeanEnergiesAreWeightedBySpectrum) {
  useTabulatedSource(kThreeLines);
  Spectrum s;
  s.init(world);
  // Source weights 1, 2, 4 at 10, 20, 30 keV; the detected weights add a factor E.
  EXPECT_FLOAT_EQ(s.getMeanSourceEnergy(), (10000.f + 40000.f + 120000.f) / 7.f);
  // Without a filter the weights are the source's own, so both means are 170000 / 7, about 24286
  // eV.
  EXPECT_FLOAT_EQ(s.getMeanFilteredEnergy(), s.getMeanSourceEnergy());
  // Sum of w E^2 over sum of w E: 4.5e9 / 1.7e5, about 26471 eV. Absorption and gain are the same
  // for the three samples and cancel out.
  const double detectedMean = (1e8 + 8e8 + 36e8) / (10000.0 + 40000.0 + 120000.0);
  EXPECT_NEAR(s.getMeanDetectedEnergy(), detectedMean, 1e-5 * detectedMean);
  EXPECT_EQ(s.getMinEnergy(), 10000.f);
  EXPECT_EQ(s.getMaxEnergy(), 30000.f);
}

TEST_F(SpectrumTest, SecondInitGivesTheSameResult) {
  useTabulatedSource(kThreeLines);
  world.filters = {{"H", 0.001, 100.0}};
  Spectrum once;
  once.init(world);
  // Starts from a finished spectrum, so a second init that appended bands or curve points to the
  // old ones would show up in the sizes below.
  Spectrum twice = once;
  twice.init(world);
  EXPECT_EQ(twice.getDetectedSpectrum(), once.getDetectedSpectrum());
  EXPECT_EQ(twice.detectorSensitivity, once.detectorSensitivity);
  EXPECT_EQ(twice.components.size(), once.components.size());
  EXPECT_EQ(twice.curves.at("Total").size(), once.curves.at("Total").size());
}

// A run's computation looks at its cancel request: once cancelled it stops
// and says so, and nobody takes what it left for a spectrum.
TEST_F(SpectrumTest, ACancelledComputationSaysSoAndALiveOneIsInitsOwn) {
  useTabulatedSource(kThreeLines);
  // Each foil adds an exponent of 1e-5, together 0.1: a long stack to compute that still transmits
  // about 90 %.
  world.filters.assign(10000, Filter{"H", 1e-7, 100.0});
  Spectrum plain;
  plain.init(world);
  RunControl live;
  Spectrum run;
  // The overload with a RunControl returns true when it ran to its end; without that, the
  // comparisons below would mean nothing.
  ASSERT_TRUE(run.init(world, live));
  EXPECT_EQ(run.filterTransmission, plain.filterTransmission);
  EXPECT_EQ(run.getDetectedSpectrum(), plain.getDetectedSpectrum());

  RunControl cancelled;
  // Cancelled before init starts, so the outcome does not depend on timing or on a second thread.
  cancelled.cancel();
  Spectrum stopped;
  EXPECT_FALSE(stopped.init(world, cancelled));
  EXPECT_TRUE(stopped.components.empty());
}

TEST_F(SpectrumTest, FailedInitLeavesNoPreviousCurve) {
  useTabulatedSource(kThreeLines);
  Spectrum s;
  s.init(world);
  // The first init has filled all the members, so empty ones after the throw prove that the old
  // results were dropped.
  world.source.name = "missing-spectra-file";
  EXPECT_THROW(s.init(world), std::invalid_argument);
  EXPECT_TRUE(s.energies.empty() && s.sourceSpectrum.empty() && s.components.empty() && s.curves.empty());
  EXPECT_EQ(s.flux, 0.f);
}
