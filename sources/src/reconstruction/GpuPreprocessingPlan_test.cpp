/*
 * Checks the padding and batching arithmetic without a device, by comparing plans with sizes
 * worked out by hand. The settings() helper builds the input for the plan tests, and tables of
 * named cases feed the parameterized ones. Two single tests at the end cover the reported Paganin
 * blur and a budget other than the default.
 */
#include "GpuPreprocessingPlan.h"

#include <gtest/gtest.h>

namespace {

struct LengthCase {
  int64_t n, padded;
};

class PaddedLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(PaddedLength, IsAPowerOfTwoUpTo1024ThenAMultipleOf512) {
  EXPECT_EQ(recon::paddedLength(GetParam().n), GetParam().padded);
}

// 264 is what a Paganin image 200 columns wide asks for (200 + 64). 1025 is the first length on
// the multiple-of-512 branch: (1025 + 511) / 512 = 3, hence 1536.
INSTANTIATE_TEST_SUITE_P(Cases, PaddedLength,
                         ::testing::Values(LengthCase{1, 1}, LengthCase{264, 512}, LengthCase{1024, 1024},
                                           LengthCase{1025, 1536}, LengthCase{1536, 1536}, LengthCase{2049, 2560}));

// Distance, wavelength and pixel size stay fixed, so cases differ only in image size, count and
// filters. A deltaOverBeta of 0 switches Paganin off.
recon::PreprocessingSettings settings(int64_t w, int64_t h, int64_t n, bool ramp, float deltaOverBeta) {
  recon::PreprocessingSettings s;
  s.width = w;
  s.height = h;
  s.nProjections = n;
  s.doRampFilter = ramp;
  s.deltaOverBeta = deltaOverBeta;
  s.sampleCameraDist = 0.5f;
  s.waveLength = 5e-11f;
  s.pixelSizeX = s.pixelSizeY = 1e-5f;
  return s;
}

struct PlanCase {
  const char* name;
  recon::PreprocessingSettings settings;
  int64_t padWidth, padHeight, left, right, top, bottom;
};

class PlanSizes : public ::testing::TestWithParam<PlanCase> {};

// Ramp rows pad to at least twice their width (the filter's convolution must
// not wrap around), Paganin images by at least 32 columns and rows.
TEST_P(PlanSizes, PadsOnlyWhatTheFiltersNeed) {
  const PlanCase c = GetParam();
  const recon::GpuPreprocessingPlan plan = recon::planGpuPreprocessing(c.settings);
  EXPECT_EQ(plan.padWidth, c.padWidth);
  EXPECT_EQ(plan.padHeight, c.padHeight);
  EXPECT_EQ(plan.left, c.left);
  EXPECT_EQ(plan.right, c.right);
  EXPECT_EQ(plan.top, c.top);
  EXPECT_EQ(plan.bottom, c.bottom);
  // The margins and the image must fill the padded row exactly, also when the spare columns are
  // odd in number.
  EXPECT_EQ(plan.left + plan.width + plan.right, plan.padWidth);
}

// With the ramp, 960 asks for max(1920, 1024) = 1920 and gets 2048, while 20 asks for max(40, 84)
// = 84 and gets 128. In paganinOdd, 199 + 64 = 263 becomes 512 and the 313 spare columns split 156
// and 157.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlanSizes,
    ::testing::Values(PlanCase{"ramp960", settings(960, 10, 1, true, 0), 2048, 10, 544, 544, 0, 0},
                      PlanCase{"ramp961", settings(961, 10, 1, true, 0), 2048, 10, 543, 544, 0, 0},
                      PlanCase{"ramp1100", settings(1100, 10, 1, true, 0), 2560, 10, 730, 730, 0, 0},
                      PlanCase{"ramp200", settings(200, 100, 1, true, 0), 512, 100, 156, 156, 0, 0},
                      PlanCase{"ramp20", settings(20, 10, 1, true, 0), 128, 10, 54, 54, 0, 0},
                      PlanCase{"rampAndPaganin", settings(300, 100, 1, true, 100), 1024, 256, 362, 362, 78, 78},
                      PlanCase{"paganin", settings(200, 100, 1, false, 100), 512, 256, 156, 156, 78, 78},
                      PlanCase{"paganinOdd", settings(199, 99, 1, false, 100), 512, 256, 156, 157, 78, 79},
                      PlanCase{"noFilter", settings(961, 100, 1, false, 0), 961, 100, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct BatchCase {
  const char* name;
  recon::PreprocessingSettings settings;
  int64_t count, size, last;
};

class PlanBatches : public ::testing::TestWithParam<BatchCase> {};

// The case oneLarge pads to 32256 x 16384, more than the whole budget, so the quotient is 0 and
// the split must still give batches of one image.
TEST_P(PlanBatches, KeepEachBatchUnderTheBudgetAndEven) {
  const BatchCase c = GetParam();
  const recon::BatchSplit b = recon::planGpuPreprocessing(c.settings).batches;
  EXPECT_EQ(b.count, c.count);
  EXPECT_EQ(b.size, c.size);
  EXPECT_EQ(b.sizeOf(b.count - 1), c.last);
}

// Ramp rows of 1024 columns pad to twice that, 2048; with Paganin 2016 + 32
// rows pad to 2048 too.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlanBatches,
    ::testing::Values(BatchCase{"hundred", settings(1024, 2016, 100, true, 100), 4, 25, 25},
                      BatchCase{"uneven", settings(1024, 2016, 33, true, 100), 2, 17, 16},
                      BatchCase{"oneLarge", settings(16000, 16000, 5, true, 100), 5, 1, 1},
                      BatchCase{"allInOne", settings(100, 100, 360, true, 0), 1, 360, 360}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlanGpuPreprocessing, ReportsThePaganinBlurOnlyWithPhaseRetrieval) {
  // Without Paganin the plan stores the literal 0.0f, so an exact comparison is right here.
  EXPECT_EQ(recon::planGpuPreprocessing(settings(64, 64, 1, true, 0)).paganinSize, 0.0f);
  // -ln(0.05) sqrt(0.5 pi 100 5e-11) / 1e-5 = 2.9957 x 8.862e-5 / 1e-5
  const float size = recon::planGpuPreprocessing(settings(64, 64, 1, true, 100)).paganinSize;
  EXPECT_TRUE(std::abs(size - 26.549f) < 0.01f) << size;
}

TEST(PlanGpuPreprocessing, SmallerBudgetsMakeMoreBatches) {
  // With no filter an 8 x 4 image stays at 32 samples, so a budget of 96 holds 3 images and 10
  // split into 3, 3, 3 and 1.
  const recon::GpuPreprocessingPlan plan = recon::planGpuPreprocessing(settings(8, 4, 10, false, 0), 3 * 32);
  EXPECT_EQ(plan.batches.count, 4);
  EXPECT_EQ(plan.batches.size, 3);
  EXPECT_EQ(plan.batches.sizeOf(3), 1);
}

}  // namespace
