#include "BeamMap.h"

#include "common/image/ImageFileUtils.h"
#include "common/image/MemoryImage.h"
#include "common/testsupport/TempDir.h"
#include "world/World.h"

#include "common/image/TiffClaims_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

namespace {

constexpr double pi = 3.14159265358979323846;

MemoryImagePtr floatImage(int sx, int sy, double (*value)(int, int)) {
  MemoryImagePtr image = allocateMemoryImage(ImageDataType::Float32, sx, sy, 1);
  for (int y = 0; y < sy; ++y)
    for (int x = 0; x < sx; ++x) image->rowPtr<float>(0, y)[x] = static_cast<float>(value(x, y));
  return image;
}

double ramp(int x, int y) { return x + 10.0 * y; }

struct ResampleCase {
  int sizeX, sizeY, width, height;
};

class ModulationResample : public ::testing::TestWithParam<ResampleCase> {};

// Bilinear interpolation is exact on a linear ramp, so each output pixel holds
// the ramp at its sampling point ((c + 0.5) sx, (r + 0.5) sy), clamped to the
// last sample.
TEST_P(ModulationResample, SamplesAtPixelCentresScaledToTheImage) {
  const ResampleCase c = GetParam();
  const std::vector<float> map = resampleBeamModulation(*floatImage(c.sizeX, c.sizeY, ramp), c.width, c.height);
  ASSERT_EQ(map.size(), size_t(c.width * c.height));
  double err = 0.0;
  for (int r = 0; r < c.height; ++r)
    for (int col = 0; col < c.width; ++col) {
      const double x = std::min((col + 0.5) * c.sizeX / c.width, c.sizeX - 1.0);
      const double y = std::min((r + 0.5) * c.sizeY / c.height, c.sizeY - 1.0);
      err = std::max(err, std::abs(map[r * c.width + col] - (x + 10 * y)));
    }
  EXPECT_TRUE(err < 1e-4) << err;
}

INSTANTIATE_TEST_SUITE_P(Sizes, ModulationResample,
                         ::testing::Values(ResampleCase{6, 4, 6, 4}, ResampleCase{8, 6, 4, 3},
                                           ResampleCase{3, 2, 7, 5}, ResampleCase{2, 2, 1, 1}));

TEST(ModulationResample, ConstantImageStaysConstant) {
  const std::vector<float> map =
      resampleBeamModulation(*floatImage(5, 4, [](int, int) { return 0.75; }), 9, 7);
  for (float v : map) EXPECT_FLOAT_EQ(v, 0.75f);
}

TEST(ModulationResample, RefusesOtherTypesAndSingleRowsOrColumns) {
  MemoryImagePtr sixteen = allocateMemoryImage(ImageDataType::UInt16, 4, 4, 1);
  try {
    resampleBeamModulation(*sixteen, 4, 4);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Unsupported data type for beamIntensityModulation. It should be float32.");
  }
  EXPECT_THROW(resampleBeamModulation(*floatImage(1, 4, ramp), 4, 4), std::invalid_argument);
  EXPECT_THROW(resampleBeamModulation(*floatImage(4, 1, ramp), 4, 4), std::invalid_argument);
}

class BeamMapOfWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    world.width = 5;
    world.height = 3;
    world.d0 = 0.1;
    world.d1 = 0.1;
    world.detector.screen.pixelSize_X = 0.01;
    world.detector.screen.pixelSize_Y = 0.02;
    world.detector.lens.directCoupling = true;
    world.setPaths("", dir.path().string());
  }
  // Fall-off of the point source as the map defines it, in double.
  double falloff(double x, double y) const {
    const double d2 = (world.d0 + world.d1) * (world.d0 + world.d1);
    return d2 / std::sqrt((d2 + y * y) * (d2 + x * x)) * (d2 / (d2 + x * x + y * y));
  }
  kvr::test::TempDir dir;
  World world;
};

TEST_F(BeamMapOfWorld, WithoutFileIsTheFalloffWithOneOnTheSourceAxis) {
  const std::vector<float> map = buildBeamMap(world);
  EXPECT_FLOAT_EQ(map[1 * 5 + 2], 1.0f);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 5; ++c)
      EXPECT_NEAR(map[r * 5 + c], falloff(0.01 * (c - 2), 0.02 * (r - 1)), 1e-6);
}

// Rows are shared out in bands among threads: every row of a map taller than
// one band, the last band short, gets its own fall-off.
TEST_F(BeamMapOfWorld, EveryRowOfATallMapOnSeveralThreads) {
  world.width = 3;
  world.height = 150;
  world.detector.screen.pixelSize_Y = 0.001;
  world.setNcpu(4, false);
  const std::vector<float> map = buildBeamMap(world);
  ASSERT_EQ(map.size(), 450u);
  for (int r = 0; r < 150; ++r)
    for (int c = 0; c < 3; ++c)
      ASSERT_NEAR(map[r * 3 + c], falloff(0.01 * (c - 1), 0.001 * (r - 74.5)), 1e-6) << r << " " << c;
}

