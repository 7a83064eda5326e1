#pragma once
// The yardstick of the CPU back-projection: a plain voxel-driven nearest-pixel
// loop written so that the compiler vectorises it with gathers, built for the
// machine it runs on. Three builds of one source: for the whole processor
// (-march=native), for its AVX2 alone, and for AVX2 without gathers (what the
// compiler emits for processors whose gathers are slow).

#include "reconstruction/BackprojectionMath.h"

namespace bench {

// `count` whole projections of width x height pixels, each row after row as
// stored in the file, with their matrices.
struct PlainBatch {
  const float* values;
  const recon::ProjectionMatrix* matrices;
  int count;
  int width;
  int height;
};

// volume[(z * n + y) * n + x] += the sum over the batch, in order from 0, of
// the nearest pixel's value of voxel (x, y, z); pixels off the detector and
// NaN add nothing. The same sums as recon::backprojectSlab's. OpenMP threads.
void yardstickNative(const PlainBatch& batch, int n, float* volume);
void yardstickAvx2(const PlainBatch& batch, int n, float* volume);
void yardstickAvx2NoGather(const PlainBatch& batch, int n, float* volume);

}  // namespace bench
