#include "BackprojectionKernelCPU.h"
#include "ReconstructionFilters.h"
#include "SphereTestData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Filtered back-projection of closed-form sphere projections through matrices
// that map voxels to pixels gives the sphere's attenuation inside and its edge
// at the right radius.
TEST(SphereReconstruction, RecoversTheAttenuationAndTheEdge) {
  const recon::test::SphereScan scan;
  std::vector<float> p = scan.lineIntegrals();
  rampFilterCPU(p, scan.height(), scan.width, 0.999f);
  std::vector<float> rows;
  for (int a = 0; a < scan.angles; ++a) rows.insert(rows.end(), p.begin(), p.end());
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
  for (int z = 0; z < n; ++z) recon::backprojectSlice(batch, z, n, n, volume.data() + size_t(z) * n * n);

  const recon::test::SphereMeasure m = recon::test::measureSphere(scan, volume);
  EXPECT_TRUE(std::abs(m.contrast / scan.mu - 1.0) < 0.02) << m.contrast / scan.mu;
  EXPECT_TRUE(std::abs(m.edgeRadius - scan.radius) < 1.0) << m.edgeRadius;
}

}  // namespace
