#include "BackprojectionRow.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

namespace {

using recon::detail::RowKernel;

class RowKernels : public ::testing::TestWithParam<RowKernel> {};

// The vector loops must give the portable loop's sums to the last bit, for
// arbitrary perspective rows that cross the window's edges, with NaN pixels
// and row lengths that leave a tail for the portable loop.
TEST_P(RowKernels, AddExactlyWhatThePortableLoopAdds) {
  if (!recon::detail::rowKernelSupported(GetParam())) GTEST_SKIP() << "CPU lacks this vector unit";
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  const int width = 37, firstRow = 3, nRows = 11;
  std::vector<float> values(size_t(width) * nRows);
  for (float& v : values) v = unit(rng);
  for (size_t k = 0; k < values.size(); k += 17) values[k] = std::numeric_limits<float>::quiet_NaN();
  const recon::detail::RowWindowView window{values.data(), width, firstRow, nRows};
  int reached = 0;
  for (int trial = 0; trial < 200; ++trial) {
    recon::DetectorLine line;
    line.da = 0.9f * unit(rng), line.a0 = 18.0f + 20.0f * unit(rng);
    line.db = 0.2f * unit(rng), line.b0 = 8.0f + 8.0f * unit(rng);
    line.dw = 0.01f * unit(rng), line.w0 = 1.0f + 0.1f * unit(rng);
    for (int sizeX : {45, 16, 7}) {
      std::vector<float> expected(sizeX, 0.5f), actual(sizeX, 0.5f);
      recon::detail::accumulateRowPortable(line, window, 0, sizeX, expected.data());
      recon::detail::accumulateRowWith(GetParam(), line, window, sizeX, actual.data());
      ASSERT_EQ(actual, expected) << "trial " << trial << " size " << sizeX;
      for (float v : expected) reached += v != 0.5f;
    }
  }
  EXPECT_TRUE(reached > 1000) << "the rows must hit the window";
}

INSTANTIATE_TEST_SUITE_P(Kernels, RowKernels,
                         ::testing::Values(RowKernel::Avx2, RowKernel::Avx512));

}  // namespace
