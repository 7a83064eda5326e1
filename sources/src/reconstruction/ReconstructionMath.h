#pragma once
// Per-pixel and per-voxel arithmetic of the reconstruction. The CPU loops and the
// CUDA kernels both call these functions, so host tests cover the GPU's math.
// Everything is single precision, as on the device.

#include "common/core/HostDevice.h"

#include <cmath>
#include <cstdint>

namespace recon {

// Transmissions below this are raised to it before the logarithm of the CPU path,
// so a dead or saturated pixel gives a large but finite attenuation.
constexpr float kMinimumTransmission = 1e-6f;
constexpr float kPiPaganin = 3.1415927f;
// The ramp's roll-off was tuned with this rounded value of pi.
constexpr float kPiRamp = 3.1415f;

KVR_HD_INLINE bool isNaN(float v) { return v != v; }

// (p - dark) / (flat - dark): the fraction of the open beam that passed the sample.
KVR_HD_INLINE float flatDarkTransmission(float p, float flat, float dark) { return (p - dark) / (flat - dark); }

// A pixel whose flat equals its dark has no defined transmission; before the
// Paganin transform it is taken as fully transmitting so that one such pixel
// does not spread NaN over the whole filtered image.
KVR_HD_INLINE float finiteOrOpenBeam(float t) { return (t - t == 0.0f) ? t : 1.0f; }

// The flat/dark correction of the GPU path. A non-finite transmission is taken as
// open beam whether or not the Paganin filter follows: without it the minus
// logarithm turns it into 0, as minusLogTransmission does on the CPU path.
KVR_HD_INLINE float flatDarkCorrected(float p, float flat, float dark) {
  return finiteOrOpenBeam(flatDarkTransmission(p, flat, dark));
}

// -ln(max(t, floor)). A non-finite transmission (0/0, or x/0 where flat equals dark)
// carries no information and gives 0, so it cannot turn whole voxels into NaN or -inf.
KVR_HD_INLINE float minusLogTransmission(float t, float floorValue) {
  if (!(t - t == 0.0f)) return 0.0f;
  return -logf(t < floorValue ? floorValue : t);
}

// Signed index of DFT bin k of n: k for k < n - n/2, k - n above.
KVR_HD_INLINE int signedFrequencyIndex(int k, int n) { return ((n / 2 + k) % n) - n / 2; }

// pi * z * (delta/beta) * lambda: the Paganin filter's coefficient of |f|^2 (f in 1/m).
KVR_HD_INLINE float paganinCoefficient(float distance, float deltaOverBeta, float waveLength) {
  return kPiPaganin * distance * deltaOverBeta * waveLength;
}

// Paganin single-material filter 1 / (1 + coef |f|^2) at bin (row r of R, column c of C)
// of an unshifted 2-D spectrum; pixel sizes in metres.
KVR_HD_INLINE float paganinGain(int r, int rows, int c, int cols, float coef, float pixelSizeX, float pixelSizeY) {
  const float fv = float(signedFrequencyIndex(r, rows)) / (float(rows) * pixelSizeY);
  const float fu = float(signedFrequencyIndex(c, cols)) / (float(cols) * pixelSizeX);
  return 1.0f / (1.0f + coef * (fu * fu + fv * fv));
}

// The apodization start is kept inside [0.01, 0.999] so the cut-off bin and the
// roll-off width stay positive.
KVR_HD_INLINE float clampApodizationStart(float a) {
  if (double(a) < 0.01) return 0.01f;
  if (double(a) > 0.999) return 0.999f;
  return a;
}

// Last bin of the pass band of the ramp for a row of `cols` samples.
KVR_HD_INLINE int rampCutoffBin(int cols, float apodizationStart) {
  return int(float(cols) * apodizationStart * 0.5f);
}

// Width, in bins of the unpadded row, of the cosine roll-off above the cut-off.
KVR_HD_INLINE float rampRollOff(int cols, float apodizationStart) {
  return (1.0f - apodizationStart) * float(cols) * 0.5f;
}

// Apodization of the ramp at |frequency| e, counted in bins of a transform of
// the unpadded row: 1 up to the cut-off d, then the factor that turns the ramp e
// into the raised cosine d (1 + cos(pi (e - d) / rollOff)) / 2, which falls from
// d to 0 over the roll-off; 0 beyond it. The zero frequency always passes.
KVR_HD_INLINE float rampWindow(float e, int cutoff, float rollOff) {
  const float d = float(cutoff);
  if (e <= d) return 1.0f;
  if (e >= d + rollOff) return 0.0f;
  return (d / e) * 0.5f * (cosf((e - d) * kPiRamp / rollOff) + 1.0f);
}

}  // namespace recon
