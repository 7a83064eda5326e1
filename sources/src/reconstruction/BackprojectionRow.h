#pragma once
// The innermost loops of the CPU back-projection: one projection's nearest-pixel
// values added to a small block of voxels. A portable loop that the compiler
// vectorises, and loops for AVX2 and for AVX-512 (one source each:
// BackprojectionRowAvx2.cpp, BackprojectionRowAvx512.cpp), chosen at run time
// from what the processor supports; all compute exactly the same sums: the same
// pixel for every voxel, the values added in the same order.

#include "BackprojectionMath.h"

#include <cstddef>

namespace recon::detail {

// The rows firstRow ... firstRow + nRows - 1 of one projection of `width`
// columns, column after column: pixel (u, firstRow + r) is values[u * nRows + r].
// A column of voxels (every slice at one x and y) meets a detector column in a
// few consecutive rows, which column order keeps in one or two cache lines.
struct RowWindowView {
  const float* values;
  int width;
  int firstRow;
  int nRows;
};

// Voxels x0 ... x0 + nx - 1 of rows y0 ... y0 + ny - 1 of slices z0 ... z0 + nz - 1.
// The running sum of voxel (x0 + i, y0 + r, z0 + s) is
// acc[s * sliceStride + r * rowStride + i].
struct TileView {
  float* acc;
  size_t sliceStride;
  size_t rowStride;
  int x0, nx;
  int y0, ny;
  int z0, nz;
};

// Voxels x0 ... x0 + nx - 1 of rows y0 ... y0 + ny - 1 of the slices
// z0 ... z0 + nz - 1, nz <= lanes, held column by column: the running sum of
// voxel (x0 + i, y0 + r, z0 + s) is acc[(r * rowStride + i) * lanes + s].
// lanes is a multiple of kColumnPart up to kColumnLanes: a slab of fewer
// slices keeps its columns as short as it needs.
constexpr int kColumnLanes = 64;
constexpr int kColumnPart = 16;
struct ColumnTileView {
  float* acc;
  size_t rowStride;
  int x0, nx;
  int y0, ny;
  int z0, nz;
  int lanes = kColumnLanes;
};

enum class RowKernel { Portable, Avx2, Avx512 };

// True when this processor runs the unit's loops: AVX2 with FMA, AVX-512 with
// its F and DQ parts.
bool rowKernelSupported(RowKernel kernel);
// The fastest kernel this processor runs (looked up once).
RowKernel bestRowKernel();

// Every sum of the tile += value of the nearest pixel of its voxel in this
// projection (0 off the window or for NaN).
void accumulateTileWith(RowKernel kernel, const ProjectionMatrix& m, const RowWindowView& window,
                        const TileView& tile);

inline void accumulateTile(const ProjectionMatrix& m, const RowWindowView& window, const TileView& tile) {
  static const RowKernel kernel = bestRowKernel();
  accumulateTileWith(kernel, m, window, tile);
}

// True when u and w do not depend on z (a circular orbit about the volume's z
// axis): the rounded products of the z coefficient are then the same zero on
// every slice, so a column of voxels shares its u and w bit for bit and the
// vector loops divide for u once per column instead of once per voxel.
KVR_HD_INLINE bool columnsShareU(const ProjectionMatrix& m) { return m.uRow[2] == 0.0f && m.wRow[2] == 0.0f; }

// The loops themselves. The row loop adds voxels xFirst ... xFirst + count - 1
// of the row described by `line` to sum[0 ... count - 1]; the vector tile loops
// leave the last nx % lanes voxels of each row to it.
void accumulateRowPortable(const DetectorLine& line, const RowWindowView& window, int xFirst, int count,
                           float* sum);
void accumulateTilePortable(const ProjectionMatrix& m, const RowWindowView& window, const TileView& tile);
void accumulateTileAvx2(const ProjectionMatrix& m, const RowWindowView& window, const TileView& tile);
void accumulateTileAvx512(const ProjectionMatrix& m, const RowWindowView& window, const TileView& tile);

// The same sums with the slices of a column of voxels in the lanes, for
// projections whose columns share u (columnsShareU): a column's pixels then lie
// in one detector column, a few rows apart, and come from two loads instead of
// a gather. Units AVX2 and AVX-512 only.
void accumulateColumnsWith(RowKernel kernel, const ProjectionMatrix& m, const RowWindowView& window,
                           const ColumnTileView& tile);
void accumulateColumnsAvx2(const ProjectionMatrix& m, const RowWindowView& window, const ColumnTileView& tile);
void accumulateColumnsAvx512(const ProjectionMatrix& m, const RowWindowView& window, const ColumnTileView& tile);

}  // namespace recon::detail
