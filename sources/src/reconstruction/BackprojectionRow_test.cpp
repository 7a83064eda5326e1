#include "BackprojectionRow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using recon::ProjectionMatrix;
using recon::detail::RowKernel;
using recon::detail::RowWindowView;
using recon::detail::TileView;

constexpr int kWidth = 37, kFirstRow = 3, kRows = 11;

// A window of pixels with a NaN every 17 values.
std::vector<float> windowValues() {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::vector<float> values(size_t(kWidth) * kRows);
  for (float& v : values) v = unit(rng);
  for (size_t k = 0; k < values.size(); k += 17) values[k] = std::numeric_limits<float>::quiet_NaN();
  return values;
}

// Sums of a tile of nz slices by ny rows by nx voxels, padded between rows and
// slices so that a loop writing past its row shows.
struct Tile {
  static constexpr float kStart = 0.5f;
  TileView view;
  std::vector<float> sums;

  Tile(int x0, int nx, int y0, int ny, int z0, int nz) {
    view.rowStride = size_t(nx) + 3;
    view.sliceStride = view.rowStride * size_t(ny) + 5;
    sums.assign(view.sliceStride * size_t(nz), kStart);
    view.acc = sums.data();
    view.x0 = x0, view.nx = nx, view.y0 = y0, view.ny = ny, view.z0 = z0, view.nz = nz;
  }

  Tile(const Tile& other) : view(other.view), sums(other.sums) { view.acc = sums.data(); }

  float at(int i, int r, int s) const { return sums[size_t(s) * view.sliceStride + size_t(r) * view.rowStride + i]; }
};

class TileKernels : public ::testing::TestWithParam<RowKernel> {
protected:
  void SetUp() override {
    if (!recon::detail::rowKernelSupported(GetParam())) GTEST_SKIP() << "CPU lacks this vector unit";
  }

  // The tile as the chosen kernel and as the portable loop leave it.
  static void both(const ProjectionMatrix& m, const RowWindowView& window, Tile& actual, Tile& expected) {
    recon::detail::accumulateTileWith(GetParam(), m, window, actual.view);
    recon::detail::accumulateTilePortable(m, window, expected.view);
  }
};

// Perspective matrices whose lines cross the window's edges, with and without
// the z terms of u and w that let a column share its division for u.
ProjectionMatrix randomMatrix(std::mt19937& rng, bool columnsShare) {
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  ProjectionMatrix m;
  const float u[4] = {0.9f * unit(rng), 0.3f * unit(rng), 0.3f * unit(rng), 18.0f + 20.0f * unit(rng)};
  const float v[4] = {0.2f * unit(rng), 0.2f * unit(rng), 0.9f * unit(rng), 4.0f + 8.0f * unit(rng)};
  const float w[4] = {0.01f * unit(rng), 0.01f * unit(rng), 0.01f * unit(rng), 1.0f + 0.1f * unit(rng)};
  for (int i = 0; i < 4; ++i) m.uRow[i] = u[i], m.vRow[i] = v[i], m.wRow[i] = w[i];
  if (columnsShare) m.uRow[2] = 0.0f, m.wRow[2] = 0.0f;
  return m;
}

// The vector loops must give the portable loop's sums to the last bit, over
// tiles whose rows leave a tail and whose columns hold more slices than a
// column keeps at once, on either path of the column.
TEST_P(TileKernels, AddExactlyWhatThePortableLoopAdds) {
  const std::vector<float> values = windowValues();
  const RowWindowView window{values.data(), kWidth, kFirstRow, kRows};
  std::mt19937 rng(7);
  int reached = 0;
  for (int trial = 0; trial < 120; ++trial) {
    const ProjectionMatrix m = randomMatrix(rng, trial % 2 == 0);
    for (int nx : {45, 16, 7}) {
      Tile actual(trial % 5, nx, 2, 3, 1 + trial % 3, trial % 4 == 0 ? 11 : 2);
      Tile expected = actual;
      both(m, window, actual, expected);
      ASSERT_EQ(actual.sums, expected.sums) << "trial " << trial << " nx " << nx;
      for (float v : expected.sums) reached += v != Tile::kStart;
    }
  }
  EXPECT_TRUE(reached > 3000) << "the rows must hit the window";
}

