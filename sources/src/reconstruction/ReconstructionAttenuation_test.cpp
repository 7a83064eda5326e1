// The volume holds attenuation coefficients in 1/m: radiographs of a sphere
// that fills most of the detector, computed in closed form for parallel and
// cone beams, reconstructed by the engine through its files, give the sphere's
// mu inside, zero in the air around it and no cupping, whatever the
// magnification, scan range, voxel size and filter settings.

#include "AttenuationScale.h"
#include "Reconstruction.h"
#include "ReconstructionTestFiles_test.h"
#include "SphereAcquisition.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using recon::test::SphereAcquisition;

// Parallel and cone beam, scan range, magnification, voxel size, filters.
struct AttenuationCase {
  const char* name;
  double sourceDistance;  // 0: parallel beam
  double magnification;
  double angleRange;
  double voxelFactor;
  float apodizationStart;
  float deltaOverBeta;
  // The air is checked from 3 voxels beyond the edge, which the edge response
  // of the default roll-off has left; a smoother one rings farther out.
  bool checkAir = true;
};

SphereAcquisition acquisitionOf(const AttenuationCase& c) {
  SphereAcquisition a;
  a.sourceDistance = c.sourceDistance;
  a.magnification = c.magnification;
  a.angleRange = c.angleRange;
  a.voxelFactor = c.voxelFactor;
  return a;
}

// Region means over the slab, as fractions of mu: the sphere's centre
// (r < 0.3 R), a shell near its edge (0.7 R < r < 0.85 R) and the air around it
// (3 voxels beyond the edge, inside the field every projection sees).
struct RegionMeans {
  double centre = 0.0, shell = 0.0, air = 0.0;
};

RegionMeans measure(const SphereAcquisition& a, const std::vector<float>& volume) {
  const int n = a.volume();
  const double r = a.radius(), field = 0.43 * a.width * a.axisPixel();
  double sum[3] = {0, 0, 0};
  int count[3] = {0, 0, 0};
  for (int z = 0; z < a.slices; ++z)
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const glm::dvec3 p = a.voxelCentre(x, y, z);
        const double toCentre = glm::length(p - glm::dvec3(a.offsetX, a.offsetY, 0.0));
        const double toAxis = std::hypot(p.x, p.y);
        const double v = volume[(size_t(z) * n + y) * n + x];
        int region = -1;
        if (toCentre < 0.3 * r) region = 0;
        if (toCentre > 0.7 * r && toCentre < 0.85 * r) region = 1;
        if (toCentre > r + 3 * a.voxel() && toAxis < field) region = 2;
        if (region >= 0) sum[region] += v, ++count[region];
      }
  RegionMeans m;
  m.centre = sum[0] / count[0] / a.mu;
  m.shell = sum[1] / count[1] / a.mu;
  m.air = sum[2] / count[2] / a.mu;
  return m;
}

class AttenuationVolume : public ::testing::TestWithParam<AttenuationCase> {};

TEST_P(AttenuationVolume, HoldsTheSpheresMuInsideAndZeroAround) {
  const AttenuationCase c = GetParam();
  const SphereAcquisition a = acquisitionOf(c);
  const int w = a.width, h = a.height;
  const float flat = 1000.0f, dark = 100.0f;
  std::vector<std::vector<float>> radiographs;
  for (int k = 0; k < a.angles; ++k) {
    std::vector<float> p = a.lineIntegrals(k);
    for (float& v : p) v = dark + (flat - dark) * std::exp(-v);
    radiographs.push_back(std::move(p));
  }
  kvr::test::TempDir dir;
  auto e = std::make_shared<Reconstruction>();
  e->tmpDirectory = dir.file("tmp");
  e->setInputs(recon::test::writeSeries(dir.path() / "proj", "proj", radiographs, w, h, a.pixel), a.matrices(),
               recon::test::writeSeries(dir.path() / "ref", "ref", {std::vector<float>(size_t(w) * h, flat)}, w, h,
                                        a.pixel),
               recon::test::writeSeries(dir.path() / "dark", "dark", {std::vector<float>(size_t(w) * h, dark)}, w, h,
                                        a.pixel));
  e->Nthreads = 4;
  e->apodizationStart = c.apodizationStart;
  e->deltaOverBeta = c.deltaOverBeta;
  e->sampleCameraDist = 0.1f;
  e->waveLength = 5e-11f;
  e->pixelSizeAtRotationAxis = float(a.axisPixel());
  e->angleRange = float(a.angleRange);
  e->setOutputPrefix(dir.file("rec"));
  e->volumeSizeX = e->volumeSizeY = a.volume();
  e->volumeSizeZ = a.slices;
  e->preprocessing();
  e->backprojection();

  const std::vector<float> volume = recon::test::readFloats(e->volumePath());
  ASSERT_EQ(volume.size(), size_t(a.volume()) * a.volume() * a.slices);
  const RegionMeans m = measure(a, volume);
  EXPECT_TRUE(std::abs(m.centre - 1.0) < 0.02) << "centre " << m.centre;
  EXPECT_TRUE(std::abs(m.shell - 1.0) < 0.02) << "shell " << m.shell;
  EXPECT_TRUE(std::abs(m.shell - m.centre) < 0.01) << "cupping " << m.shell - m.centre;
  if (c.checkAir) {
    EXPECT_TRUE(std::abs(m.air) < 0.01) << "air " << m.air;
  }
}

// Cone beams: the sphere's radius over the source distance is 0.07 (a half
// cone angle of 5 degrees over the detector).
INSTANTIATE_TEST_SUITE_P(
    Geometries, AttenuationVolume,
    ::testing::Values(AttenuationCase{"parallel", 0.0, 1.0, 180.0, 1.0, 0.5f, 0.0f},
                      AttenuationCase{"parallelMagnified", 0.0, 2.5, 180.0, 1.0, 0.5f, 0.0f},
                      AttenuationCase{"parallelFullTurn", 0.0, 1.0, 360.0, 1.0, 0.5f, 0.0f},
                      AttenuationCase{"parallelCoarseVoxels", 0.0, 1.0, 180.0, 1.5, 0.5f, 0.0f},
                      AttenuationCase{"parallelSmoothFilter", 0.0, 1.0, 180.0, 1.0, 0.2f, 0.0f, false},
                      AttenuationCase{"parallelPhaseRetrieval", 0.0, 1.0, 180.0, 1.0, 0.5f, 500.0f},
                      AttenuationCase{"cone", 0.05, 1.0, 360.0, 1.0, 0.5f, 0.0f},
                      AttenuationCase{"coneMagnified", 0.02, 2.5, 360.0, 1.0, 0.5f, 0.0f},
                      AttenuationCase{"coneMagnifiedCoarseVoxels", 0.02, 2.5, 360.0, 1.5, 0.5f, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// pi over the projections for a half or a full turn; an arc shorter than half a
// turn weighs its own angular steps; over the pixel at the axis in metres.
TEST(AttenuationScale, SharesHalfATurnBetweenTheProjections) {
  const double pi = 3.141592653589793;
  struct {
    int n;
    float range;
    double expected;
  } cases[] = {{360, 360.0f, pi / (360 * 5e-5)}, {180, 180.0f, pi / (180 * 5e-5)}, {400, 220.0f, pi / (400 * 5e-5)},
               {90, 90.0f, (pi / 2) / (90 * 5e-5)}};
  for (const auto& c : cases) {
    const double scale = recon::attenuationScale(c.n, c.range, 5e-5f);
    EXPECT_TRUE(std::abs(scale / c.expected - 1.0) < 1e-6) << c.n << " " << c.range << ": " << scale;
  }
}

}  // namespace
