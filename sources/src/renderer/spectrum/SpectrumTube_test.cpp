// The detected counts of a filtered tube spectrum against the sum over the
// energies of the tube table, the filter, the scintillator and the camera,
// worked out here from the table's definition.

#include "SpectrumFixture_test.h"
#include "renderer/source/TubeTestTables_test.h"

#include <cmath>

namespace {

constexpr double kVoltageKv = 98.0;  // on the reflection grid: one record is read
constexpr int kLineBin = 120;        // 60 keV
constexpr float kLine = 50.f;

class FilteredTube : public spectrum::test::SpectrumTest {
protected:
  void SetUp() override {
    // Every record alike, so the check does not depend on which one is read.
    resources.tube("reflexionTube", "Line",
                   kvr::test::tubeTableBytes(
                       kvr::test::tubeRecordCount(TubeKind::Reflection), [](std::size_t, int) { return 1.f; },
                       [](std::size_t, int k) { return k == kLineBin ? kLine : 0.f; }));
    world.source.type = 1;
    world.source.anodeCompound = "Line";
    world.source.voltage = kVoltageKv * 1000.0;
    world.source.anodeAngle = 10.0;
    world.source.multiplier = 250.0;  // microamperes
    world.d0 = 0.2;
    world.d1 = 0.3;
    world.filters = {{"H", 0.001, 1000.0}};  // mu rho L = 1
    world.components = 5;
    world.exposureTime = 0.5;
  }
};

TEST_F(FilteredTube, DetectedCountsEqualTheSumOverEnergies) {
  Spectrum s;
  s.init(world);

  // Photons per s and per m2 at the detector in each 0.5 keV bin, as the tube
  // tables define them: emission / 1.602e-19 / 1e7 x 0.5 keV, times the current
  // in amperes, over the squared source-detector distance.
  const double filter = std::exp(-1.0);
  const double absorbed = 1.0 - std::exp(-spectrum::test::kMuHe * 2.0 * 0.001);
  double photons = 0, filtered = 0, opticalPhotons = 0;
  for (int k = 1; k <= 2000; ++k) {
    const double keV = 0.5 * k;
    if (keV > kVoltageKv) break;
    const double table = std::max(0.0, (kVoltageKv - keV) / keV + (k == kLineBin ? kLine : 0.f));
    const double emitted = table / 1.602e-19 / 1e7 * 0.5 * 250e-6 / (0.5 * 0.5);
    photons += emitted;
    filtered += emitted * filter;
    opticalPhotons += emitted * filter * absorbed * 54.0 * keV;
  }
  const double pixel = 1e-4 * 1e-4 * 0.5;
  const double counts = pixel * opticalPhotons * 0.4 * 0.55 * 0.00178;

  const auto near = [](double value, double expected) { return std::fabs(value - expected) < 2e-5 * expected; };
  EXPECT_TRUE(near(s.flux, photons)) << s.flux << " vs " << photons;
  double bandsFiltered = 0;
  for (const SpectrumComponent& band : s.components) bandsFiltered += band.filteredFlux;
  EXPECT_TRUE(near(bandsFiltered, pixel * filtered)) << bandsFiltered << " vs " << pixel * filtered;
  EXPECT_EQ(s.components.size(), 5u);
  EXPECT_TRUE(near(sumComponentCounts(s.components), counts)) << sumComponentCounts(s.components) << " vs " << counts;
}

}  // namespace
