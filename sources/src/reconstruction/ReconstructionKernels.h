#pragma once
// Host launch functions of the reconstruction's CUDA kernels (default stream,
// no shared memory). Plain C++: device pointers are plain float pointers;
// spectra are interleaved (real, imaginary) complex floats. Each launch is
// followed by the caller's CUDA error test.

#include "BackprojectionMath.h"

namespace recon {

// (p - dark) / (flat - dark) over the images proper; `data` points at the first
// image sample (stack + top * pitch + left). Block 16 x 2 x 16.
void kernel_flatDarkCorrection(float* data, int nImages, int rows, int cols, int pitch, int imageStride,
                               const float* flat, const float* dark);

// Clamp-to-edge padding of `rows` stack rows to the left and right. Block 64 x 8.
void horizontal_padding_holdValue(float* data, int pitch, int rows, int width, int left, int right);

// Clamp-to-edge padding of every frame (pitch x padded height floats apart) in
// both directions. Block 16 x 2 x 16.
void padding_holdValue(float* data, int nImages, int height, int width, int pitch, int left, int right, int top,
                       int bottom);

// Paganin filter on the half spectra of `nImages` frames of rows x (2 (cols - 1))
// samples, with the transform pair's normalisation `scale`. Block 128 x 1 x 4.
void PaganinFilter(float* spectrum, int nImages, int rows, int cols, float coef, float pixelSizeX,
                   float pixelSizeY, float scale);

// Drops the top and bottom margins of every frame, in place. One thread per column, block 256.
void removeTopBottomMargins(float* data, int nImages, int height, int width, int pitch, int top, int bottom);

// -ln(max(v, minTransmission)), non-finite values to 0. Block 128 x 1 x 4.
void minus_log(float* data, int nImages, int rows, int cols, int pitch, float minTransmission);

// Zeros in the `left` and `right` margins of `rows` stack rows. Block 64 x 8.
void horizontal_padding_zero(float* data, int pitch, int rows, int width, int left, int right);

// Ramp filter on `rows` half spectra of `bins` bins: bin x times gains[x]
// (device memory, rampFilterGains of RampFilter.h). Block 64 x 4.
void horizontal_rampFilter(float* spectrum, int rows, int bins, const float* gains);

// Adds to the nz x ny x nx slab buffer the nearest pixels of `count` layers of a
// layered texture holding rows firstRow ... of the batch's projections.
// Block 16 x 16 x 1, one thread per voxel.
void kernel_voxel_driven_backprojection_tex(unsigned long long texture, int count, float* volume, int nz, int ny,
                                            int nx, const ProjectionMatrix* matrices, int zOffset, int firstRow,
                                            int nRows, int width);

}  // namespace recon
