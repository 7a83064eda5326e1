#pragma once
// Fresnel propagation of a band's exit wave to the detector, and the
// per-sample arithmetic that the propagation kernels and the CPU loops share.
// The distance and frequency grid are those of FresnelGeometry.h.

#include "common/image/ComplexOps.h"
#include "FresnelGeometry.h"

#include <cmath>
#include <vector>

namespace kvr {
class Image;
}

// exp(i phi) of bin (x, y): the propagator's factor.
template <class C>
KVR_HD_INLINE C fresnelFactor(const FresnelGrid& g, int x, int y) {
  const float phi = fresnelPhase(g, x, y);
  return C{cosf(phi), sinf(phi)};
}

template <class C>
KVR_HD_INLINE C fresnelPropagated(const C& sample, const FresnelGrid& g, int x, int y) {
  return kvr::complexProduct(sample, fresnelFactor<C>(g, x, y));
}

// The detector records intensity: |psi|^2 in the real part.
template <class C>
KVR_HD_INLINE C coherentIntensity(const C& sample) {
  const float re = kvr::realPart(sample);
  const float im = kvr::imagPart(sample);
  return C{re * re + im * im, 0.0f};
}

// Propagates the wave over the detector-plane distance of (d0, d1) and leaves
// its intensity (|psi|^2, 0) in the spatial domain. Runs where the image lives.
void propagateWave(kvr::Image& wave, double d0, double d1, double lambda, double pixelX, double pixelY);

// The propagator is exp(-i pi lambda z fx^2) exp(-i pi lambda z fy^2): its
// factors along one axis of n bins with frequency step df (FFT bin order),
// phases in double precision. Bin 0 gets exactly 1.
std::vector<kiss_fft_cpx> fresnelAxisFactors(const FresnelGrid& grid, int n, float df);

// Compute steps of propagateWave on the device (RenderKernels.cu, or a stub
// that throws in a build without CUDA); both pointers are device addresses.
void propagateOnGpu(kiss_fft_cpx* spectrum, const FresnelGrid& grid);
void removeCoherenceOnGpu(kiss_fft_cpx* samples, int count);
