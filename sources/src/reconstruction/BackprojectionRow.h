#pragma once
// The innermost loop of the CPU back-projection: one projection's nearest-pixel
// values added along a row of voxels. A portable loop that the compiler
// vectorises, and AVX2 and AVX-512 loops with hardware gathers (about 2x and 3x
// faster); all compute exactly the same sums: the same operations in the same
// order, no fused multiply-add.

#include "BackprojectionMath.h"

namespace recon::detail {

// The rows firstRow ... firstRow + nRows - 1 of one projection of `width` columns.
struct RowWindowView {
  const float* values;
  int width;
  int firstRow;
  int nRows;
};

enum class RowKernel { Portable, Avx2, Avx512 };

bool rowKernelSupported(RowKernel kernel);
// The fastest kernel this CPU runs.
RowKernel bestRowKernel();

// sum[x] += value of the nearest pixel of voxel x, for x in [0, sizeX).
void accumulateRowWith(RowKernel kernel, const DetectorLine& line, const RowWindowView& window, int sizeX,
                       float* sum);

inline void accumulateRow(const DetectorLine& line, const RowWindowView& window, int sizeX, float* sum) {
  static const RowKernel kernel = bestRowKernel();
  accumulateRowWith(kernel, line, window, sizeX, sum);
}

// The loops themselves; the vector ones leave the last sizeX % lanes voxels to
// the portable one (from = first voxel to do).
void accumulateRowPortable(const DetectorLine& line, const RowWindowView& window, int from, int sizeX,
                           float* sum);
void accumulateRowAvx2(const DetectorLine& line, const RowWindowView& window, int sizeX, float* sum);
void accumulateRowAvx512(const DetectorLine& line, const RowWindowView& window, int sizeX, float* sum);

}  // namespace recon::detail
