#pragma once
// Small numeric helpers of the photon physics, the tables and the source,
// compiled for the host and the GPU from this one source. Single precision.

#include <math.h>

#include <glm/vec3.hpp>

#include "common/core/HostDevice.h"

namespace mcs {

// fminf and fmaxf (a NaN operand gives the other one) in a form the host
// compiler inlines instead of calling the library; the device has them as
// instructions. A zero result may carry the other sign than the library's.
KVR_HD_INLINE float minNumber(float a, float b) {
#ifdef __CUDA_ARCH__
  return fminf(a, b);
#else
  return (b < a || a != a) ? b : a;
#endif
}

KVR_HD_INLINE float maxNumber(float a, float b) {
#ifdef __CUDA_ARCH__
  return fmaxf(a, b);
#else
  return (b > a || a != a) ? b : a;
#endif
}

// Lower bound in an ascending table: the first index in [start, size) whose
// entry is not less than key, or size when every entry is less.
KVR_HD_INLINE int binary_search(float key, const float* table, int size, int start) {
  int lo = start;
  int hi = size;
  while (lo < hi) {
    const int mid = (lo + hi) >> 1;
    if (key > table[mid])
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// Linear interpolation between (x0, y0) and (x1, y1), clamped to the end values
// outside the pair (never extrapolates). The abscissa comes last.
KVR_HD_INLINE float linear_interpolation(float x0, float y0, float x1, float y1, float x) {
  if (x0 > x) return y0;
  if (x1 < x) return y1;
  return (x - x0) * (y1 - y0) / (x1 - x0) + y0;
}

// Straight line of log y against log x through the two points, clamped outside
// them. The abscissa comes first (callers rely on this order).
KVR_HD_INLINE float loglog_interpolation(float x, float x0, float y0, float x1, float y1) {
  if (x < x0) return y0;
  if (x > x1) return y1;
  const float inv0 = 1.0f / x0;
  return powf(10.0f, log10f(x * inv0) / log10f(inv0 * x1) * log10f(y1 / y0) + log10f(y0));
}

// v is given in a frame whose z axis is the unit vector u; returns v in the
// global frame (the rotateUz rule of CLHEP's three-vector).
KVR_HD_INLINE glm::vec3 rotateUz(glm::vec3 v, glm::vec3 u) {
  float up = u.x * u.x + u.y * u.y;
  if (up > 0.0f) {
    up = sqrtf(up);
    return glm::vec3((u.x * u.z * v.x - u.y * v.y) / up + u.x * v.z,
                     (u.y * u.z * v.x + u.x * v.y) / up + u.y * v.z, u.z * v.z - up * v.x);
  }
  if (u.z < 0.0f) return glm::vec3(-v.x, v.y, -v.z);
  return v;
}

}  // namespace mcs
