// The Monte Carlo scaling of a World: filtered photons per pixel of the beam
// over the photons per pixel of the Monte Carlo run.

#include "renderer/spectrum/SpectrumFixture_test.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

using spectrum::test::transmission;

namespace {

class MonteCarloScaling : public spectrum::test::SpectrumTest {
protected:
  void SetUp() override {
    useTabulatedSource("energy 1\n10000 3e8\n20000 1e8\n");
    world.filters = {{"H", 0.0005, 1000.0}};
    world.width = 100;
    world.height = 50;
    world.d0 = 0.5;
    world.d1 = 0.5;
    world.exposureTime = 2.0;
    world.Nparticles = 1000000;
  }

  // Filtered photons per pixel of the beam, from the spectrum and the filter.
  double beamPhotonsPerPixel(double accumulatedFrames) const {
    const double pixel = 1e-4 * 1e-4;
    const double filtered = (3e8 + 1e8) * transmission(spectrum::test::kMuH, 1000.0, 0.0005);
    return pixel * 2.0 * accumulatedFrames * filtered;
  }

  // Worked out from the geometry: the pixel's share of N photons spread over
  // the cone through the detector corners.
  double expected(double n, double accumulatedFrames) const {
    const double pixel = 1e-4 * 1e-4;
    const double beam = beamPhotonsPerPixel(accumulatedFrames);
    const double corner = std::sqrt(0.005 * 0.005 + 1.0 + 0.0025 * 0.0025);
    const double cone = 2.0 * std::acos(-1.0) * (1.0 - 1.0 / corner);
    return beam / (pixel * n / cone);
  }
};

TEST_F(MonteCarloScaling, BeamFluxOverMonteCarloPhotonsPerPixel) {
  const double value = world.getMonteCarloScaling(-1);
  EXPECT_TRUE(std::fabs(value / expected(1e6, 1.0) - 1.0) < 1e-5) << value << " vs " << expected(1e6, 1.0);
  const double doubled = world.getMonteCarloScaling(2000000);
  EXPECT_TRUE(std::fabs(doubled / value - 0.5) < 1e-6) << doubled;
}

// Above one batch a run launches whole batches of 5 120 000: the count asked
// for stands for the photons launched, as the run scales its images.
TEST_F(MonteCarloScaling, TheCountAskedForIsThePhotonsARunLaunches) {
  struct Case {
    std::int64_t asked;
    double launched;
  };
  for (const Case& c : {Case{1000000, 1e6}, Case{5120000, 5.12e6}, Case{6000000, 10.24e6},
                        Case{10240001, 15.36e6}}) {
    SCOPED_TRACE(c.asked);
    world.Nparticles = c.asked;
    const double value = world.getMonteCarloScaling(-1);
    EXPECT_TRUE(std::fabs(value / expected(c.launched, 1.0) - 1.0) < 1e-5) << value << " vs "
                                                                             << expected(c.launched, 1.0);
  }
}

// Accumulated frames add photons unless the camera averages them.
TEST_F(MonteCarloScaling, AccumulationCountsUnlessAveraged) {
  world.accumulation = 4;
  const double summed = world.getMonteCarloScaling(1000);
  EXPECT_TRUE(std::fabs(summed / expected(1000.0, 4.0) - 1.0) < 1e-5) << summed;
  world.averageAccumulation = true;
  const double averaged = world.getMonteCarloScaling(1000);
  EXPECT_TRUE(std::fabs(averaged / expected(1000.0, 1.0) - 1.0) < 1e-5) << averaged;
}

// The figure the projection tab computed stands for the spectrum and noise
// model: a source that cannot be read is not opened while it is set.
TEST_F(MonteCarloScaling, CachedFilteredFluxIsUsedUntilPutBack) {
  World cached = world;
  cached.source.name = "no-such-spectra-file";
  cached.cachedFilteredFlux = 2.0 * beamPhotonsPerPixel(1.0);
  const World copy = cached;
  const double value = copy.getMonteCarloScaling(1000);
  EXPECT_TRUE(std::fabs(value / expected(1000.0, 1.0) - 2.0) < 1e-5) << value;

  cached.cachedFilteredFlux = -1.0;
  EXPECT_THROW(cached.getMonteCarloScaling(1000), std::invalid_argument);
  EXPECT_EQ(World().cachedFilteredFlux, -1.0);
}

TEST_F(MonteCarloScaling, FixedScalingIgnoresThePhotonCount) {
  world.autoScaling = false;
  world.scaling = 3.5;
  world.source.name = "no-such-spectra-file";
  EXPECT_EQ(world.getMonteCarloScaling(-1), 3.5);
  EXPECT_EQ(world.getMonteCarloScaling(0), 3.5);
  EXPECT_EQ(world.getMonteCarloScaling(123456789), 3.5);
}

// What "Auto" would give, asked while the fixed factor is on; the flag stays.
TEST_F(MonteCarloScaling, TheAutomaticFactorWhateverTheFlagSays) {
  world.autoScaling = false;
  world.scaling = 3.5;
  const double value = world.automaticMonteCarloScaling(1000);
  EXPECT_TRUE(std::fabs(value / expected(1000.0, 1.0) - 1.0) < 1e-5) << value;
  EXPECT_THROW(world.automaticMonteCarloScaling(0), std::invalid_argument);
  EXPECT_FALSE(world.autoScaling);
  EXPECT_EQ(world.getMonteCarloScaling(1000), 3.5);
}

TEST_F(MonteCarloScaling, SpectrumErrorsPassOnAndPhotonCountMustBePositive) {
  EXPECT_THROW(world.getMonteCarloScaling(0), std::invalid_argument);
  world.Nparticles = 0;
  EXPECT_THROW(world.getMonteCarloScaling(-1), std::invalid_argument);
  world.Nparticles = 10;
  world.source.name = "no-such-spectra-file";
  EXPECT_THROW(world.getMonteCarloScaling(-1), std::invalid_argument);
}

}  // namespace
