// A 2 um gold foil seen in parallel beam and in cone beam with the source from
// 0.1 m to 30 m: its -ln T must not depend on the distances. Beer-Lambert is
// computed here from the element tables.

#include "Renderer.h"

#include "RendererTestSupport_test.h"
#include "common/testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace render::test;

constexpr double foilThickness = 2e-6;  // m
constexpr double goldDensity = 19320.0;  // kg/m3
constexpr int size = 16;

struct FoilGeometry {
  const char* name;
  double d0, d1;   // m
  double pixel;    // m; cone beam when the detector is wide for its distance
  bool cone;
};

std::ostream& operator<<(std::ostream& os, const FoilGeometry& g) { return os << g.name; }

class ThinFoil : public ::testing::TestWithParam<FoilGeometry> {
protected:
  static void SetUpTestSuite() { loadElements(); }
};

TEST_P(ThinFoil, MinusLogTransmissionIsMuTimesThickness) {
  const FoilGeometry& g = GetParam();
  kvr::test::TempDir project, out;
  World world = raster::test::makeWorld(size, size, g.pixel, g.d0, g.d1);
  useLineSource(world, 30000.0, project.path().string());
  // 5 x 5 mm, 2 um thick, across the beam (mesh in mm).
  const float halfThickness = static_cast<float>(foilThickness * 1e3 / 2.0);
  SampleComponent foil = raster::test::makeComponent(
      raster::test::makeBox(glm::vec3(-2.5f, -2.5f, -halfThickness), glm::vec3(2.5f, 2.5f, halfThickness)),
      goldDensity);
  foil.objectSample.setMaterialFormula("Au");
  world.sampleComponents.push_back(foil);
  world.renderMode = World::attenuation;
  ASSERT_EQ(std::get<0>(world.getMatrices()).at(0)[2][3] != 0.0, g.cone) << "geometry not of the intended kind";

  Renderer renderer(world);
  renderer.render(out.path().string() + "/");
  const double wavelength = renderer.spectrum.components.at(0).wavelength;
  const double mu = PeriodicTable::getInstance(true).spectrum(79, wavelength).total * goldDensity;
  const std::vector<float> image = readImage(out.file("attenuation_0000.tif"));
  for (int r = size / 2 - 1; r <= size / 2; ++r)
    for (int c = size / 2 - 1; c <= size / 2; ++c) {
      // Obliquity of the pixel's ray through the foil (parallel: none).
      const Ray ray = pixelRay(world, c, r, g.cone);
      const double expected = mu * foilThickness / std::fabs(ray.direction.z);
      const double measured = -std::log(1.0 - image[r * size + c] / 100.0);
      EXPECT_TRUE(std::fabs(measured / expected - 1.0) < 0.01)
          << "pixel (" << c << ", " << r << "): " << measured << " vs " << expected;
    }
}

INSTANTIATE_TEST_SUITE_P(Distances, ThinFoil,
                         ::testing::Values(FoilGeometry{"Parallel", 1.5, 1.5, 10e-6, false},
                                           FoilGeometry{"ParallelFarDetector", 0.5, 30.0, 10e-6, false},
                                           FoilGeometry{"Cone0p1m", 0.1, 0.1, 100e-6, true},
                                           FoilGeometry{"Cone1p5m", 1.5, 0.1, 200e-6, true},
                                           FoilGeometry{"Cone30m", 30.0, 0.1, 2.5e-3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
