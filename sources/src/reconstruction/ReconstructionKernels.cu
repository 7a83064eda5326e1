// Element-wise kernels of the GPU radiograph preprocessing. Index arithmetic
// only: the per-sample work is in PreprocessingStackMath.h, shared with the
// host twins that the tests run.

#include "PreprocessingStackMath.h"
#include "ReconstructionKernels.h"

namespace recon {

namespace {

unsigned int blocks(int n, int per) { return unsigned((n + per - 1) / per); }

// A grid has at most 65535 blocks along y; kernels over all rows of a stack
// (which can exceed that for narrow images) stride over the rest.
unsigned int rowBlocks(int rows, int per) {
  const unsigned int n = blocks(rows, per);
  return n < 65535u ? n : 65535u;
}

__global__ void flatDarkKernel(float* data, int nImages, int rows, int cols, int pitch, int imageStride,
                               const float* flat, const float* dark) {
  const int x = blockIdx.x * blockDim.x + threadIdx.x;
  const int y = blockIdx.y * blockDim.y + threadIdx.y;
  const int z = blockIdx.z * blockDim.z + threadIdx.z;
  if (x >= cols || y >= rows || z >= nImages) return;
  flatDarkSample(data, flat, dark, x, y, z, cols, pitch, imageStride);
}

__global__ void horizontalPadKernel(float* data, int pitch, int rows, int width, int left, int right) {
  const int x = blockIdx.x * blockDim.x + threadIdx.x;
  if (x >= left + width + right) return;
  for (int y = blockIdx.y * blockDim.y + threadIdx.y; y < rows; y += gridDim.y * blockDim.y)
    holdPadRowSample(data, pitch, y, x, width, left);
}

__global__ void padKernel(float* data, int nImages, PaddedFrame f) {
  const int x = blockIdx.x * blockDim.x + threadIdx.x;
  const int y = blockIdx.y * blockDim.y + threadIdx.y;
  const int z = blockIdx.z * blockDim.z + threadIdx.z;
  if (x >= f.paddedWidth() || y >= f.paddedHeight() || z >= nImages) return;
  holdPadSample2D(data, f, x, y, z);
}

__global__ void paganinKernel(float* spectrum, int nImages, int rows, int cols, float coef, float pixelSizeX,
                              float pixelSizeY, float scale) {
  const int x = blockIdx.x * blockDim.x + threadIdx.x;
  const int y = blockIdx.y * blockDim.y + threadIdx.y;
  const int z = blockIdx.z * blockDim.z + threadIdx.z;
  if (x >= cols || y >= rows || z >= nImages) return;
  const int paddedCols = 2 * (cols - 1);
  scaleBin(spectrum + 2 * ((z * rows + y) * cols + x),
           paganinBinGain(x, y, rows, paddedCols, coef, pixelSizeX, pixelSizeY, scale));
}

__global__ void removeMarginsKernel(float* data, int nImages, PaddedFrame f) {
  const int x = blockIdx.x * blockDim.x + threadIdx.x;
  if (x >= f.paddedWidth() || f.height < 1 || nImages < 1) return;
  removeMarginsColumn(data, f, nImages, x);
}

__global__ void minusLogKernel(float* data, int nImages, int rows, int cols, int pitch, float minTransmission) {
  const int x = blockIdx.x * blockDim.x + threadIdx.x;
  const int y = blockIdx.y * blockDim.y + threadIdx.y;
  const int z = blockIdx.z * blockDim.z + threadIdx.z;
  if (x >= cols || y >= rows || z >= nImages) return;
  minusLogSample(data, x, y, z, rows, pitch, minTransmission);
}

__global__ void zeroPadKernel(float* data, int pitch, int rows, int width, int left, int right) {
  const int x = blockIdx.x * blockDim.x + threadIdx.x;
  if (x >= left + width + right) return;
  for (int y = blockIdx.y * blockDim.y + threadIdx.y; y < rows; y += gridDim.y * blockDim.y)
    zeroPadRowSample(data, pitch, y, x, width, left);
}

__global__ void rampKernel(float* spectrum, int rows, int bins, const float* gains) {
  const int x = blockIdx.x * blockDim.x + threadIdx.x;
  if (x >= bins) return;
  const float gain = gains[x];
  for (int y = blockIdx.y * blockDim.y + threadIdx.y; y < rows; y += gridDim.y * blockDim.y)
    scaleBin(spectrum + 2 * (y * bins + x), gain);
}

}  // namespace

void kernel_flatDarkCorrection(float* data, int nImages, int rows, int cols, int pitch, int imageStride,
                               const float* flat, const float* dark) {
  const dim3 block(16, 2, 16);
  const dim3 grid(blocks(cols, 16), blocks(rows, 2), blocks(nImages, 16));
  flatDarkKernel<<<grid, block>>>(data, nImages, rows, cols, pitch, imageStride, flat, dark);
}

void horizontal_padding_holdValue(float* data, int pitch, int rows, int width, int left, int right) {
  const dim3 block(64, 8, 1);
  const dim3 grid(blocks(left + width + right, 64), rowBlocks(rows, 8), 1);
  horizontalPadKernel<<<grid, block>>>(data, pitch, rows, width, left, right);
}

void padding_holdValue(float* data, int nImages, int height, int width, int pitch, int left, int right, int top,
                       int bottom) {
  const PaddedFrame f{width, height, left, right, top, bottom, pitch};
  const dim3 block(16, 2, 16);
  const dim3 grid(blocks(f.paddedWidth(), 16), blocks(f.paddedHeight(), 2), blocks(nImages, 16));
  padKernel<<<grid, block>>>(data, nImages, f);
}

void PaganinFilter(float* spectrum, int nImages, int rows, int cols, float coef, float pixelSizeX,
                   float pixelSizeY, float scale) {
  const dim3 block(128, 1, 4);
  const dim3 grid(blocks(cols, 128), unsigned(rows), blocks(nImages, 4));
  paganinKernel<<<grid, block>>>(spectrum, nImages, rows, cols, coef, pixelSizeX, pixelSizeY, scale);
}

void removeTopBottomMargins(float* data, int nImages, int height, int width, int pitch, int top, int bottom) {
  const PaddedFrame f{width, height, 0, 0, top, bottom, pitch};
  removeMarginsKernel<<<dim3(blocks(width, 256), 1, 1), dim3(256, 1, 1)>>>(data, nImages, f);
}

void minus_log(float* data, int nImages, int rows, int cols, int pitch, float minTransmission) {
  const dim3 block(128, 1, 4);
  const dim3 grid(blocks(cols, 128), unsigned(rows), blocks(nImages, 4));
  minusLogKernel<<<grid, block>>>(data, nImages, rows, cols, pitch, minTransmission);
}

void horizontal_padding_zero(float* data, int pitch, int rows, int width, int left, int right) {
  const dim3 block(64, 8, 1);
  const dim3 grid(blocks(left + width + right, 64), rowBlocks(rows, 8), 1);
  zeroPadKernel<<<grid, block>>>(data, pitch, rows, width, left, right);
}

void horizontal_rampFilter(float* spectrum, int rows, int bins, const float* gains) {
  const dim3 block(64, 4, 1);
  const dim3 grid(blocks(bins, 64), rowBlocks(rows, 4), 1);
  rampKernel<<<grid, block>>>(spectrum, rows, bins, gains);
}

}  // namespace recon
