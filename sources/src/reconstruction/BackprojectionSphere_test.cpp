#include "BackprojectionKernelCPU.h"
#include "ReconstructionFilters.h"
#include "SphereTestData_test.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>

namespace {

recon::test::SphereScan scanOf(int volume, int width, int angles, double radius, double magnification) {
  recon::test::SphereScan scan;
  scan.volume = volume;
  scan.width = width;
  scan.angles = angles;
  scan.radius = radius;
  scan.magnification = magnification;
  return scan;
}

class SphereReconstruction : public ::testing::TestWithParam<recon::test::SphereScan> {};

// Filtered back-projection of closed-form sphere projections through matrices
// that map voxels to pixels gives the sphere's attenuation inside and its edge
// at the right radius, whatever the detector sampling and number of angles.
TEST_P(SphereReconstruction, RecoversTheAttenuationAndTheEdge) {
  const recon::test::SphereScan scan = GetParam();
  std::vector<float> p = scan.lineIntegrals();
  rampFilterCPU(p, scan.height(), scan.width, 0.999f);
  std::vector<float> columns(p.size());
  recon::toColumnOrder(p.data(), scan.width, scan.height(), columns.data());
  std::vector<float> rows;
  for (int a = 0; a < scan.angles; ++a) rows.insert(rows.end(), columns.begin(), columns.end());
  const std::vector<recon::ProjectionMatrix> matrices =
      recon::toProjectionMatrices(scan.matrices(), 0, size_t(scan.angles));
  recon::RowBatch batch;
  batch.values = rows.data();
  batch.matrices = matrices.data();
  batch.count = scan.angles;
  batch.width = scan.width;
  batch.nRows = scan.height();

  const int n = scan.volume;
  std::vector<float> volume(size_t(n) * n * n, 0.0f);
  const int savedThreads = omp_get_max_threads();
  omp_set_num_threads(2);  // a small volume: more threads only add waiting on a busy machine
  recon::backprojectSlab(batch, 0, n, n, n, volume.data());
  omp_set_num_threads(savedThreads);

  const recon::test::SphereMeasure m = recon::test::measureSphere(scan, volume, scan.attenuationScale());
  EXPECT_TRUE(std::abs(m.contrast / scan.mu - 1.0) < 0.02) << m.contrast / scan.mu;
  EXPECT_TRUE(std::abs(m.edgeRadius - scan.radius) < 1.0) << m.edgeRadius;
}

INSTANTIATE_TEST_SUITE_P(Geometries, SphereReconstruction,
                         ::testing::Values(scanOf(48, 96, 180, 16.0, 1.0), scanOf(40, 128, 120, 12.0, 2.0),
                                           scanOf(32, 40, 90, 9.0, 1.0), scanOf(36, 110, 150, 11.0, 2.5)));

}  // namespace
