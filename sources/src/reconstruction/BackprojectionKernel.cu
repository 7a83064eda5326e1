// Voxel-driven back-projection on the device: one thread per voxel of a slab,
// nearest pixels read from a layered texture of the rows the slab can reach.
// The pixel is chosen by the CPU path's own nearestPixel on the CPU path's own
// detector line, and this file is compiled without fused multiply-adds, so
// both paths add exactly the same values in the same order.

#include "BackprojectionMath.h"
#include "ReconstructionKernels.h"
#include "ReconstructionMath.h"

#include <cuda_runtime.h>

namespace recon {

namespace {

__global__ void backprojectionKernel(cudaTextureObject_t texture, int count, float* volume, int nz, int ny, int nx,
                                     const ProjectionMatrix* matrices, int zOffset, int firstRow, int nRows,
                                     int width) {
  const int x = blockIdx.x * blockDim.x + threadIdx.x;
  const int y = blockIdx.y * blockDim.y + threadIdx.y;
  const int zl = blockIdx.z * blockDim.z + threadIdx.z;
  if (x >= nx || y >= ny || zl >= nz) return;
  const float fz = float(zl + zOffset);
  float sum = 0.0f;
  for (int p = 0; p < count; ++p) {
    const DetectorPoint d = projectOnLine(detectorLine(matrices[p], float(y), fz), float(x));
    // Off the window the coordinate is negative or past the array: the border gives 0.
    const int u = nearestPixel(d.u, width);
    const int r = nearestPixel(d.v, firstRow + nRows) - firstRow;
    const float value = tex2DLayered<float>(texture, float(u) + 0.5f, float(r) + 0.5f, p);
    if (!isNaN(value)) sum += value;
  }
  volume[(zl * ny + y) * nx + x] += sum;
}

}  // namespace

void kernel_voxel_driven_backprojection_tex(unsigned long long texture, int count, float* volume, int nz, int ny,
                                            int nx, const ProjectionMatrix* matrices, int zOffset, int firstRow,
                                            int nRows, int width) {
  const dim3 block(16, 16, 1);
  const dim3 grid(unsigned((nx + 15) / 16), unsigned((ny + 15) / 16), unsigned(nz));
  backprojectionKernel<<<grid, block>>>(cudaTextureObject_t(texture), count, volume, nz, ny, nx, matrices, zOffset,
                                        firstRow, nRows, width);
}

}  // namespace recon
