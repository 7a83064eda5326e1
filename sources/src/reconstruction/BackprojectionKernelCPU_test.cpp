#include "BackprojectionKernelCPU.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>

namespace {

using recon::detail::RowKernel;

// A small batch with perspective matrices whose coefficients are short dyadic
// fractions, so the matrix products are exact and the kernel must agree with a
// direct evaluation of the definition to the last bit.
class BackprojectionKernel : public ::testing::Test {
protected:
  // A window of more than 32 rows: 16 slices of a voxel column (a vector of
  // them) can then come from two loads of its detector column.
  static constexpr int kX = 19, kY = 7, kW = 17, kCount = 5, kFirstRow = 4, kRows = 36;

  void SetUp() override { makeScan(false); }

  // columnsShare: u and w without a z term, as on a circular orbit about z.
  void makeScan(bool columnsShare) {
    matrices.clear();
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> step(-24, 24);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (int k = 0; k < kCount; ++k) {
      glm::mat4 m(0.0f);
      for (int col = 0; col < 3; ++col) {
        m[col][0] = step(rng) / 16.0f;
        m[col][1] = step(rng) / 16.0f;
        m[col][3] = step(rng) / 1024.0f;
      }
      m[3] = glm::vec4(8.0f + step(rng) / 8.0f, 8.0f + step(rng) / 8.0f, 0.0f, 1.0f);
      if (columnsShare) m[2][0] = m[2][3] = 0.0f;
      matrices.push_back(m);
    }
    rows.resize(size_t(kCount) * kRows * kW);
    for (float& v : rows) v = value(rng);
    rows[3] = std::numeric_limits<float>::quiet_NaN();
    rows[kRows * kW + 40] = std::numeric_limits<float>::quiet_NaN();
    projection = recon::toProjectionMatrices(matrices, 0, kCount);
  }

  // The rows as they stand, in the batch's column order.
  recon::RowBatch batch() {
    columns.resize(rows.size());
    for (int k = 0; k < kCount; ++k)
      recon::toColumnOrder(rows.data() + size_t(k) * kRows * kW, kW, kRows, columns.data() + size_t(k) * kRows * kW);
    recon::RowBatch b;
    b.values = columns.data();
    b.matrices = projection.data();
    b.count = kCount;
    b.width = kW;
    b.firstRow = kFirstRow;
    b.nRows = kRows;
    return b;
  }

  // The definition: nearest pixel of M (x, y, z, 1), halves away from zero,
  // inside the detector and the row window, NaN skipped.
  float reference(int x, int y, int z) const {
    float sum = 0.0f;
    for (int k = 0; k < kCount; ++k) {
      const glm::vec4 h = matrices[k] * glm::vec4(float(x), float(y), float(z), 1.0f);
      const float u = std::round(h.x / h.w);
      const float v = std::round(h.y / h.w);
      if (!(u >= 0.0f && u < kW && v - kFirstRow >= 0.0f && v - kFirstRow < kRows)) continue;
      const float s = rows[size_t(k) * kRows * kW + size_t(v - kFirstRow) * kW + size_t(u)];
      if (!std::isnan(s)) sum += s;
    }
    return sum;
  }