TEST_F(BeamMapOfWorld, DetectorOffsetMovesTheMaximum) {
  world.detector.pos_x = -0.01;
  const std::vector<float> map = buildBeamMap(world);
  EXPECT_FLOAT_EQ(map[1 * 5 + 3], 1.0f);
  EXPECT_LT(map[1 * 5 + 2], 1.0f);
}

TEST_F(BeamMapOfWorld, ModulationFileMultipliesTheFalloff) {
  writeToTiffFile(dir.path() / "beamIntensityModulation.tif", *floatImage(5, 3, [](int, int) { return 2.0; }));
  const std::vector<float> map = buildBeamMap(world);
  EXPECT_FLOAT_EQ(map[1 * 5 + 2], 2.0f);
  EXPECT_NEAR(map[0], 2.0 * falloff(-0.02, -0.02), 1e-6);
}

// A map up to 4 times finer than the detector along each side is read; a
// finer one is refused by its header, naming both sizes, before its pixels
// are allocated.
TEST_F(BeamMapOfWorld, ModulationFileFinerThanFourTimesTheDetectorIsRefused) {
  const boost::filesystem::path path = dir.path() / "beamIntensityModulation.tif";
  writeToTiffFile(path, *floatImage(20, 12, [](int, int) { return 2.0; }));
  EXPECT_FLOAT_EQ(buildBeamMap(world)[1 * 5 + 2], 2.0f);
  for (const auto& [sizeX, sizeY] : {std::pair{21, 3}, std::pair{5, 13}}) {
    writeToTiffFile(path, *floatImage(sizeX, sizeY, [](int, int) { return 2.0; }));
    const std::string expected = "Tiff image file " + path.string() + ": it holds " + std::to_string(sizeX) + " x " +
                                 std::to_string(sizeY) +
                                 " pixels, more than the 20 x 12 it may hold (4 times the detector's 5 x 3 pixels; "
                                 "resample the map to the detector's size)";
    for (const auto& read : {std::function<void()>([&] { buildBeamMap(world); }),
                             std::function<void()>([&] { inspectBeamModulation(world); }),
                             std::function<void()>([&] { beamModulationHeader(world); })}) {
      try {
        read();
        ADD_FAILURE() << sizeX << " x " << sizeY << " read";
      } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), expected);
      }
    }
  }
}

// What a run's checks learn of the map before its pixels: its size from its
// header alone (here over pixels of noise, which a read would refuse).
TEST_F(BeamMapOfWorld, TheHeaderTellsTheMapsSizeWithoutItsPixels) {
  EXPECT_FALSE(beamModulationHeader(world));
  const boost::filesystem::path path = dir.path() / "beamIntensityModulation.tif";
  kvr::test::writeClaim(path.string(), 20, 12, COMPRESSION_ADOBE_DEFLATE, kvr::test::noise(64));
  const std::optional<ImageHeader> header = beamModulationHeader(world);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->sizeX, 20u);
  EXPECT_EQ(header->sizeY, 12u);
  EXPECT_THROW(buildBeamMap(world), std::invalid_argument);
}

TEST_F(BeamMapOfWorld, SixteenBitModulationFileIsRefused) {
  writeToTiffFile(dir.path() / "beamIntensityModulation.tif", *allocateMemoryImage(ImageDataType::UInt16, 5, 3, 1));
  EXPECT_THROW(buildBeamMap(world), std::runtime_error);
}

// A Gaussian spot of standard deviation s has the transfer function
// exp(-2 pi^2 s^2 f^2); the spot's FWHM is magnified by d1 / d0 onto the detector.
TEST_F(BeamMapOfWorld, SourceBlurIsTheGaussianTransferFunctionAlongX) {
  world.width = 8;
  world.height = 4;
  world.d1 = 0.2;
  world.source.dim_x = 0.01;
  world.source.dim_y = 0.0;
  const std::vector<float> filter = buildSourceBlurFilter(world);
  ASSERT_EQ(filter.size(), 32u);
  const double sigma = 0.2 / 0.1 * 0.01 / 2.355;
  const int k[8] = {0, 1, 2, 3, -4, -3, -2, -1};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      const double f = k[x] / (8 * 0.01);
      EXPECT_NEAR(filter[y * 8 + x], std::exp(-2 * pi * pi * sigma * sigma * f * f), 1e-6) << x << "," << y;
    }
}

TEST_F(BeamMapOfWorld, PointSourceHasNoBlurAndMtfWithoutCurveNoPsf) {
  world.source.dim_x = 0.0;
  world.source.dim_y = 0.0;
  EXPECT_TRUE(buildSourceBlurFilter(world).empty());
  EXPECT_EQ(buildPsfFilter(world).size(), 15u);
  world.detector.mtf.data.clear();
  EXPECT_TRUE(buildPsfFilter(world).empty());
}

}  // namespace
