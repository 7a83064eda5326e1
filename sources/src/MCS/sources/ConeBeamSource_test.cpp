/*
 * Tests the source's spectrum table, its rotation and the primaries it writes on the host.
 * SourceRun joins a source pointing along +z with a particle store, and generate() fills the whole
 * store as one block. The statistical tests compare counts with their expected values under limits
 * wide enough for random scatter. The GPU path is tested for its failure on a machine without a
 * device.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "common/core/Device.h"
#include "MCS/global/ParticleBuilder.h"
#include "MCS/sources/ConeBeamSource.h"

using namespace mcs;

namespace {

constexpr float kHalfPi = 1.5707963f;

// A source along +z (the orientation the engine's caller uses) over n photons.
struct SourceRun {
  explicit SourceRun(double aperture, uint32_t n = 100000) : store(std::make_shared<ParticleBuilder>(n, 7, false)) {
    source.set_position(0.1f, -0.2f, -0.5f);
    source.set_orientation(0.0f, -kHalfPi, 0.0f);
    source.set_aperture(aperture);
  }
  // Fresh primaries in every photon of the store.
  void generate() { source.cpu_generate_primaries(store->particles, store->states, 0, store->nbParticles); }

  ConeBeamSource source;
  std::shared_ptr<ParticleBuilder> store;
};

// Accepts five standard deviations plus one count; the extra count keeps the limit above zero when
// p is 0 or 1. For n = 100000 and p = 1/8 that is 12500 give or take about 524.
bool binomialClose(double count, double n, double p) {
  return std::abs(count - n * p) < 5.0 * std::sqrt(n * p * (1 - p)) + 1.0;
}

}  // namespace

TEST(ConeBeamSource, SpectrumInEvBecomesMevWithItsCumulativeDistribution) {
  ConeBeamSource source;
  source.set_energySpectrum({20000.0f, 40000.0f}, {1.0f, 3.0f});
  ASSERT_EQ(source.size, 2u);
  EXPECT_FLOAT_EQ(source.energies[0], 0.02f);
  EXPECT_FLOAT_EQ(source.energies[1], 0.04f);
  EXPECT_FLOAT_EQ(source.cdf[0], 0.25f);
  EXPECT_FLOAT_EQ(source.cdf[1], 1.0f);
  // A draw equal to a cumulative value belongs to that line, and the next larger draw to the
  // following one, so line k covers the draws above cdf[k - 1] up to and including cdf[k].
  EXPECT_EQ(binary_search(0.25f, source.cdf, 2, 0), 0);
  EXPECT_EQ(binary_search(0.2500001f, source.cdf, 2, 0), 1);
}

TEST(ConeBeamSource, BadSpectraAreRefusedAndTheOldOneStays) {
  ConeBeamSource source;
  EXPECT_THROW(source.set_energySpectrum({}, {}), std::runtime_error);
  EXPECT_THROW(source.set_energySpectrum({1.0f, 2.0f}, {1.0f}), std::runtime_error);
  ASSERT_EQ(source.size, 1u);
  EXPECT_FLOAT_EQ(source.energies[0], 0.06f);  // the default line
}

TEST(ConeBeamSource, RotationTurnsTheConeAxisFromXToZ) {
  ConeBeamSource source;
  source.set_orientation(0.0f, -kHalfPi, 0.0f);
  const glm::vec3 axis = source.get_rotation() * glm::vec3(1, 0, 0);
  EXPECT_TRUE(glm::length(axis - glm::vec3(0, 0, 1)) < 1e-6f);
  // Product order Rx * Ry * Rz: rotating x by Rz(90) first, then Rx(90).
  source.set_orientation(kHalfPi, 0.0f, kHalfPi);
  // Rz(90) turns x into y and Rx(90) turns y into z. In the opposite order Rx would leave x alone
  // and the result would be y, so this tells the two products apart.
  EXPECT_TRUE(glm::length(source.get_rotation() * glm::vec3(1, 0, 0) - glm::vec3(0, 0, 1)) < 1e-6f);
}

TEST(ConeBeamSource, PrimariesStartAtTheSourceInTheWorldBox) {
  SourceRun run(0.0, 1000);
  // Stale values from an earlier history, to show that generation resets them.
  run.store->particles[5].scatterCount = 9;
  run.store->particles[5].lastObject = 3;
  run.generate();
  for (uint32_t i = 0; i < run.store->nbParticles; ++i) {
    const Particle& p = run.store->particles[i];
    ASSERT_EQ(p.position, run.source.position);
    ASSERT_EQ(p.status, PHOTON_IN_FLIGHT);
    ASSERT_EQ(p.currentObject, 0);
    ASSERT_EQ(p.scatterCount, 0);
    ASSERT_EQ(p.lastObject, -1);
    ASSERT_EQ(p.lastSurface, -1);
    ASSERT_FLOAT_EQ(p.energy, 0.06f);
    ASSERT_TRUE(glm::length(p.direction - glm::vec3(0, 0, 1)) < 1e-6f) << i;  // aperture 0: on the axis
  }
}

// Isotropic inside the cone: cos(theta) to the axis uniform on [cos a, 1].
TEST(ConeBeamSource, DirectionsFillTheConeUniformlyInSolidAngle) {
  const double aperture = 0.4;
  SourceRun run(aperture);
  run.generate();
  const int nbBins = 10;
  std::vector<double> counts(nbBins, 0.0);
  // Equal steps in cos(theta) cover equal solid angles, so uniform directions fill the bins
  // evenly. Here lo is about 0.921 and a bin is about 0.0079 wide.
  const double lo = std::cos(aperture);
  double sumY = 0.0;
  for (uint32_t i = 0; i < run.store->nbParticles; ++i) {
    const glm::vec3 d = run.store->particles[i].direction;
    ASSERT_TRUE(std::abs(glm::length(d) - 1.0f) < 1e-5f);
    // The slack covers the float rounding of d.z against a limit computed in double.
    ASSERT_TRUE(d.z >= lo - 1e-6) << d.z;
    // A photon exactly on the axis has d.z = 1 and would get index 10, so it is put in the last
    // bin. A value just below lo truncates to 0.
    counts[std::min(nbBins - 1, static_cast<int>((d.z - lo) / (1 - lo) * nbBins))] += 1;
    sumY += d.y;
  }
  double chi2 = 0.0;
  const double expected = run.store->nbParticles / double(nbBins);
  for (double c : counts) chi2 += (c - expected) * (c - expected) / expected;
  EXPECT_TRUE(chi2 < 27.9) << chi2;  // 9 degrees of freedom, p = 0.001
  // The y component of one photon has a standard deviation near 0.2, so the mean of 100,000
  // scatters by about 0.0006, well inside the limit.
  EXPECT_TRUE(std::abs(sumY / run.store->nbParticles) < 0.005);  // no azimuthal bias
}

TEST(ConeBeamSource, LineFrequenciesFollowTheFluxFractions) {
  SourceRun run(0.1);
  run.source.set_energySpectrum({30000.0f, 50000.0f, 70000.0f}, {1.0f, 2.0f, 5.0f});
  run.generate();
  const float lines[3] = {0.03f, 0.05f, 0.07f};
  const double fractions[3] = {1.0 / 8, 2.0 / 8, 5.0 / 8};
  double counts[3] = {0, 0, 0};
  // Energies are compared exactly, so the conversion from eV has to land on the same floats as
  // these literals.
  for (uint32_t i = 0; i < run.store->nbParticles; ++i)
    for (int k = 0; k < 3; ++k)
      if (run.store->particles[i].energy == lines[k]) counts[k] += 1;
  for (int k = 0; k < 3; ++k)
    EXPECT_TRUE(binomialClose(counts[k], run.store->nbParticles, fractions[k])) << k << ": " << counts[k];
  // Catches photons that matched none of the three lines, which the frequency limits alone could
  // let through.
  EXPECT_EQ(counts[0] + counts[1] + counts[2], run.store->nbParticles);
}

// Float rounding can leave the last cumulative value below a draw: the last line.
TEST(ConeBeamSource, DrawAboveTheLastCumulativeValueTakesTheLastLine) {
  float energies[2] = {0.03f, 0.05f};
  // Ending at 0.4 exaggerates the rounding gap. Draws above 0.2 should all give the second line,
  // about 800 of 1000; without the fallback for draws above 0.4 it would get about 200, far under
  // the limit of 700.
  float cdf[2] = {0.2f, 0.4f};
  const ConeBeamSpectrum spectrum{energies, cdf, 2};
  KissState state = kissStateFromSeed(3);
  int last = 0;
  for (int i = 0; i < 1000; ++i) {
    Particle p;
    cone_beam_source_primary_generator(p, state, glm::vec3(0), glm::mat3(1), 0.0f, spectrum, 0);
    last += p.energy == 0.05f;
    ASSERT_TRUE(p.energy == 0.03f || p.energy == 0.05f);
  }
  EXPECT_TRUE(last > 700);
}

TEST(ConeBeamSource, WithoutDeviceTheGpuGenerationFails) {
  // Covers both builds: without KVR_HAVE_CUDA the call throws at once, and with it the device work
  // has to fail because there is no device.
  if (kvr::cudaDeviceCount() > 0) GTEST_SKIP() << "a device is present";
  SourceRun run(0.1, 10);
  EXPECT_THROW(run.source.gpu_generate_primaries(run.store, 512), std::runtime_error);
}
