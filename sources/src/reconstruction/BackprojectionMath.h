#pragma once
// Voxel-to-detector arithmetic of the voxel-driven back-projection, shared by the
// CPU loop and the CUDA kernel.
//
// A projection matrix maps voxel indices (x, y, z, 1) to homogeneous detector
// coordinates (a, b, -, w); the pixel is (u, v) = (a / w, b / w). Along a row of
// voxels (fixed y and z) a, b and w are affine in x, so each row needs one
// evaluation of the matrix and then one multiply-add per coordinate and voxel.

#include "common/core/HostDevice.h"

namespace recon {

// The three rows of a 4x4 projection matrix that the back-projection uses:
// a = uRow . (x, y, z, 1), b = vRow . (x, y, z, 1), w = wRow . (x, y, z, 1).
struct ProjectionMatrix {
  float uRow[4];
  float vRow[4];
  float wRow[4];
};

// a, b and w along one row of voxels: value at x = 0 and slope per voxel.
struct DetectorLine {
  float a0, da;
  float b0, db;
  float w0, dw;
};

struct DetectorPoint {
  float u, v;
};

KVR_HD_INLINE float rowOffset(const float* row, float y, float z) { return row[1] * y + row[2] * z + row[3]; }

KVR_HD_INLINE DetectorLine detectorLine(const ProjectionMatrix& m, float y, float z) {
  DetectorLine line;
  line.a0 = rowOffset(m.uRow, y, z);
  line.da = m.uRow[0];
  line.b0 = rowOffset(m.vRow, y, z);
  line.db = m.vRow[0];
  line.w0 = rowOffset(m.wRow, y, z);
  line.dw = m.wRow[0];
  return line;
}

KVR_HD_INLINE DetectorPoint projectOnLine(const DetectorLine& line, float x) {
  const float w = line.dw * x + line.w0;
  DetectorPoint p;
  p.u = (line.da * x + line.a0) / w;
  p.v = (line.db * x + line.b0) / w;
  return p;
}

KVR_HD_INLINE DetectorPoint projectVoxel(const ProjectionMatrix& m, float x, float y, float z) {
  return projectOnLine(detectorLine(m, y, z), x);
}

// Index of the nearest pixel (halves rounded away from zero) of coordinate c on an
// axis of n pixels, or -1 when it falls outside [0, n). NaN and infinities give -1.
// The clamp keeps the integer conversion defined; the arithmetic has no branch
// so that loops calling it vectorise.
KVR_HD_INLINE int nearestPixel(float c, int n) {
  const float lo = -1.0f;
  const float hi = float(n);
  c = c > lo ? c : lo;  // NaN fails the test and becomes -1
  c = c < hi ? c : hi;
  int i = int(c);
  const float rest = c - float(i);
  i += int(rest >= 0.5f) - int(rest <= -0.5f);  // now -1 <= i <= n
  return i | -int(i >= n);
}

}  // namespace recon
