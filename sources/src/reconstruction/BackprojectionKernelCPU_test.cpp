#include "BackprojectionKernelCPU.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// A small batch with perspective matrices whose coefficients are short dyadic
// fractions, so the matrix products are exact and the kernel must agree with a
// direct evaluation of the definition to the last bit.
class BackprojectionKernel : public ::testing::Test {
protected:
  static constexpr int kX = 19, kY = 7, kW = 17, kH = 23, kCount = 5, kFirstRow = 4, kRows = 9;

  void SetUp() override {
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
      matrices.push_back(m);
    }
    rows.resize(size_t(kCount) * kRows * kW);
    for (float& v : rows) v = value(rng);
    rows[3] = std::numeric_limits<float>::quiet_NaN();
    rows[kRows * kW + 40] = std::numeric_limits<float>::quiet_NaN();
    projection = recon::toProjectionMatrices(matrices, 0, kCount);
  }

  recon::RowBatch batch() const {
    recon::RowBatch b;
    b.values = rows.data();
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
  std::vector<float> rows;
};

TEST_F(BackprojectionKernel, AddsTheNearestPixelOfEveryProjection) {
  for (int z : {0, 3, 11}) {
    std::vector<float> slice(size_t(kX) * kY, 1.0f);
    recon::backprojectSlice(batch(), z, kX, kY, slice.data());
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
  recon::backprojectSlice(batch(), 2, kX, kY, one.data());
  omp_set_num_threads(4);
  recon::backprojectSlice(batch(), 2, kX, kY, many.data());
  omp_set_num_threads(saved);
  EXPECT_EQ(one, many);
}

TEST_F(BackprojectionKernel, LeavesVoxelsZeroWhenEveryValueIsNaN) {
  std::fill(rows.begin(), rows.end(), std::numeric_limits<float>::quiet_NaN());
  std::vector<float> slice(size_t(kX) * kY, 0.0f);
  recon::backprojectSlice(batch(), 1, kX, kY, slice.data());
  for (float v : slice) EXPECT_EQ(v, 0.0f);
}

}  // namespace
