/*
 * Runs the reconstruction from image files on disk to the raw volume file, then measures the
 * sphere in that volume against the values the simulated scan was built from.
 */
#include "Reconstruction.h"
#include "ReconstructionTestFiles_test.h"
#include "SphereTestData_test.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The whole run through files: transmission images of a sphere with a flat of 2
// and a dark of 0.5, preprocessed and back-projected, give the sphere's
// attenuation (1/m) inside and its edge within a voxel.
TEST(ReconstructionPipeline, ReconstructsAnAnalyticSphereFromItsRadiographs) {
  kvr::test::TempDir dir;
  const recon::test::SphereScan scan;
  // The levels 2 and 0.5 must match the flat and dark images below, or the correction would leave
  // an offset in the attenuation.
  const std::vector<float> radiograph = scan.radiograph(2.0f, 0.5f);
  const int w = scan.width, h = scan.height();
  const std::vector<float> flat(size_t(w) * h, 2.0f), dark(size_t(w) * h, 0.5f);

  auto engine = std::make_shared<Reconstruction>();
  engine->tmpDirectory = dir.file("tmp");
  // One radiograph serves every angle, since a centred sphere looks the same from all of them;
  // only the matrices differ.
  engine->setInputs(recon::test::writeSeries(dir.path() / "proj", "proj",
                                             std::vector<std::vector<float>>(size_t(scan.angles), radiograph), w, h),
                    scan.matrices(), recon::test::writeSeries(dir.path() / "ref", "ref", {flat, flat}, w, h),
                    recon::test::writeSeries(dir.path() / "dark", "dark", {dark}, w, h));
  engine->Nthreads = 4;
  engine->apodizationStart = 0.999f;
  engine->pixelSizeAtRotationAxis = float(scan.axisPixel);
  engine->angleRange = 180.0f;
  engine->setOutputPrefix(dir.file("rec"));
  engine->volumeSizeX = engine->volumeSizeY = engine->volumeSizeZ = scan.volume;
  // Must come first: the back-projection reads the stack this step leaves.
  engine->preprocessing();
  engine->backprojection();

  const int n = scan.volume;
  const std::vector<float> volume =
      recon::test::readFloats(dir.file("rec_" + std::to_string(n) + "x" + std::to_string(n) + "x" +
                                       std::to_string(n) + ".raw"));
  // Stops here on a short or missing volume, before the measurement uses it.
  ASSERT_EQ(volume.size(), size_t(n) * n * n);
  const recon::test::SphereMeasure m = recon::test::measureSphere(scan, volume, scan.voxelSize());
  // The ratio must lie strictly between 0.98 and 1.02, so 1.015 passes and 1.03 fails.
  EXPECT_TRUE(std::abs(m.contrast / scan.mu - 1.0) < 0.02) << m.contrast / scan.mu;
  EXPECT_TRUE(std::abs(m.edgeRadius - scan.radius) < 1.0) << m.edgeRadius;
}

}  // namespace
