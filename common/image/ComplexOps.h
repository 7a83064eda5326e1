#pragma once
// Per-sample complex arithmetic, written once for the image kernels, the image
// host loops and the renderer's own kernels and loops. The host sample
// (kiss_fft_cpx, members r/i) and the device sample (float2, members x/y) have
// the same layout, so the formulas are templates over the sample type and only
// the two member accessors differ. Host tests of these templates therefore
// check the arithmetic that the GPU runs.

#include "common/core/HostDevice.h"

#include <kiss_fft.h>

#include <cmath>

static_assert(sizeof(kiss_fft_scalar) == 4,
              "kiss_fft_scalar must be float: a VTK target propagated another scalar type into this unit");
static_assert(sizeof(kiss_fft_cpx) == 8, "a complex sample is two 32-bit floats, real part first");

namespace kvr {

KVR_HD_INLINE float realPart(const kiss_fft_cpx& a) { return a.r; }
KVR_HD_INLINE float imagPart(const kiss_fft_cpx& a) { return a.i; }
#if defined(__CUDACC__)
KVR_HD_INLINE float realPart(const float2& a) { return a.x; }
KVR_HD_INLINE float imagPart(const float2& a) { return a.y; }
#endif

template <class C>
KVR_HD_INLINE C complexSum(const C& a, const C& b) {
  return C{realPart(a) + realPart(b), imagPart(a) + imagPart(b)};
}

template <class C>
KVR_HD_INLINE C complexDifference(const C& a, const C& b) {
  return C{realPart(a) - realPart(b), imagPart(a) - imagPart(b)};
}

template <class C>
KVR_HD_INLINE C complexProduct(const C& a, const C& b) {
  return C{realPart(a) * realPart(b) - imagPart(a) * imagPart(b),
           realPart(a) * imagPart(b) + imagPart(a) * realPart(b)};
}

// No test of the divisor: a zero sample gives IEEE results (NaN for a finite
// dividend), which callers rely on being the same on both paths.
template <class C>
KVR_HD_INLINE C complexQuotient(const C& a, const C& b) {
  const float d = realPart(b) * realPart(b) + imagPart(b) * imagPart(b);
  return C{(realPart(a) * realPart(b) + imagPart(a) * imagPart(b)) / d,
           (imagPart(a) * realPart(b) - realPart(a) * imagPart(b)) / d};
}

// Complex times real factor (transfer functions, intensity maps).
template <class C>
KVR_HD_INLINE C complexTimesReal(const C& a, float f) {
  return C{realPart(a) * f, imagPart(a) * f};
}

template <class C>
KVR_HD_INLINE float complexModulus(const C& a) {
  return sqrtf(realPart(a) * realPart(a) + imagPart(a) * imagPart(a));
}

// Division (not multiplication by 1/f) keeps the inverse transform's
// normalisation bit-identical between the kernel and the host loop.
template <class C>
KVR_HD_INLINE C complexOverReal(const C& a, float f) {
  return C{realPart(a) / f, imagPart(a) / f};
}

// Divisor of the inverse transform's normalisation; exact for every image of
// the data model, whose sides stay below 2^24.
KVR_HD_INLINE float fftNormalisation(int width, int height) {
  return static_cast<float>(width) * static_cast<float>(height);
}

}  // namespace kvr

// Sample operators. Global namespace: both sample types are global, so
// argument-dependent lookup finds the operators from any namespace.
KVR_HD_INLINE kiss_fft_cpx operator+(const kiss_fft_cpx& a, const kiss_fft_cpx& b) { return kvr::complexSum(a, b); }
KVR_HD_INLINE kiss_fft_cpx operator-(const kiss_fft_cpx& a, const kiss_fft_cpx& b) {
  return kvr::complexDifference(a, b);
}
KVR_HD_INLINE kiss_fft_cpx operator*(const kiss_fft_cpx& a, const kiss_fft_cpx& b) {
  return kvr::complexProduct(a, b);
}
KVR_HD_INLINE kiss_fft_cpx operator/(const kiss_fft_cpx& a, const kiss_fft_cpx& b) {
  return kvr::complexQuotient(a, b);
}

#if defined(__CUDACC__)
// Inline in this header so that kernels of other libraries (the renderer's
// propagation and wave conversion) use them without cross-library device links.
__device__ __forceinline__ float2 operator+(float2 const& a, float2 const& b) { return kvr::complexSum(a, b); }
__device__ __forceinline__ float2 operator-(float2 const& a, float2 const& b) { return kvr::complexDifference(a, b); }
__device__ __forceinline__ float2 operator*(float2 const& a, float2 const& b) { return kvr::complexProduct(a, b); }
__device__ __forceinline__ float2 operator/(float2 const& a, float2 const& b) { return kvr::complexQuotient(a, b); }
#endif
