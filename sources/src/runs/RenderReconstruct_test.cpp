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

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;
constexpr double pi = 3.14159265358979323846;

double lineWavelength(const World& world) {
  Spectrum spectrum;
  spectrum.init(world);
  return spectrum.components.at(0).wavelength;
}

// A cone-beam World at magnification 2 (d0 = d1 = 5 cm) on a square
// detector of `pixel` pixels with phase contrast, holding a sphere of
// `formula` (radius in metres) at the origin: two noise-free projections with
// a flat and a dark, rendered.
World renderedPhaseWorld(const kvr::test::TempDir& project, int size, double pixel, const std::string& formula,
                         double density, double radius, int rings) {
  World world = runs::test::projectWorld(size, true, project);
  world.detector.screen.pixelSize_X = world.detector.screen.pixelSize_Y = pixel;
  world.disablePhaseSim = false;
  world.n = 2;
  world.Nrefs = 1;
  world.Ndarks = 1;
  world.sampleComponents.push_back(runs::test::sphereOf(formula, density, float(radius * 1000.0), rings, 2 * rings));
  RunControl control;
  runs::RenderRun(world, control).acquire(world.projectionsDirectory);
  return world;
}

// Sets the World to retrieve the thickness of its first component with
// Paganin's filter and that material's delta/beta from the element tables,
// without the ramp filter, so that the processed projections are mu times the
// thickness. Returns mu, 1/m.
double retrieveThicknessOfFirstComponent(World& world) {
  const double lambda = lineWavelength(world);
  const ObjectSample& material = world.sampleComponents.at(0).objectSample;
  const double mu = material.getAttenuation(lambda);
  world.doPaganin = true;
  world.doRampFilter = false;
  world.deltaOverBeta = float(4.0 * pi * material.getDelta(lambda) / (mu * lambda));
  return mu;
}

// The processed projections of a fresh preprocessing, filtered over the
// set-up's own distance (0) or over `distance`.
std::vector<float> processedProjections(const World& world, double distance, size_t expectedValues) {
  fs::remove_all(world.temporaryDirectory());
  RunControl control;
  const std::shared_ptr<Reconstruction> engine = runs::ReconstructionSetup(world).build(-1, control);
  if (distance > 0.0) engine->sampleCameraDist = float(distance);
  engine->preprocessing();
  std::vector<float> processed = recon::test::readFloats(engine->processedProjectionsPath);
  EXPECT_EQ(processed.size(), expectedValues);
  return processed;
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
  const double radius = 40e-6;
  World world = renderedPhaseWorld(project, 128, 4e-6, "C5H8O2", 1180.0, radius, 64);

  const double mu = retrieveThicknessOfFirstComponent(world);

  // Thickness at the centre of the first processed projection: the mean of
  // its four central pixels over mu.
  const auto centreThickness = [&](double distance) {
    const std::vector<float> processed = processedProjections(world, distance, size_t(2 * 128 * 128));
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

// A polyethylene sphere of 0.5 mm across at magnification 2 (d0 = d1 = 5 cm)
// on 4 um pixels (fine enough for the renderer to propagate the wave),
// noise-free 20 keV radiographs with a flat and a dark. Retrieved with
// polyethylene's delta/beta from the element tables over the detector-plane
// distance d1 (d0 + d1) / d0, the thickness profile through the centre is the
// sphere's chord within 1 % at every column within the inner 80 % of its
// radius; over d1 alone the filter is half as strong, the edges' phase
// contrast is left in and the profile lies some 0.5 % (centre) to 3 % (edge)
// above the chords.
TEST(RenderThenReconstruct, PaganinProfileFollowsTheSpheresChordsAtMagnificationTwo) {
  kvr::test::TempDir project;
  constexpr int size = 320;
  const double pixel = 4e-6, magnification = 2.0, radius = 0.25e-3;
  World world = renderedPhaseWorld(project, size, pixel, "C2H4", 940.0, radius, 96);
  ASSERT_EQ(world.d0, world.d1);

  const double mu = retrieveThicknessOfFirstComponent(world);

  // Largest relative difference between retrieved thickness and chord along
  // the two central rows.
  const auto worstProfileError = [&](double distance) {
    const std::vector<float> processed = processedProjections(world, distance, size_t(2) * size * size);
    double worst = 0.0;
    for (int row = size / 2 - 1; row <= size / 2; ++row) {
      const double y = (row - (size - 1) / 2.0) * pixel / magnification;
      for (int column = 0; column < size; ++column) {
        const double x = (column - (size - 1) / 2.0) * pixel / magnification;
        const double r2 = x * x + y * y;
        if (r2 > 0.64 * radius * radius) continue;
        const double chord = 2.0 * std::sqrt(radius * radius - r2);
        const double retrieved = processed.at(size_t(row) * size + column) / mu;
        worst = std::max(worst, std::abs(retrieved / chord - 1.0));
      }
    }
    return worst;
  };
  const double error = worstProfileError(0.0);
  EXPECT_TRUE(error < 0.01) << error;
  const double errorWithD1 = worstProfileError(world.d1);
  EXPECT_FALSE(errorWithD1 < 0.01) << errorWithD1;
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
