// The closed loop: the bundled example (a 10 mm water sphere holding a 2 mm
// aluminium rod, cone beam, tungsten tube) rendered by the renderer, then
// reconstructed by the engine with matrices built from the same World, gives
// each material the effective attenuation of the detected spectrum: xraylib's
// attenuation at the mean energy of every band of the spectrum, weighted by
// the band's detected counts.

#include "MeshManager.h"
#include "PeriodicTable.h"
#include "Reconstruction.h"
#include "ReconstructionTestFiles.h"
#include "Renderer.h"
#include "Spectrum.h"
#include "World.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <xraylib.h>

#include <cmath>
#include <cstdio>

namespace fs = boost::filesystem;

namespace {

const char* const kExample = "water_sphere_cone";

// Voxel (x, y, z) of a slab of `slices` slices around the central plane, in
// the scene: x and y span the plane of rotation (scene x and z), z runs along
// the rotation axis (scene y), the volume centred on the axis.
glm::dmat4 voxelToScene(int size, int slices, double voxel) {
  glm::dmat4 m(0.0);
  m[0][0] = voxel;
  m[1][2] = voxel;
  m[2][1] = voxel;
  m[3] = glm::dvec4(-(size - 1) / 2.0 * voxel, -(slices - 1) / 2.0 * voxel, -(size - 1) / 2.0 * voxel, 1.0);
  return m;
}

ImageFileList series(const fs::path& dir, const std::string& prefix, int count) {
  ImageFileList list;
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "%s_%04d.tif", prefix.c_str(), i);
    list.addPath(dir / name);
  }
  return list;
}

// -ln(sum w_i exp(-mu_i L) / sum w_i) / L for the bands' weights and mu (1/m).
double effectiveAttenuation(const std::vector<double>& weights, const std::vector<double>& mu, double length) {
  double total = 0.0, passed = 0.0;
  for (size_t i = 0; i < mu.size(); ++i) {
    total += weights[i];
    passed += weights[i] * std::exp(-mu[i] * length);
  }
  return -std::log(passed / total) / length;
}

// xraylib's attenuation (1/m) of a compound at the bands' mean energies.
std::vector<double> bandAttenuation(const Spectrum& s, const char* compound, double density) {
  std::vector<double> mu;
  for (const SpectrumComponent& c : s.components)
    mu.push_back(CS_Total_CP(compound, c.meanEnergy / 1000.0, nullptr) * density * 0.1);  // cm2/g * kg/m3 / 10
  return mu;
}

TEST(RenderedExample, ReconstructsTheEffectiveAttenuationOfWaterAndAluminium) {
  kvr::test::TempDir dir;
  const fs::path project = dir.path() / kExample;
  const std::string resources = PELORIX_RESOURCES_DIR;
  const fs::path example = fs::path(resources) / "examples" / kExample;
  fs::create_directories(project);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(example)) {
    const fs::path to = project / fs::relative(entry.path(), example);
    if (fs::is_directory(entry.path())) {
      fs::create_directories(to);
    } else {
      fs::copy_file(entry.path(), to);
    }
  }
  PeriodicTable::getInstance(false).load(resources);
  MeshManager::getInstance().reset(project / "data", fs::path(resources) / "meshes");
  World world;
  world.setPaths(resources, project.string());
  ASSERT_EQ(world.readProjectFile((project / (std::string(kExample) + ".vexa")).string()), ReadStatus(0));
  world.setNcpu(4, false);
  world.n = 90;  // of 180: enough for region means, and half the rendering time

  fs::create_directories(dir.path() / "out");
  Renderer renderer(world);
  renderer.render((dir.path() / "out").string() + "/");
  const Spectrum& spectrum = renderer.spectrum;

  const auto [projections, scenes, unused] = world.getMatrices();
  const int size = world.width, slices = 16;
  const double voxel = world.getPixelSizeAtRotationAxis();
  std::vector<glm::mat4> matrices;
  for (size_t i = 0; i < projections.size(); ++i)
    matrices.push_back(glm::mat4(projections[i] * scenes[i] * voxelToScene(size, slices, voxel)));

  auto e = std::make_shared<Reconstruction>();
  e->tmpDirectory = (dir.path() / "tmp").string();
  e->setInputs(series(dir.path() / "out", "proj", world.n), matrices, series(dir.path() / "out", "ref", world.Nrefs),
               series(dir.path() / "out", "dark", world.Ndarks));
  e->Nthreads = 4;
  e->apodizationStart = world.apodizationStart;
  e->minTransmission = world.minTransmission;
  e->pixelSizeAtRotationAxis = float(world.getPixelSizeAtRotationAxis());
  e->angleRange = float(world.angleRange);
  e->setOutputPrefix((dir.path() / "rec").string());
  e->volumeSizeX = e->volumeSizeY = size;
  e->volumeSizeZ = slices;
  e->preprocessing();
  e->backprojection();

  const std::vector<float> volume = recon::test::readFloats(e->volumePath());
  ASSERT_EQ(volume.size(), size_t(size) * size * slices);
  double sum[3] = {0, 0, 0};
  int count[3] = {0, 0, 0};
  for (int z = 0; z < slices; ++z)
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const glm::dvec4 p = voxelToScene(size, slices, voxel) * glm::dvec4(x, y, z, 1.0);
        const double r = std::hypot(p.x, p.z) * 1000.0;  // mm from the axis
        int region = -1;
        if (r < 0.7) region = 0;               // aluminium
        if (r > 2.0 && r < 4.0) region = 1;    // water
        if (r > 5.5 && r < 5.9) region = 2;    // air
        if (region >= 0) sum[region] += volume[(size_t(z) * size + y) * size + x], ++count[region];
      }
  const double aluminium = sum[0] / count[0], water = sum[1] / count[1], air = sum[2] / count[2];

  std::vector<double> weights;
  for (const SpectrumComponent& c : spectrum.components) weights.push_back(c.counts);
  const std::vector<double> muWater = bandAttenuation(spectrum, "H2O", 1000.0);
  const std::vector<double> muAl = bandAttenuation(spectrum, "Al", 2699.0);
  std::vector<double> behindWater = weights;  // the rod's rays cross about 8 mm of water
  for (size_t i = 0; i < weights.size(); ++i) behindWater[i] *= std::exp(-muWater[i] * 0.008);
  // The sphere's chords run up to its 10 mm diameter: beam hardening puts the
  // water between the thin-slab value and the 10 mm one, nearer the latter.
  const double waterSphere = effectiveAttenuation(weights, muWater, 0.01);
  const double aluminiumRod = effectiveAttenuation(behindWater, muAl, 0.002);
  EXPECT_TRUE(std::abs(water / waterSphere - 1.0) < 0.03) << water << " vs " << waterSphere << " 1/m";
  EXPECT_TRUE(std::abs(aluminium / aluminiumRod - 1.0) < 0.03) << aluminium << " vs " << aluminiumRod << " 1/m";
  EXPECT_TRUE(std::abs(air) < 0.01 * waterSphere) << air << " 1/m";
}

}  // namespace
