#pragma once
// The transmission of one object applied to one wave sample, shared by the
// host loop of ProjectionScreen::convertToWave and convertToWave_kernel.

#include "common/image/ComplexOps.h"

namespace kvr {

// factor * wave with factor = exp(-attenuation * t) * (cos(phase * t), sin(phase * t)).
template <class C>
KVR_HD_INLINE C transmitSample(const C& wave, float pathLength, float attenuation, float phase) {
  const float amplitude = expf(-(attenuation * pathLength));
  const C factor{amplitude * cosf(phase * pathLength), amplitude * sinf(phase * pathLength)};
  return complexProduct(factor, wave);
}

}  // namespace kvr
