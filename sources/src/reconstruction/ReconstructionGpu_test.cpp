// The engine with useGPU set: where a device answers, its results against the
// CPU path's (a twin test, skipped here without a GPU); without one, the CPU
// path runs and the log says so.

#include "common/core/Log.h"
#include "Reconstruction.h"
#include "ReconstructionGpu.h"
#include "ReconstructionMath.h"
#include "ReconstructionTestFiles_test.h"
#include "SphereTestData_test.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class ReconstructionGpu : public ::testing::Test {
protected:
  // The sphere scan preprocessed and back-projected; returns the volume.
  std::vector<float> reconstruct(bool useGPU, bool ramp, std::string* processed = nullptr) {
    const std::string tag = useGPU ? "gpu" : "cpu";
    const std::vector<float> radiograph = scan.radiograph(2.0f, 0.5f);
    const int w = scan.width, h = scan.height();
    const std::vector<float> flat(size_t(w) * h, 2.0f), dark(size_t(w) * h, 0.5f);
    auto e = std::make_shared<Reconstruction>();
    e->tmpDirectory = dir.file("tmp_" + tag);
    e->setInputs(recon::test::writeSeries(dir.path() / "proj", "proj",
                                          std::vector<std::vector<float>>(size_t(scan.angles), radiograph), w, h),
                 scan.matrices(), recon::test::writeSeries(dir.path() / "ref", "ref", {flat}, w, h),
                 recon::test::writeSeries(dir.path() / "dark", "dark", {dark}, w, h));
    e->Nthreads = 4;
    e->useGPU = useGPU;
    e->doRampFilter = ramp;
    e->minTransmission = recon::kMinimumTransmission;
    e->pixelSizeAtRotationAxis = float(scan.axisPixel);
    e->angleRange = 180.0f;
    e->setOutputPrefix(dir.file("rec_" + tag));
    e->volumeSizeX = e->volumeSizeY = e->volumeSizeZ = scan.volume;
    e->preprocessing();
    e->backprojection();
    if (processed) *processed = e->processedProjectionsPath;
    return recon::test::readFloats(e->volumePath());
  }

  kvr::test::TempDir dir;
  recon::test::SphereScan scan;
};

TEST_F(ReconstructionGpu, FallsBackToTheCpuAndSaysSoWithoutADevice) {
  if (recon::gpuPathAvailable()) GTEST_SKIP() << "a GPU is present";
  kvr::log::CaptureSink log;
  const std::vector<float> gpu = reconstruct(true, true);
  EXPECT_TRUE(log.contains("the radiograph preprocessing asked for the GPU"));
  EXPECT_TRUE(log.contains("the back-projection asked for the GPU"));
  EXPECT_TRUE(log.contains("running it on the CPU"));
  EXPECT_EQ(gpu, reconstruct(false, true));
}

// Without the ramp no padding is involved: the twins agree to float rounding
// and pick the same pixels, so the volumes match closely.
TEST_F(ReconstructionGpu, DeviceMatchesTheCpuPathWithoutRamp) {
  if (!recon::gpuPathAvailable()) GTEST_SKIP() << "no GPU on this machine";
  std::string cpuProcessed, gpuProcessed;
  const std::vector<float> cpu = reconstruct(false, false, &cpuProcessed);
  const std::vector<float> gpu = reconstruct(true, false, &gpuProcessed);
  const std::vector<float> a = recon::test::readFloats(cpuProcessed), b = recon::test::readFloats(gpuProcessed);
  ASSERT_EQ(a.size(), b.size());
  for (size_t k = 0; k < a.size(); ++k) ASSERT_TRUE(std::abs(a[k] - b[k]) <= 1e-5f * (1.0f + std::abs(a[k]))) << k;
  ASSERT_EQ(cpu.size(), gpu.size());
  for (size_t k = 0; k < cpu.size(); ++k) {
    ASSERT_TRUE(std::abs(cpu[k] - gpu[k]) <= 1e-4f * (1.0f + std::abs(cpu[k]))) << k;
  }
}

// With the ramp both paths pad their rows the same way; the sphere comes out
// with the CPU path's contrast.
TEST_F(ReconstructionGpu, DeviceReconstructsTheSphereLikeTheCpuPath) {
  if (!recon::gpuPathAvailable()) GTEST_SKIP() << "no GPU on this machine";
  const recon::test::SphereMeasure cpu = recon::test::measureSphere(scan, reconstruct(false, true), scan.voxelSize());
  const recon::test::SphereMeasure gpu = recon::test::measureSphere(scan, reconstruct(true, true), scan.voxelSize());
  EXPECT_TRUE(std::abs(gpu.contrast / cpu.contrast - 1.0) < 0.02) << gpu.contrast << " vs " << cpu.contrast;
  EXPECT_TRUE(std::abs(gpu.edgeRadius - cpu.edgeRadius) < 0.5) << gpu.edgeRadius << " vs " << cpu.edgeRadius;
}

}  // namespace