  std::vector<glm::mat4> matrices;
  std::vector<recon::ProjectionMatrix> projection;
  std::vector<float> rows;  // row after row, as in the file
  std::vector<float> columns;
};

TEST_F(BackprojectionKernel, AddsTheNearestPixelOfEveryProjection) {
  for (int z : {0, 3, 11}) {
    std::vector<float> slice(size_t(kX) * kY, 1.0f);
    recon::backprojectSlab(batch(), z, 1, kX, kY, slice.data());
    int reached = 0;
    for (int y = 0; y < kY; ++y) {
      for (int x = 0; x < kX; ++x) {
        const float expected = 1.0f + reference(x, y, z);
        EXPECT_EQ(slice[size_t(y) * kX + x], expected) << x << "," << y << "," << z;
        reached += expected != 1.0f;
      }
    }
    EXPECT_TRUE(reached > 10) << "the fixture must put voxels on the detector";
  }
}

TEST_F(BackprojectionKernel, GivesTheSameSumOnAnyNumberOfThreads) {
  std::vector<float> one(size_t(kX) * kY, 0.0f), many(size_t(kX) * kY, 0.0f);
  const int saved = omp_get_max_threads();
  omp_set_num_threads(1);
  recon::backprojectSlab(batch(), 2, 1, kX, kY, one.data());
  omp_set_num_threads(4);
  recon::backprojectSlab(batch(), 2, 1, kX, kY, many.data());
  omp_set_num_threads(saved);
  EXPECT_EQ(one, many);
}

TEST_F(BackprojectionKernel, FillsEverySliceOfASlab) {
  const int z0 = 2, depth = 5;
  std::vector<float> slab(size_t(kX) * kY * depth, 0.0f);
  int reported = 0;
  recon::SlabControl control;
  control.sliceDone = [&] { ++reported; };  // the calling thread only: no race
  EXPECT_TRUE(recon::backprojectSlab(batch(), z0, depth, kX, kY, slab.data(), control));
  EXPECT_EQ(reported, depth);
  for (int zs = 0; zs < depth; ++zs)
    for (int y = 0; y < kY; ++y)
      for (int x = 0; x < kX; ++x)
        EXPECT_EQ(slab[(size_t(zs) * kY + y) * kX + x], reference(x, y, z0 + zs)) << x << "," << y << "," << zs;
}

TEST_F(BackprojectionKernel, StopsASlabWhenToldTo) {
  std::vector<float> slab(size_t(kX) * kY * 40, 0.0f);
  std::atomic<int> asked{0};
  recon::SlabControl control;
  control.keepGoing = [&] { return ++asked <= 3; };
  EXPECT_FALSE(recon::backprojectSlab(batch(), 0, 40, kX, kY, slab.data(), control));
  EXPECT_TRUE(asked.load() < 40 * omp_get_max_threads());
}

// A throwing progress callback must reach the caller instead of terminating the
// program from inside the parallel region.
TEST_F(BackprojectionKernel, PassesAnExceptionOfTheControlToTheCaller) {
  std::vector<float> slab(size_t(kX) * kY * 4, 0.0f);
  recon::SlabControl control;
  control.sliceDone = [] { throw std::runtime_error("progress sink failed"); };
  const int saved = omp_get_max_threads();
  omp_set_num_threads(4);
  EXPECT_THROW(recon::backprojectSlab(batch(), 0, 4, kX, kY, slab.data(), control), std::runtime_error);
  omp_set_num_threads(saved);
}

// However the slab is cut into items, tiles and groups of projections, and
// whichever loop of whichever vector unit this processor runs sums it (the
// slices of a column in the vectors for 16 slices or more of a circular orbit,
// rows of voxels otherwise), every voxel gets the same sum.
TEST_F(BackprojectionKernel, GivesTheSameSumsForAnyCutOfTheSlabAndAnyVectorUnit) {
  const recon::TileShape shapes[] = {
      {},                    // the defaults: one item, one tile
      {1, 1, 16, 1, 1},      // one slice, one row, one projection, one column at a time
      {3, 5, 40, 1, 5},      // two tiles a row (16 and a tail of 3), a short last band
      {8, 2, 64, 300, 100},  // a few projections a group
  };
  const int z0 = 1;
  for (RowKernel unit : {RowKernel::Portable, RowKernel::Avx2, RowKernel::Avx512}) {
    if (!recon::detail::rowKernelSupported(unit)) continue;
    for (bool columnsShare : {false, true}) {
      makeScan(columnsShare);
      // Columns of 16, 32, 48 and 64 slices, whole and in part, and slabs
      // too thin for them.
      for (int depth : {80, 64, 48, 40, 32, 31, 24, 21, 16, 15, 10, 1}) {
        for (const recon::TileShape& shape : shapes) {
          std::vector<float> slab(size_t(kX) * kY * depth, 0.0f);
          recon::backprojectSlab(batch(), z0, depth, kX, kY, slab.data(), {}, shape, unit);
          for (int zs = 0; zs < depth; ++zs)
            for (int y = 0; y < kY; ++y)
              for (int x = 0; x < kX; ++x)
                ASSERT_EQ(slab[(size_t(zs) * kY + y) * kX + x], reference(x, y, z0 + zs))
                    << x << "," << y << "," << zs << " depth " << depth << " shape " << shape.bandSlices << "/"
                    << shape.blockRows << "/" << shape.tileSums << "/" << shape.groupBytes
                    << (columnsShare ? " shared columns" : "") << " unit " << int(unit);
        }
      }
    }
  }
}

TEST_F(BackprojectionKernel, LeavesVoxelsZeroWhenEveryValueIsNaN) {
  std::fill(rows.begin(), rows.end(), std::numeric_limits<float>::quiet_NaN());
  std::vector<float> slice(size_t(kX) * kY, 0.0f);
  recon::backprojectSlab(batch(), 1, 1, kX, kY, slice.data());
  for (float v : slice) EXPECT_EQ(v, 0.0f);
}

// Sizes that leave partial blocks on both sides of the copy.
TEST(ColumnOrder, PutsEachDetectorColumnTogether) {
  const int width = 37, rows = 21;
  std::vector<float> image(size_t(width) * rows), columns(image.size(), -1.0f);
  for (int r = 0; r < rows; ++r)
    for (int u = 0; u < width; ++u) image[size_t(r) * width + u] = float(1000 * r + u);
  recon::toColumnOrder(image.data(), width, rows, columns.data());
  for (int u = 0; u < width; ++u)
    for (int r = 0; r < rows; ++r) ASSERT_EQ(columns[size_t(u) * rows + r], float(1000 * r + u)) << u << "," << r;
}

}  // namespace
