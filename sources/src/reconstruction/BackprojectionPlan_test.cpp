/*
 * Checks the arithmetic that cuts a back-projection into batches and finds which detector pixels a
 * box of voxels projects to. A parameterised test walks each split from batch 0 to the last, while
 * the other tests compare row windows and projected bounds with results worked out by hand. The
 * splits are computed while the parameter list is built, so the test body only queries finished
 * ones.
 */
#include "BackprojectionPlan.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
  const char* name;
  recon::BatchSplit split;
  int64_t count, size, last;
};

class BatchSplitCases : public ::testing::TestWithParam<SplitCase> {};

TEST_P(BatchSplitCases, BalancesBatchesUnderTheBudget) {
  const SplitCase c = GetParam();
  EXPECT_EQ(c.split.count, c.count);
  EXPECT_EQ(c.split.size, c.size);
  // The last batch takes the remainder: 100 slices in 13 batches of 8 leave 100 - 12 * 8 = 4.
  EXPECT_EQ(c.split.sizeOf(c.split.count - 1), c.last);
  int64_t covered = 0;
  for (int64_t b = 0; b < c.split.count; ++b) {
    // Each batch must start where the previous one ended, which rules out gaps and overlaps.
    EXPECT_EQ(c.split.first(b), covered);
    covered += c.split.sizeOf(b);
  }
  EXPECT_EQ(covered, c.split.total);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchSplitCases,
    ::testing::Values(SplitCase{"cube256", recon::sliceBatches(256, 256, 256), 1, 256, 256},
                      SplitCase{"thin4096", recon::sliceBatches(4096, 4096, 100), 13, 8, 4},
                      SplitCase{"cube1024", recon::sliceBatches(1024, 1024, 1024), 8, 128, 128},
                      SplitCase{"slice", recon::sliceBatches(2048, 2048, 1), 1, 1, 1},
                      // 8193 x 16385 slices exceed the budget alone: one slice per slab
                      SplitCase{"huge", recon::sliceBatches(8193, 16385, 3), 3, 1, 1},
                      SplitCase{"proj2048", recon::projectionBatchesCPU(2048, 2048, 1000), 32, 32, 8},
                      SplitCase{"proj256", recon::projectionBatchesCPU(256, 256, 360), 1, 360, 360},
                      SplitCase{"balanced", recon::balancedSplit(10, 4), 3, 4, 2},
                      SplitCase{"capped", recon::balancedSplit(3000, 2048), 2, 1500, 1500},
                      // 16 rows of 2048 columns fit 4096 projections, a texture only 2048 layers
                      SplitCase{"layers", recon::projectionBatchesGPU(2048, 16, 3000), 2, 1500, 1500},
                      SplitCase{"rowsGpu", recon::projectionBatchesGPU(2048, 2048, 1000), 32, 32, 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RowWindow, ClipsTheProjectedRowsToTheDetector) {
  // Only the second components, v, set the window; both ends count, so rows 5 ... 9 make 5.
  const recon::RowWindow inside = recon::rowWindow({3.0f, 5.0f}, {40.0f, 9.0f}, 100);
  EXPECT_TRUE(inside.reached);
  EXPECT_EQ(inside.firstRow, 5);
  EXPECT_EQ(inside.nRows, 5);
  const recon::RowWindow clipped = recon::rowWindow({0.0f, -20.0f}, {1.0f, 300.0f}, 100);
  EXPECT_EQ(clipped.firstRow, 0);
  EXPECT_EQ(clipped.nRows, 100);
}

TEST(RowWindow, ReportsASlabThatMissesTheDetector) {
  EXPECT_FALSE(recon::rowWindow({0.0f, -9.0f}, {1.0f, -1.0f}, 100).reached);
  // The last of 100 rows is 99, so a slab starting at v = 100 already misses.
  EXPECT_FALSE(recon::rowWindow({0.0f, 100.0f}, {1.0f, 120.0f}, 100).reached);
  EXPECT_TRUE(recon::rowWindow({0.0f, 99.0f}, {1.0f, 120.0f}, 100).reached);
}

TEST(UpdateProjectedBounds, CoversTheRoundedCornersOfTheBox) {
  // u = 2x - y + 0.4, v = z / 2 + 10: a box corner with v = 10.5 rounds away to 11.
  glm::mat4 m(0.0f);
  // glm indexes column first: m[1][0] is the factor of y in u.
  m[0][0] = 2.0f;
  m[1][0] = -1.0f;
  m[3][0] = 0.4f;
  m[2][1] = 0.5f;
  m[3][1] = 10.0f;
  m[3][3] = 1.0f;
  // Inverted start bounds, so the first corner projected replaces both.
  glm::vec2 minUV(recon::kNoBound), maxUV(-recon::kNoBound);
  updateProjectedBounds(m, {0.0f, 0.0f, 0.0f}, {3.0f, 4.0f, 1.0f}, minUV, maxUV);
  // u runs from 0 - 4 + 0.4 = -3.6 to 6 + 0.4 = 6.4, rounded to -4 and 6.
  EXPECT_EQ(minUV, glm::vec2(-4.0f, 10.0f));
  EXPECT_EQ(maxUV, glm::vec2(6.0f, 11.0f));
}

}  // namespace
