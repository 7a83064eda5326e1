#include "AttenuationScale.h"
#include "Reconstruction.h"
#include "ReconstructionTestFiles_test.h"
#include "common/image/LinkAtTemporary_test.h"
#include "common/testsupport/MessageOf.h"
#include "common/testsupport/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace {

// Three processed projections of 8 x 6 pixels written straight into the file the
// back-projection reads, with value 100 k + 10 v + u at pixel (u, v) of
// projection k, and matrices mapping voxel (x, y, z) to pixel (x + shift[k], z + lift).
class BackprojectionCPU : public ::testing::Test {
protected:
  static constexpr int kW = 8, kH = 6, kN = 3;
  const int shift[kN] = {0, 1, -2};

  void SetUp() override {
    engine = std::make_shared<Reconstruction>();
    engine->width = kW;
    engine->height = kH;
    engine->nProjections = kN;
    engine->processedProjectionsPath = dir.file("processed.raw");
    engine->outputPrefix = dir.file("rec");
    engine->volumeSizeX = kW;
    engine->volumeSizeY = 3;
    engine->volumeSizeZ = kH;
    engine->Nthreads = 2;
    engine->pixelSizeAtRotationAxis = 2e-4f;
    engine->angleRange = 180.0f;
    std::vector<float> values;
    for (int k = 0; k < kN; ++k)
      for (int v = 0; v < kH; ++v)
        for (int u = 0; u < kW; ++u) values.push_back(pixel(k, u, v));
    values[size_t(1) * kW * kH + 3 * kW + 2] = std::numeric_limits<float>::quiet_NaN();
    writeProcessed(values);
    setLift(0.0f);
  }

  static float pixel(int k, int u, int v) { return float(100 * k + 10 * v + u); }

  void writeProcessed(const std::vector<float>& values) {
    std::ofstream out(engine->processedProjectionsPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * 4));
  }

  void setLift(float lift) {
    engine->matrices.clear();
    for (int k = 0; k < kN; ++k) {
      glm::mat4 m(0.0f);
      m[0][0] = 1.0f;
      m[3][0] = float(shift[k]);
      m[2][1] = 1.0f;
      m[3][1] = lift;
      m[3][3] = 1.0f;
      engine->matrices.push_back(m);
    }
  }

  // The definition for these matrices: pixels on the detector, NaN skipped,
  // summed, then scaled once to 1/m.
  float expected(int x, int z) const {
    float sum = 0.0f;
    for (int k = 0; k < kN; ++k) {
      const int u = x + shift[k];
      const bool nan = k == 1 && u == 2 && z == 3;
      if (u >= 0 && u < kW && z >= 0 && z < kH && !nan) sum += pixel(k, u, z);
    }
    return sum * recon::attenuationScale(kN, 180.0f, 2e-4f);
  }

  kvr::test::TempDir dir;
  std::shared_ptr<Reconstruction> engine;
};

TEST_F(BackprojectionCPU, WritesTheScaledSumOfTheNearestPixelsAsAVolumeFile) {
  engine->backprojection();
  const std::vector<float> volume = recon::test::readFloats(dir.file("rec_8x3x6.raw"));
  ASSERT_EQ(volume.size(), size_t(kW) * 3 * kH);
  for (int z = 0; z < kH; ++z)
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < kW; ++x) EXPECT_EQ(volume[(size_t(z) * 3 + y) * kW + x], expected(x, z)) << x << y << z;
}

TEST_F(BackprojectionCPU, WritesASingleSliceWhosePositionIsInTheMatrices) {
  engine->outputPrefix = dir.file("slice_7");
  engine->volumeSizeZ = 1;
  setLift(3.0f);
  engine->backprojection();
  const std::vector<float> slice = recon::test::readFloats(dir.file("slice_7_8x3x1.raw"));
  ASSERT_EQ(slice.size(), size_t(kW) * 3);
  for (int x = 0; x < kW; ++x) EXPECT_EQ(slice[2 * kW + x], expected(x, 3)) << x;
}

TEST_F(BackprojectionCPU, LeavesVoxelsThatProjectOffTheDetectorAtZero) {
  setLift(40.0f);
  engine->backprojection();
  EXPECT_EQ(recon::test::readFloats(dir.file("rec_8x3x6.raw")), std::vector<float>(size_t(kW) * 3 * kH, 0.0f));
}

