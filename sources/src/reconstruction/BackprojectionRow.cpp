/*
 * Adds one projection's nearest-pixel values to a tile of voxels with plain loops, and picks at
 * run time between these and the vector loops. The portable tile loop fixes y and z per row, so
 * the row loop varies only x. The dispatchers trust the kernel they are given, so support has to
 * be established before they are called.
 */
#include "BackprojectionRow.h"

#include "ReconstructionMath.h"

namespace recon::detail {

// Branch-free, so the compiler vectorises it; off-window voxels load element 0
// and discard it.
void accumulateRowPortable(const DetectorLine& line, const RowWindowView& window, int xFirst, int count,
                           float* __restrict sum) {
  const int rowLimit = window.firstRow + window.nRows;
  const float* values = window.values;
#pragma omp simd
  for (int i = 0; i < count; ++i) {
    const DetectorPoint p = projectOnLine(line, float(xFirst + i));
    const int u = nearestPixel(p.u, window.width);
    // Rows are relative to the window: with firstRow 40, a nearest row of 37 gives -3 and is
    // rejected below.
    const int r = nearestPixel(p.v, rowLimit) - window.firstRow;
    // The OR is negative when either index is, so one comparison tests both.
    const int inside = -int((u | r) >= 0);  // all bits set when on the window
    // The mask turns a rejected index into 0, so values must hold at least one element even if
    // every voxel misses.
    const float value = values[(u * window.nRows + r) & inside];
    sum[i] += (inside != 0 && !isNaN(value)) ? value : 0.0f;
  }
}

void accumulateTilePortable(const ProjectionMatrix& m, const RowWindowView& window, const TileView& tile) {
  for (int s = 0; s < tile.nz; ++s) {
    for (int r = 0; r < tile.ny; ++r) {
      const DetectorLine line = detectorLine(m, float(tile.y0 + r), float(tile.z0 + s));
      accumulateRowPortable(line, window, tile.x0, tile.nx, tile.acc + s * tile.sliceStride + r * tile.rowStride);
    }
  }
}

bool rowKernelSupported(RowKernel kernel) {
#if defined(__x86_64__) || defined(__i386__)
  switch (kernel) {
    case RowKernel::Avx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
    case RowKernel::Avx2:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    default:
      return true;
  }
#else
  return kernel == RowKernel::Portable;
#endif
}

// Tries the widest vectors first; the static's initialiser runs once, even with concurrent first
// callers.
RowKernel bestRowKernel() {
  static const RowKernel best = [] {
    if (rowKernelSupported(RowKernel::Avx512)) return RowKernel::Avx512;
    if (rowKernelSupported(RowKernel::Avx2)) return RowKernel::Avx2;
    return RowKernel::Portable;
  }();
  return best;
}

void accumulateTileWith(RowKernel kernel, const ProjectionMatrix& m, const RowWindowView& window,
                        const TileView& tile) {
  switch (kernel) {
    case RowKernel::Avx512:
      accumulateTileAvx512(m, window, tile);
      break;
    case RowKernel::Avx2:
      accumulateTileAvx2(m, window, tile);
      break;
    default:
      accumulateTilePortable(m, window, tile);
  }
}

// There is no portable column loop: every kernel but Avx512 takes the AVX2 one, so pass only a
// supported vector kernel.
void accumulateColumnsWith(RowKernel kernel, const ProjectionMatrix& m, const RowWindowView& window,
                           const ColumnTileView& tile) {
  if (kernel == RowKernel::Avx512)
    accumulateColumnsAvx512(m, window, tile);
  else
    accumulateColumnsAvx2(m, window, tile);
}

}  // namespace recon::detail
