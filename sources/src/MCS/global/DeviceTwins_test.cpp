/*
 * Feeds 256 reproducible inputs to the same computation on the device and on the host and compares
 * the results field by field. The cross-section tables are built once on the host and then copied,
 * so both sides start from the same data. Without CUDA at build time, or without a device at run
 * time, the test is skipped.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/core/Device.h"
#include "MCS/global/DeviceTwins_test.h"
#include "MCS/processes/CrossSectionsBuilder.h"
#include "MCS/processes/RayleighTestData_test.h"
#include "common/testsupport/TempDir.h"

using namespace mcs;
using namespace mcs::test;

namespace {

std::vector<TwinInput> twinInputs() {
  std::vector<TwinInput> inputs;
  // A fixed seed makes the rays the same on each run. This generator advances across the loop,
  // while every input also gets its own starting state.
  KissState seedState = kissStateFromSeed(99);
  for (int i = 0; i < 256; ++i) {
    TwinInput in;
    in.state = kissStateFromSeed(static_cast<uint32_t>(i * 7919));
    const float a = kiss_uniform(seedState) * 6.2831853f, b = kiss_uniform(seedState) * 2.0f - 1.0f;
    // With b as the z component, the other two have squared length 1 - b * b, so the direction has
    // length 1.
    in.direction = glm::vec3(std::sqrt(1 - b * b) * std::cos(a), std::sqrt(1 - b * b) * std::sin(a), b);
    // Starts two units back along the ray, which therefore crosses the plane z = 0 at distance 2,
    // at the random x and y offset.
    in.origin = -2.0f * in.direction + glm::vec3(kiss_uniform(seedState) - 0.5f, kiss_uniform(seedState) - 0.5f, 0);
    inputs.push_back(in);
  }
  return inputs;
}

bool close(float a, float b) { return std::abs(a - b) <= 1e-5f * std::max(1.0f, std::abs(b)); }

}  // namespace

// The host evaluation is the reference: exact for the integer generator,
// within float rounding (fused multiply-adds on the device) for the rest.
TEST(DeviceTwins, KernelsAndHostLoopsComputeTheSame) {
#ifdef KVR_HAVE_CUDA
  if (kvr::cudaDeviceCount() == 0) GTEST_SKIP() << "no CUDA device";
  // Water and lead; every process enabled.
  std::vector<uint16_t> nbElements{2, 1}, first{0, 2}, Z{1, 8, 82};
  std::vector<float> density{6.6853e19f, 3.3428e19f, 3.3e19f};
  // Holds pointers into the vectors, which must outlive it and keep their size.
  const MaterialsTable materials{2, 3, nbElements.data(), first.data(), Z.data(), density.data()};
  kvr::test::TempDir folder;
  // The files must exist before build, which is given this folder.
  test::writeRayleighFiles(folder.path().string(), test::xraylibRayleighArrays());
  uint8_t flags[3] = {1, 1, 1};
  GlobalSimulationParameters params;
  params.processFlags = flags;
  CrossSectionsBuilder tables;
  tables.build(materials, params, folder.path().string());
  // Has to follow build and come before deviceTable is handed to the kernels.
  tables.copy_cs_table_cpu2gpu();

  const std::vector<TwinInput> inputs = twinInputs();
  const std::vector<TwinOutput> device = runTwinsOnDevice(inputs, materials, tables.deviceTable);
  for (size_t i = 0; i < inputs.size(); ++i) {
    const TwinOutput host = twinCompute(inputs[i], materials, tables.hostTable);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(device[i].draws[d], host.draws[d]) << i;
    EXPECT_TRUE(close(device[i].triangleDistance, host.triangleDistance)) << i;
    EXPECT_TRUE(close(device[i].boxDistance, host.boxDistance)) << i;
    // The face is a discrete choice, so it must match exactly even where the distances may differ
    // slightly.
    EXPECT_EQ(device[i].boxFace, host.boxFace) << i;
    EXPECT_TRUE(glm::length(device[i].rotated - host.rotated) < 1e-5f) << i;
    EXPECT_TRUE(close(device[i].loglog, host.loglog)) << i;
    // Scaled up because close is absolute below 1: values near 1e-22 would otherwise pass whatever
    // they were.
    EXPECT_TRUE(close(device[i].comptonPerAtom * 1e22f, host.comptonPerAtom * 1e22f)) << i;
    EXPECT_TRUE(close(device[i].photoPerAtom * 1e22f, host.photoPerAtom * 1e22f)) << i;
    EXPECT_TRUE(close(device[i].scattered.energy, host.scattered.energy)) << i;
    EXPECT_EQ(device[i].scattered.status, host.scattered.status) << i;
    EXPECT_TRUE(close(device[i].materialCompton, host.materialCompton)) << i;
    EXPECT_TRUE(close(device[i].materialPhoto, host.materialPhoto)) << i;
    EXPECT_TRUE(close(device[i].tableRayleigh, host.tableRayleigh)) << i;
    EXPECT_TRUE(glm::length(device[i].coherent.direction - host.coherent.direction) < 1e-4f) << i;
  }
#else
  GTEST_SKIP() << "built without CUDA";
#endif
}
