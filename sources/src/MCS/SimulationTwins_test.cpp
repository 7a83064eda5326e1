// The GPU batch against the CPU batch on the same scene and seeds: the same
// per-photon functions must give the same photons and images. Runs where a
// CUDA device is present and skips cleanly elsewhere.
#include <gtest/gtest.h>

#include "common/core/Device.h"
#include "MCS/EngineScene_test.h"
#include "MCS/global/GpuServices.h"
#include "common/testsupport/TempDir.h"

using namespace mcs;
using namespace mcs::test;

namespace {

// A water sphere run once on the chosen path; returns the detected photons' images.
std::pair<std::vector<float>, std::vector<float>> runSphere(bool gpu, const std::string& folder,
                                                           std::vector<Particle>& photons) {
  EngineGeometry g;
  g.batch = 4096;
  g.aperture = 0.075;
  EngineScene scene(g, folder, gpu);
  scene.addWater(sphereTriangles(0.05f, 12, 16), glm::vec3(0), glm::vec3(1));
  scene.prepare();
  scene.engine.run();
  if (gpu) scene.engine.particleBuilder->copyParticlesToHost();
  const ParticleBuilder& store = *scene.engine.particleBuilder;
  photons.assign(store.particles, store.particles + store.nbParticles);
  auto images = std::make_pair(scene.panel->get_directImage(), scene.panel->get_scatterImage());
  scene.engine.releaseObjects();
  scene.engine.deleteMaterialsTables();
  scene.engine.releaseParameters();
  return images;
}

}  // namespace

TEST(SimulationTwins, GpuBatchMatchesCpuBatch) {
#ifdef KVR_HAVE_CUDA
  if (kvr::cudaDeviceCount() == 0) GTEST_SKIP() << "no CUDA device";
  set_gpu_device(0, 3.0f);
  kvr::test::TempDir folder;
  std::vector<Particle> cpu, gpu;
  const auto cpuImages = runSphere(false, folder.path().string(), cpu);
  const auto gpuImages = runSphere(true, folder.path().string(), gpu);
  ASSERT_EQ(cpu.size(), gpu.size());
  // Fused multiply-adds on the device may let a rare photon take another branch;
  // nearly all must end in the same state at the same place.
  int different = 0;
  for (std::size_t i = 0; i < cpu.size(); ++i)
    different += cpu[i].status != gpu[i].status || glm::length(cpu[i].position - gpu[i].position) > 1e-4f;
  EXPECT_TRUE(different < static_cast<int>(cpu.size() / 100)) << different;
  double cpuSum = 0, gpuSum = 0;
  for (std::size_t i = 0; i < cpuImages.first.size(); ++i) {
    cpuSum += cpuImages.first[i] + cpuImages.second[i];
    gpuSum += gpuImages.first[i] + gpuImages.second[i];
  }
  EXPECT_TRUE(std::abs(cpuSum - gpuSum) < 0.02 * cpuSum) << cpuSum << " vs " << gpuSum;
#else
  GTEST_SKIP() << "built without CUDA";
#endif
}
