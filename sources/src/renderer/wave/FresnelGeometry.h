#pragma once
// Geometry of the Fresnel propagation, free of the FFT headers so that the
// World side of the renderer can take its phase-contrast decision with the
// very distance that the propagation uses.
//
// The exit wave is sampled on the detector grid: the projection matrices
// magnify the object by M = (d0 + d1) / d0, so one sample covers one detector
// pixel, i.e. pixel / M in the object plane. By the Fresnel scaling theorem, a
// point source at d0 and the detector at d1 behind the object give the M-fold
// magnified copy of the plane-wave pattern at z = d0 d1 / (d0 + d1).
// Propagating with detector-plane frequencies therefore needs that distance
// scaled by M^2: z_det = d1 (d0 + d1) / d0. Using z = d0 d1 / (d0 + d1) with
// detector frequencies would make every fringe M^2 times too weak.

#include "common/core/HostDevice.h"

// Distance over which a wave sampled on the detector grid propagates.
// Throws std::invalid_argument unless d0 > 0 and d1 >= 0.
double detectorPlanePropagationDistance(double d0, double d1);

// Width of the first Fresnel fringe on the detector for a wavelength, with the
// same distance as the propagation: sqrt(0.75 * lambda * z_det).
double fresnelFringeSize(double lambda, double d0, double d1);

// The propagator's frequency grid, as the kernels receive it.
struct FresnelGrid {
  int width = 0;
  int height = 0;
  float z = 0.0f;       // m, detector-plane distance
  float lambda = 0.0f;  // m
  float dfx = 0.0f;     // 1/m, frequency steps of the detector grid
  float dfy = 0.0f;
};

// Throws std::invalid_argument for non-positive pixel sizes or distances as above.
FresnelGrid makeFresnelGrid(int width, int height, double d0, double d1, double lambda, double pixelX,
                            double pixelY);

// Signed frequency index of FFT bin i of n: 0 .. n/2 - 1 then -n/2 .. -1 for
// even n, symmetric for odd n.
KVR_HD_INLINE int fftFrequencyIndex(int i, int n) { return ((i + n / 2) % n) - n / 2; }

// Phase of exp(-i pi lambda z (fx^2 + fy^2)) at bin (x, y), in single precision.
KVR_HD_INLINE float fresnelPhase(const FresnelGrid& g, int x, int y) {
  const float fx = static_cast<float>(fftFrequencyIndex(x, g.width)) * g.dfx;
  const float fy = static_cast<float>(fftFrequencyIndex(y, g.height)) * g.dfy;
  return ((g.lambda * -3.14159274f) * g.z) * (fx * fx + fy * fy);
}
