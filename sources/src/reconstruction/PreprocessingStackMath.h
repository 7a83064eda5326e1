#pragma once
// Per-sample work of the GPU preprocessing kernels on a stack of padded
// radiographs (one pitched buffer, `pitch` floats per row). The CUDA kernels and
// the host twins of PreprocessingStackHost.h call the same functions, so host
// tests cover the kernels' index arithmetic as well as their math.

#include "common/core/HostDevice.h"
#include "ReconstructionMath.h"

namespace recon {

// Where the image proper sits inside its padded frame.
struct PaddedFrame {
  int width, height;  // the image proper
  int left, right, top, bottom;
  int pitch;          // floats per stack row

  KVR_HD_INLINE int paddedWidth() const { return left + width + right; }
  KVR_HD_INLINE int paddedHeight() const { return top + height + bottom; }
  KVR_HD_INLINE int imageStride() const { return pitch * paddedHeight(); }
};

// Clamp-to-edge: the index inside [start, start + size) nearest to i.
KVR_HD_INLINE int clampToRange(int i, int start, int size) {
  const int last = start + size - 1;
  return i < start ? start : (i > last ? last : i);
}

// Flat/dark correction of sample (x, y) of the image proper of image z.
KVR_HD_INLINE void flatDarkSample(float* firstImageSample, const float* flat, const float* dark, int x, int y,
                                  int z, int cols, int pitch, int imageStride) {
  float& v = firstImageSample[z * imageStride + y * pitch + x];
  const int j = y * cols + x;
  v = flatDarkCorrected(v, flat[j], dark[j]);
}

// Pad sample x of stack row `row` takes the value of the nearest image column;
// image samples are left alone, so a row's samples never race.
KVR_HD_INLINE void holdPadRowSample(float* data, int pitch, int row, int x, int width, int left) {
  float* r = data + row * pitch;
  const int src = clampToRange(x, left, width);
  if (src != x) r[x] = r[src];
}

// Before the ramp filter the margins of every row are emptied: the filter's rows
// are zero-padded, whatever the padding before the logarithm put there.
KVR_HD_INLINE void zeroPadRowSample(float* data, int pitch, int row, int x, int width, int left) {
  if (x < left || x >= left + width) data[row * pitch + x] = 0.0f;
}

// Clamp-to-edge padding in two dimensions: every pad sample of frame z takes the value of the
// nearest sample of the image proper (corners take the image's corners).
KVR_HD_INLINE void holdPadSample2D(float* data, const PaddedFrame& f, int x, int y, int z) {
  float* image = data + z * f.imageStride();
  const int sx = clampToRange(x, f.left, f.width);
  const int sy = clampToRange(y, f.top, f.height);
  if (sx != x || sy != y) image[y * f.pitch + x] = image[sy * f.pitch + sx];
}

// Column x of the stack after the vertical margins are dropped: image i's rows
// move from frame row top + j to row i * height + j. Walking images and rows in
// increasing order never overwrites a sample before it is read, since every
// destination lies at or before its source.
KVR_HD_INLINE void removeMarginsColumn(float* data, const PaddedFrame& f, int nImages, int x) {
  for (int i = 0; i < nImages; ++i) {
    for (int j = 0; j < f.height; ++j) {
      data[(i * f.height + j) * f.pitch + x] = data[(i * f.paddedHeight() + f.top + j) * f.pitch + x];
    }
  }
}

// Minus logarithm of sample (x, y) of image z after the margins are gone.
KVR_HD_INLINE void minusLogSample(float* data, int x, int y, int z, int rows, int pitch, float minTransmission) {
  float& v = data[(z * rows + y) * pitch + x];
  v = minusLogTransmission(v, minTransmission);
}

// Multiplies one complex bin (re, im) by a real gain.
KVR_HD_INLINE void scaleBin(float* bin, float gain) {
  bin[0] *= gain;
  bin[1] *= gain;
}

// Paganin gain of bin (x, y) of a half spectrum of a padded image of
// paddedCols x rows samples, with the transform pair's normalisation folded in.
KVR_HD_INLINE float paganinBinGain(int x, int y, int rows, int paddedCols, float coef, float pixelSizeX,
                                   float pixelSizeY, float scale) {
  return scale * paganinGain(y, rows, x, paddedCols, coef, pixelSizeX, pixelSizeY);
}

}  // namespace recon
