#include "BackprojectionRow.h"

#include "ReconstructionMath.h"

namespace recon::detail {

// Branch-free, so the compiler vectorises it; off-window voxels load element 0
// and discard it.
void accumulateRowPortable(const DetectorLine& line, const RowWindowView& window, int from, int sizeX,
                           float* __restrict sum) {
  const int rowLimit = window.firstRow + window.nRows;
  const float* values = window.values;
#pragma omp simd
  for (int x = from; x < sizeX; ++x) {
    const DetectorPoint p = projectOnLine(line, float(x));
    const int u = nearestPixel(p.u, window.width);
    const int r = nearestPixel(p.v, rowLimit) - window.firstRow;
    const int inside = -int((u | r) >= 0);  // all bits set when on the window
    const float value = values[(r * window.width + u) & inside];
    sum[x] += (inside != 0 && !isNaN(value)) ? value : 0.0f;
  }
}

bool rowKernelSupported(RowKernel kernel) {
#if defined(__x86_64__) || defined(__i386__)
  switch (kernel) {
    case RowKernel::Avx512:
      return __builtin_cpu_supports("avx512f");
    case RowKernel::Avx2:
      return __builtin_cpu_supports("avx2");
    default:
      return true;
  }
#else
  return kernel == RowKernel::Portable;
#endif
}

RowKernel bestRowKernel() {
  if (rowKernelSupported(RowKernel::Avx512)) return RowKernel::Avx512;
  if (rowKernelSupported(RowKernel::Avx2)) return RowKernel::Avx2;
  return RowKernel::Portable;
}

void accumulateRowWith(RowKernel kernel, const DetectorLine& line, const RowWindowView& window, int sizeX,
                       float* sum) {
  switch (kernel) {
    case RowKernel::Avx512:
      accumulateRowAvx512(line, window, sizeX, sum);
      break;
    case RowKernel::Avx2:
      accumulateRowAvx2(line, window, sizeX, sum);
      break;
    default:
      accumulateRowPortable(line, window, 0, sizeX, sum);
  }
}

}  // namespace recon::detail
