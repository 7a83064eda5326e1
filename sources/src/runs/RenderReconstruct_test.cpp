// Closed loops through the runs: render a sphere with RenderRun, set the
// reconstruction up from the same World with ReconstructionSetup, and compare
// what comes back with the sphere and its material's constants from the
// element tables.

#include "runs/ReconstructionSetup.h"
#include "runs/RenderRun.h"

#include "reconstruction/Reconstruction.h"
#include "reconstruction/ReconstructionTestFiles_test.h"
#include "reconstruction/SphereTestData_test.h"
#include "renderer/spectrum/Spectrum.h"
#include "runs/RunsTestSupport_test.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

namespace fs = boost::filesystem;
constexpr double pi = 3.14159265358979323846;

double lineWavelength(const World& world) {
  Spectrum spectrum;
  spectrum.init(world);
  return spectrum.components.at(0).wavelength;
}

// A PMMA sphere of 80 um across at magnification 2 (d0 = d1 = 5 cm) on 4 um
// pixels, so that its edges ring with phase contrast, and two projections.
// Paganin's filter with the sphere's own delta/beta turns the radiograph back
// into the projected thickness, which at the centre is the diameter, provided
// it filters over the distance the wave really propagated on the detector
// grid: d1 (d0 + d1) / d0 = 2 d1 here. With d1 alone the filter is half as
// strong and the edges' phase contrast leaves the centre some 15 % off.
TEST(RenderThenReconstruct, PaganinRetrievesTheSphereThicknessAtMagnificationTwo) {
  kvr::test::TempDir project;
  World world = runs::test::projectWorld(128, true, project);
  world.detector.screen.pixelSize_X = world.detector.screen.pixelSize_Y = 4e-6;
  world.disablePhaseSim = false;
  world.n = 2;
  world.Nrefs = 1;
  world.Ndarks = 1;
  const double radius = 40e-6;
  world.sampleComponents.push_back(runs::test::sphereOf("C5H8O2", 1180.0, float(radius * 1000.0), 64, 128));
  RunControl control;
  runs::RenderRun(world, control).acquire(world.projectionsDirectory);

  const double lambda = lineWavelength(world);
  const ObjectSample& pmma = world.sampleComponents[0].objectSample;
  const double mu = pmma.getAttenuation(lambda);
  world.doPaganin = true;
  world.doRampFilter = false;  // the processed projections are then mu times the thickness
  world.deltaOverBeta = float(4.0 * pi * pmma.getDelta(lambda) / (mu * lambda));

  // Thickness at the centre of the first processed projection: the mean of
  // its four central pixels over mu.
  const auto centreThickness = [&](double distance) {
    fs::remove_all(world.temporaryDirectory());
    const std::shared_ptr<Reconstruction> engine = runs::ReconstructionSetup(world).build(-1, control);
    if (distance > 0.0) engine->sampleCameraDist = float(distance);
    engine->preprocessing();
    const std::vector<float> processed = recon::test::readFloats(engine->processedProjectionsPath);
    EXPECT_EQ(processed.size(), size_t(2 * 128 * 128));
    double sum = 0.0;
    for (int y = 63; y <= 64; ++y)
      for (int x = 63; x <= 64; ++x) sum += processed.at(size_t(y) * 128 + x);
    return sum / 4.0 / mu;
  };
  const double retrieved = centreThickness(0.0);
  EXPECT_TRUE(std::abs(retrieved / (2 * radius) - 1.0) < 0.03) << retrieved << " m vs " << 2 * radius;
  const double withD1 = centreThickness(world.d1);
  EXPECT_FALSE(std::abs(withD1 / (2 * radius) - 1.0) < 0.06) << withD1 << " m vs " << 2 * radius;
}

// A water sphere of 1.2 mm across in cone beam at magnification 2, 120
// projections over a turn on a 48 x 48 detector of 0.1 mm pixels, rendered
// and reconstructed once for the suite into a 48^3 volume of 0.05 mm voxels.
class RenderedSphereVolume : public ::testing::Test {
protected:
  static constexpr int size = 48;
  static constexpr double radiusVoxels = 12.0;

  static void SetUpTestSuite() {
    project_ = std::make_unique<kvr::test::TempDir>();
    World world = runs::test::projectWorld(size, true, *project_);
    world.n = 120;
    world.Nrefs = 1;
    world.Ndarks = 1;
    world.setNcpu(4, false);
    world.sampleComponents.push_back(runs::test::sphereOf("H2O", 1000.0, 0.6f, 32, 64));
    world.updateAutoGeomConfig();
    world.apodizationStart = 0.999f;
    RunControl control;
    runs::RenderRun(world, control).acquire(world.projectionsDirectory);
    const std::string result = runs::ReconstructionSetup(world).run(-1, control);
    EXPECT_EQ(result, world.reconstructionDirectory + "/rec_48x48x48.raw");
    volume_ = recon::test::readFloats(result);
    mu_ = world.sampleComponents[0].objectSample.getAttenuation(lineWavelength(world));
    voxel_ = world.voxelSize_x;
  }
  static void TearDownTestSuite() { project_.reset(); }

  // Interior less background, in the volume's own unit (1/m), and the
  // half-contrast radius.
  static recon::test::SphereMeasure measure() {
    recon::test::SphereScan scan;
    scan.volume = size;
    scan.radius = radiusVoxels;
    return recon::test::measureSphere(scan, volume_, 1.0);
  }

  static std::unique_ptr<kvr::test::TempDir> project_;
  static std::vector<float> volume_;
  static double mu_, voxel_;
};

std::unique_ptr<kvr::test::TempDir> RenderedSphereVolume::project_;
std::vector<float> RenderedSphereVolume::volume_;
double RenderedSphereVolume::mu_ = 0.0, RenderedSphereVolume::voxel_ = 0.0;

TEST_F(RenderedSphereVolume, EdgeLiesWithinOneVoxelOfTheSphere) {
  ASSERT_EQ(volume_.size(), size_t(size) * size * size);
  const recon::test::SphereMeasure m = measure();
  EXPECT_TRUE(m.contrast > 0.0) << m.contrast;
  EXPECT_TRUE(std::abs(m.edgeRadius - radiusVoxels) < 1.0) << m.edgeRadius;
}

TEST_F(RenderedSphereVolume, AttenuationInsideIsTheWatersFromTheElementTables) {
  ASSERT_EQ(volume_.size(), size_t(size) * size * size);
  const recon::test::SphereMeasure m = measure();
  EXPECT_TRUE(std::abs(m.contrast / mu_ - 1.0) < 0.02) << m.contrast << " 1/m vs " << mu_;
}

}  // namespace