// u = cu and v = cv for every voxel: the edges of pixels and of the window,
// halves (away from zero) and the floats next to them.
TEST_P(TileKernels, RoundHalvesAwayFromZeroAndKeepTheWindowsEdges) {
  std::vector<float> values(size_t(kWidth) * kRows);
  for (size_t i = 0; i < values.size(); ++i) values[i] = float(i + 1);
  const RowWindowView window{values.data(), kWidth, kFirstRow, kRows};
  const float below = std::nextafter(0.5f, 0.0f);  // 0.49999997
  struct Case {
    float u, v;
    int column, row;  // -1: off the window
  };
  const Case cases[] = {
      {0.0f, 5.0f, 0, 5},
      {below, 5.0f, 0, 5},
      {0.5f, 5.0f, 1, 5},
      {-below, 5.0f, 0, 5},
      {-0.5f, 5.0f, -1, 5},
      {2.5f, 5.0f, 3, 5},
      {std::nextafter(2.5f, 0.0f), 5.0f, 2, 5},
      {kWidth - 0.5f, 5.0f, -1, 5},
      {std::nextafter(kWidth - 0.5f, 0.0f), 5.0f, kWidth - 1, 5},
      {4.0f, kFirstRow - 0.5f, 4, kFirstRow},
      {4.0f, std::nextafter(kFirstRow - 0.5f, 0.0f), 4, -1},
      {4.0f, kFirstRow + kRows - 0.5f, 4, -1},
      {4.0f, std::nextafter(kFirstRow + kRows - 0.5f, 0.0f), 4, kFirstRow + kRows - 1},
      {4.0f, 7.5f, 4, 8},
      {std::numeric_limits<float>::quiet_NaN(), 5.0f, -1, 5},
      {4.0f, std::numeric_limits<float>::infinity(), 4, -1},
  };
  for (const Case& c : cases) {
    ProjectionMatrix m{};
    m.uRow[3] = c.u, m.vRow[3] = c.v, m.wRow[3] = 1.0f;
    Tile actual(0, 35, 0, 1, 0, 2), expected = actual;
    both(m, window, actual, expected);
    const bool inside = c.column >= 0 && c.row >= 0;
    const float pixel = inside ? values[size_t(c.column) * kRows + size_t(c.row - kFirstRow)] : 0.0f;
    for (int i = 0; i < 35; ++i) {
      ASSERT_EQ(actual.at(i, 0, 1), Tile::kStart + pixel) << "u " << c.u << " v " << c.v << " voxel " << i;
      ASSERT_EQ(expected.at(i, 0, 1), Tile::kStart + pixel) << "u " << c.u << " v " << c.v << " voxel " << i;
    }
  }
}

// a = da * x + a0 is rounded twice, as the device does it: with da = 1 + 2^-23
// and x = 3 the product rounds up and u is exactly 0.5 (pixel 1), while a fused
// multiply-add gives 0.5 - 2^-23 (pixel 0).
TEST_P(TileKernels, RoundTheProductBeforeTheSum) {
  std::vector<float> values(size_t(kWidth) * kRows);
  for (size_t i = 0; i < values.size(); ++i) values[i] = float(i + 1);
  const RowWindowView window{values.data(), kWidth, 0, kRows};
  ProjectionMatrix m{};
  m.uRow[0] = 1.0f + std::ldexp(1.0f, -23);
  m.uRow[3] = -(2.5f + std::ldexp(1.0f, -21));
  m.vRow[3] = 2.0f;
  m.wRow[3] = 1.0f;
  Tile actual(0, 16, 0, 1, 0, 1), expected = actual;
  both(m, window, actual, expected);
  EXPECT_EQ(actual.at(3, 0, 0), Tile::kStart + values[1 * kRows + 2]);  // column 1, row 2
  EXPECT_EQ(actual.sums, expected.sums);
}

INSTANTIATE_TEST_SUITE_P(Kernels, TileKernels,
                         ::testing::Values(RowKernel::Portable, RowKernel::Avx2, RowKernel::Avx512));

// The loops over vectors of slices against the portable loop over the same
// voxels, for projections whose columns share u: windows tall enough for two
// loads to cover the slices of a vector and too short for them, NaN pixels,
// columns leaving the window partway, columns of 16 to 64 slices, and fewer
// slices than a column holds.
class ColumnKernels : public ::testing::TestWithParam<RowKernel> {
protected:
  void SetUp() override {
    if (!recon::detail::rowKernelSupported(GetParam())) GTEST_SKIP() << "CPU lacks this vector unit";
  }

  // Sums of nx voxels of ny rows of nz slices from both loops, in the same order.
  // `lanes`: the slices a column holds, nz of them in the tile.
  static void compare(const ProjectionMatrix& m, const RowWindowView& window, int x0, int nx, int y0, int ny, int z0,
                      int nz, int& reached, int lanes = recon::detail::kColumnLanes) {
    std::vector<float> columns(size_t(ny) * nx * lanes, Tile::kStart);
    const recon::detail::ColumnTileView view{columns.data(), size_t(nx), x0, nx, y0, ny, z0, nz, lanes};
    recon::detail::accumulateColumnsWith(GetParam(), m, window, view);
    Tile rows(x0, nx, y0, ny, z0, nz);
    recon::detail::accumulateTilePortable(m, window, rows.view);
    for (int s = 0; s < lanes; ++s)
      for (int r = 0; r < ny; ++r)
        for (int i = 0; i < nx; ++i) {
          const float got = columns[(size_t(r) * nx + i) * lanes + s];
          const float expected = s < nz ? rows.at(i, r, s) : Tile::kStart;
          ASSERT_EQ(got, expected) << "voxel " << i << "," << r << "," << s;
          reached += got != Tile::kStart;
        }
  }
};