TEST_F(BackprojectionCPU, NeedsTheProcessedProjections) {
  fs::remove(engine->processedProjectionsPath);
  try {
    engine->backprojection();
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Backprojection couldn't be run, no preprocessed projections found.");
  }
}

TEST_F(BackprojectionCPU, RejectsFewerMatricesThanProjections) {
  engine->matrices.pop_back();
  EXPECT_THROW(engine->backprojection(), std::invalid_argument);
}

// Without the pixel size at the rotation axis the volume cannot be given in
// 1/m: the run is refused before any volume file is made.
TEST_F(BackprojectionCPU, RefusesToRunWithoutTheScalesGeometry) {
  for (float pixel : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    engine->pixelSizeAtRotationAxis = pixel;
    EXPECT_THROW(engine->backprojection(), std::invalid_argument) << pixel;
  }
  engine->pixelSizeAtRotationAxis = 1e-4f;
  engine->angleRange = 0.0f;
  try {
    engine->backprojection();
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("angle range"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(dir.file("rec_8x3x6.raw")));
}

TEST_F(BackprojectionCPU, FailsOnATruncatedProcessedFileAndRemovesTheVolume) {
  writeProcessed(std::vector<float>(size_t(kW) * kH, 1.0f));
  EXPECT_THROW(engine->backprojection(), std::runtime_error);
  EXPECT_FALSE(fs::exists(dir.file("rec_8x3x6.raw")));
}

TEST_F(BackprojectionCPU, CancelRemovesTheVolumeAndKeepsTheProcessedProjections) {
  recon::test::cancelWhen(engine, "Backprojection CPU", 2);
  engine->backprojection();
  EXPECT_TRUE(engine->isCanceled());
  EXPECT_FALSE(fs::exists(dir.file("rec_8x3x6.raw")));
  EXPECT_TRUE(fs::exists(engine->processedProjectionsPath));
}

// A volume appears under its name only once complete: a failed, interrupted or
// cancelled run leaves the previous volume as it was, and no partial file.
TEST_F(BackprojectionCPU, ARunThatDoesNotFinishKeepsThePreviousVolume) {
  const std::string volume = dir.file("rec_8x3x6.raw");
  kvr::test::writeFile(volume, "the previous volume");
  const auto unchanged = [&](const char* what) {
    EXPECT_EQ(kvr::test::readFile(volume), "the previous volume") << what;
    EXPECT_FALSE(recon::test::holdsTemporaryFile(dir.path())) << what;
  };
  {
    kvr::test::FileSizeLimit disk(100);  // the volume needs 576 bytes
    EXPECT_THROW(engine->backprojection(), std::runtime_error);
  }
  unchanged("full disk");
  recon::test::cancelWhen(engine, "Backprojection CPU", 2);
  engine->backprojection();
  ASSERT_TRUE(engine->isCanceled());
  unchanged("cancel");
  engine->canceled = false;
  engine->setProgressCallback([](float, float, std::string) {});
  writeProcessed(std::vector<float>(size_t(kW) * kH, 1.0f));
  EXPECT_THROW(engine->backprojection(), std::runtime_error);
  unchanged("truncated input");
}

// Another process that can write the folder renames a link onto the volume's
// temporary name the moment it is made: the run fails naming that name, the
// file the link leads to keeps its bytes, and the previous volume stays.
TEST_F(BackprojectionCPU, ALinkPutAtTheVolumesTemporaryNameFailsTheRunNamingIt) {
  const std::string volume = dir.file("rec_8x3x6.raw");
  kvr::test::writeFile(volume, "the previous volume");
  kvr::test::TempDir outside;
  kvr::test::writeFile(outside.file("precious"), "keep");
  {
    const kvr::test::LinkAtEveryTemporary other(outside.path() / "precious", "rec_");
    const std::string said = kvr::test::messageOf([&] { engine->backprojection(); });
    EXPECT_TRUE(other.refusedOne(said)) << said;
  }
  EXPECT_EQ(kvr::test::readFile(outside.file("precious")), "keep");
  EXPECT_EQ(kvr::test::readFile(volume), "the previous volume");
}

}  // namespace
