// The phase-contrast example must show what it is about: its first Fresnel
// fringe spans several pixels, and its sphere's phase does not jump by a
// large part of a turn across the pixel at the rim, or the image rings.

#include "renderer/wave/FresnelGeometry.h"
#include "common/mesh/MeshManager.h"
#include "RendererTestSupport_test.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(PhaseContrastExample, ResolvesItsFringesAndItsRim) {
  render::test::loadElements();
  const boost::filesystem::path folder = std::string(PELORIX_RESOURCES_DIR) + "/examples/phase_contrast_mono";
  const std::string project = (folder / "phase_contrast_mono.vexa").string();
  if (!boost::filesystem::exists(project)) GTEST_SKIP() << "examples not written";
  MeshManager::getInstance().reset(folder / "data", boost::filesystem::path(PELORIX_RESOURCES_DIR) / "meshes");
  World w;
  w.setPaths(PELORIX_RESOURCES_DIR, folder.string());
  ASSERT_LE(static_cast<int>(w.readProjectFile(project)), 1);
  ASSERT_EQ(w.sampleComponents.size(), 1u);
  const double lambda = 1.9864456832693028e-25 / (w.source.energy * 1.60217657e-19);
  const double pixel = w.getPixelSizeX();
  EXPECT_TRUE(fresnelFringeSize(lambda, w.d0, w.d1) >= 3.0 * pixel)
      << fresnelFringeSize(lambda, w.d0, w.d1) / pixel << " pixels";

  // Phase 2 pi delta t / lambda of the chord through the rim pixel (object
  // plane); the built-in sphere is 1 mm across in its own units (mm).
  const ObjectSample& sphere = w.sampleComponents[0].objectSample;
  const double radius = 0.5 * sphere.scale.x;
  const double objectPixel = pixel * w.d0 / (w.d0 + w.d1);
  const double delta = sphere.getDelta(lambda);
  const double rimPhase = 2.0 * M_PI * delta * 2.0 * std::sqrt(2.0 * radius * objectPixel) / lambda;
  EXPECT_TRUE(rimPhase < M_PI / 2.0) << rimPhase << " rad";
}

}  // namespace