TEST_P(ColumnKernels, AddExactlyWhatThePortableLoopAdds) {
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (int nRows : {48, 20, 12}) {
    std::vector<float> values(size_t(kWidth) * nRows);
    for (float& v : values) v = unit(rng);
    for (size_t k = 0; k < values.size(); k += 23) values[k] = std::numeric_limits<float>::quiet_NaN();
    const RowWindowView window{values.data(), kWidth, 2, nRows};
    int reached = 0;
    for (int trial = 0; trial < 60; ++trial) {
      ProjectionMatrix m = randomMatrix(rng, true);
      m.vRow[3] += 0.5f * nRows;  // the slices' rows around the window's middle
      // Columns of 16 to 64 slices, and tiles that fill them in part or whole.
      const int depths[] = {5, 16, 21, 32}, lanes = 16 * (1 + trial / 4 % 4);
      compare(m, window, trial % 4, 37, 1, 2, 3 + trial % 5, std::min(depths[trial % 4], lanes), reached, lanes);
    }
    EXPECT_TRUE(reached > 8000) << "the columns must hit the window, " << nRows << " rows";
  }
}

// Every voxel at u = cu, v = cv: the window's edges and halves, one row for all
// slices (two loads always cover it).
TEST_P(ColumnKernels, RoundHalvesAwayFromZeroAndKeepTheWindowsEdges) {
  const int nRows = 40;
  std::vector<float> values(size_t(kWidth) * nRows);
  for (size_t i = 0; i < values.size(); ++i) values[i] = float(i + 1);
  const RowWindowView window{values.data(), kWidth, kFirstRow, nRows};
  const float below = std::nextafter(0.5f, 0.0f);
  const float cases[][2] = {{0.0f, 5.0f},          {below, 5.0f},     {0.5f, 5.0f},        {-0.5f, 5.0f},
                            {kWidth - 0.5f, 5.0f}, {4.0f, 2.5f},      {4.0f, 2.4999998f},  {4.0f, 7.5f},
                            {4.0f, kFirstRow + nRows - 0.5f},         {4.0f, kFirstRow + nRows - 0.50000006f}};
  int reached = 0;
  for (const auto& c : cases) {
    ProjectionMatrix m{};
    m.uRow[3] = c[0], m.vRow[3] = c[1], m.wRow[3] = 1.0f;
    compare(m, window, 0, 20, 0, 1, 0, recon::detail::kColumnLanes, reached);
  }
  EXPECT_TRUE(reached > 0);
}

// The column loops reach v through 1 / w, which is inexact for w = 3, 7 or
// 0.1: v = (3 z + b) / 3 is exactly z + 0.5 + k for b = 3 (k + 0.5), a half on
// every slice, where a product with the rounded reciprocal may fall on either
// side; and the floats next to such b. Every voxel must still get the pixel
// of the division, at the rows of the window's middle and at its edges.
TEST_P(ColumnKernels, FindTheHalvesThatTheReciprocalMisplaces) {
  const int nRows = 64, firstRow = 1000;
  std::vector<float> values(size_t(kWidth) * nRows);
  for (size_t i = 0; i < values.size(); ++i) values[i] = float(i + 1);
  const RowWindowView window{values.data(), kWidth, firstRow, nRows};
  int reached = 0;
  for (float w : {3.0f, 7.0f, 0.1f}) {
    for (int row : {firstRow - 17, firstRow + 3, firstRow + 30, firstRow + nRows - 10}) {
      const float b = w * (float(row) + 0.5f);
      for (float near : {std::nextafter(b, 0.0f), b, std::nextafter(b, 1e9f)}) {
        ProjectionMatrix m{};
        m.uRow[3] = 4.0f * w;  // column 4
        m.vRow[2] = w, m.vRow[3] = near;
        m.wRow[3] = w;
        compare(m, window, 0, 19, 0, 2, 0, recon::detail::kColumnLanes, reached);
      }
    }
  }
  EXPECT_TRUE(reached > 3000);
}

INSTANTIATE_TEST_SUITE_P(Kernels, ColumnKernels, ::testing::Values(RowKernel::Avx2, RowKernel::Avx512));

// The vector loops' nearest pixel, int(c + 0.49999997f), against nearestPixel()
// for every float within 64 steps of each half-integer up to 8192 and a sweep
// in between (the whole range up to 2^23 was checked once).
TEST(NearestPixelShortcut, MatchesNearestPixelOnTheWindow) {
  const float below = std::nextafter(0.5f, 0.0f);
  int64_t checked = 0;
  auto check = [&](float c) {
    if (!(c > -0.5f && c < 8192.0f)) return;
    ASSERT_EQ(int(c + below), recon::nearestPixel(c, 1 << 20)) << c;
    ++checked;
  };
  for (int k = -1; k < 8192; ++k) {
    float c = float(k) + 0.5f;
    for (int i = 0; i < 64; ++i) c = std::nextafter(c, -1.0f);
    for (int i = 0; i < 129; ++i, c = std::nextafter(c, 9000.0f)) check(c);
  }
  for (float c = -0.5f; c < 8192.0f; c += 0.0137f) check(c);
  EXPECT_TRUE(checked > 1000000);
}

}  // namespace
