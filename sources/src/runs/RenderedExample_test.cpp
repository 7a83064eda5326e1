// The closed loop on the bundled example (a 10 mm water sphere holding a 2 mm
// aluminium rod, cone beam, 60 kV tungsten tube): rendered by RenderRun and
// reconstructed by ReconstructionSetup from the same World, each material comes
// out at the effective attenuation of the detected spectrum, taken from
// xraylib at the mean energy of every band, weighted by the band's counts.

#include "runs/ReconstructionSetup.h"
#include "runs/RenderRun.h"

#include "common/mesh/MeshManager.h"
#include "world/elements/PeriodicTable.h"
#include "reconstruction/ReconstructionTestFiles_test.h"
#include "renderer/spectrum/Spectrum.h"
#include "world/World.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <xraylib.h>

#include <cmath>

namespace {

namespace fs = boost::filesystem;

const char* const kExample = "water_sphere_cone";

// The example's project folder copied into `to`, its World read from there.
World exampleWorld(const fs::path& to) {
  const std::string resources = PELORIX_RESOURCES_DIR;
  const fs::path example = fs::path(resources) / "examples" / kExample;
  fs::create_directories(to);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(example)) {
    const fs::path target = to / fs::relative(entry.path(), example);
    if (fs::is_directory(entry.path())) {
      fs::create_directories(target);
    } else {
      fs::copy_file(entry.path(), target);
    }
  }
  PeriodicTable::getInstance(false).load(resources);
  MeshManager::getInstance().reset(to / "data", fs::path(resources) / "meshes");
  World world;
  world.setPaths(resources, to.string());
  if (world.readProjectFile((to / (std::string(kExample) + ".vexa")).string()) != ReadStatus(0))
    throw std::runtime_error("the example project cannot be read");
  return world;
}

// -ln(sum w_i exp(-mu_i L) / sum w_i) / L over the bands.
double effectiveAttenuation(const std::vector<double>& weights, const std::vector<double>& mu, double length) {
  double total = 0.0, passed = 0.0;
  for (size_t i = 0; i < mu.size(); ++i) {
    total += weights[i];
    passed += weights[i] * std::exp(-mu[i] * length);
  }
  return -std::log(passed / total) / length;
}

// xraylib's attenuation (1/m) of a compound (density in kg/m3) at the bands' mean energies.
std::vector<double> bandAttenuation(const Spectrum& s, const char* compound, double density) {
  std::vector<double> mu;
  for (const SpectrumComponent& c : s.components)
    mu.push_back(CS_Total_CP(compound, c.meanEnergy / 1000.0, nullptr) * density * 0.1);
  return mu;
}

TEST(RenderedExample, ReconstructsTheEffectiveAttenuationOfWaterAndAluminium) {
  kvr::test::TempDir dir;
  World world = exampleWorld(dir.path() / kExample);
  world.projectionsDirectory = dir.file("projections");
  world.reconstructionDirectory = dir.file("reconstruction");
  world.setNcpu(4, false);
  world.setGPUids({}, false);
  world.n = 90;             // of 180: enough for region means, in half the rendering time
  world.volumeSize_z = 16;  // a slab across the middle of the sphere and the rod
  RunControl control;
  runs::RenderRun(world, control).acquire(world.projectionsDirectory);
  const std::vector<float> volume = recon::test::readFloats(runs::ReconstructionSetup(world).run(-1, control));

  const int n = world.volumeSize_x, slices = world.volumeSize_z;
  ASSERT_EQ(world.volumeSize_y, n);
  ASSERT_EQ(volume.size(), size_t(n) * n * slices);
  double sum[3] = {0, 0, 0};
  int count[3] = {0, 0, 0};
  for (int z = 0; z < slices; ++z)
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        // mm from the rotation axis, which runs through the volume's centre
        const double r = std::hypot(x - (n - 1) / 2.0, y - (n - 1) / 2.0) * world.voxelSize_x * 1000.0;
        int region = -1;
        if (r < 0.7) region = 0;             // aluminium
        if (r > 2.0 && r < 4.0) region = 1;  // water
        if (r > 5.5 && r < 5.9) region = 2;  // air inside the field of view
        if (region >= 0) sum[region] += volume[(size_t(z) * n + y) * n + x], ++count[region];
      }
  const double aluminium = sum[0] / count[0], water = sum[1] / count[1], air = sum[2] / count[2];

  Spectrum spectrum;
  spectrum.init(world);
  std::vector<double> weights;
  for (const SpectrumComponent& c : spectrum.components) weights.push_back(c.counts);
  const std::vector<double> muWater = bandAttenuation(spectrum, "H2O", 1000.0);
  const std::vector<double> muAl = bandAttenuation(spectrum, "Al", 2699.0);
  // Beam hardening puts the water between its value for a thin slab and the
  // one for the sphere's 10 mm diameter, near the latter; the rod's rays
  // first cross about 8 mm of water.
  const double waterSphere = effectiveAttenuation(weights, muWater, 0.01);
  std::vector<double> behindWater = weights;
  for (size_t i = 0; i < weights.size(); ++i) behindWater[i] *= std::exp(-muWater[i] * 0.008);
  const double aluminiumRod = effectiveAttenuation(behindWater, muAl, 0.002);
  EXPECT_TRUE(std::abs(water / waterSphere - 1.0) < 0.03) << water << " vs " << waterSphere << " 1/m";
  EXPECT_TRUE(std::abs(aluminium / aluminiumRod - 1.0) < 0.03) << aluminium << " vs " << aluminiumRod << " 1/m";
  EXPECT_TRUE(std::abs(air) < 0.01 * waterSphere) << air << " 1/m";
}

}  // namespace
