#pragma once
// Per-pixel arithmetic of the noise model, shared by the CPU loops and the GPU
// kernels so that host tests cover what the device computes. Counts of X-ray
// photons, electrons and dark electrons follow the Poisson law: drawn exactly
// where the mean is small, from the normal law of the same mean and variance
// where it is large enough for that law to have no weight below zero.

#include "common/core/HostDevice.h"
#include "common/core/RandnKiss.h"

#include <cstdint>

namespace noise {

// Below this mean a pixel receives no photon at all.
constexpr float photonThreshold = 1e-6f;
// Means below this are drawn from the Poisson law by inversion (about mean + 1
// steps); above it the normal law is used, whose weight below zero,
// Phi(-sqrt(30)) = 2e-8, is clipped at no measurable bias.
constexpr float poissonInversionLimit = 30.0f;
// Bound of the inversion's search: far beyond any count of a mean below the
// limit (the cumulative law reaches 1 - 2^-33 before 80 at a mean of 30).
constexpr int poissonSearchLimit = 200;
constexpr float largestFloat = 3.4028235e38f;
// Readout deviations at or below 2^-23 electrons draw nothing.
constexpr float readoutFloor = 1.1920929e-07f;

// Camera model of one delivered image, in the order the radio kernel takes it.
struct SensorModel {
  float countsPerElectron = 1.0f;
  float darkCurrent = 0.0f;       // dark electrons per pixel, all frames
  float readoutDeviation = 0.0f;  // electrons
  float darkOffset = 0.0f;        // counts, all frames
  float maxCount = largestFloat;  // saturation of the delivered image
  float divisor = 1.0f;           // frames averaged, 1 when they are summed
};

// A mean the Poisson draw takes: at least `threshold` and finite. NaN fails
// both comparisons, so it never reaches the draw.
KVR_HD_INLINE bool drawableMean(float mean, float threshold) { return mean >= threshold && mean <= largestFloat; }

// A Poisson count of `mean` (finite, at least photonThreshold). The small-mean
// branch searches the cumulative law upward from 0 for one uniform draw of 32
// bits, in double precision so that the sum reaches 1 well within the draw's
// resolution; the draw lies strictly inside (0, 1).
KVR_HD_INLINE float poissonCount(float mean, RandnKiss& rng) {
  if (mean >= poissonInversionLimit) {
    const float n = rng.randn() * sqrtf(mean) + mean;
    return n > 0.0f ? n : 0.0f;
  }
  const double u = (static_cast<double>(rng.next()) + 0.5) * 2.3283064365386963e-10;
  // The single-precision exponential is accurate to 1e-7 relative, far below
  // any statistics it feeds, and several times cheaper than the double one.
  const double m = static_cast<double>(mean);
  double p = static_cast<double>(expf(-mean));
  double cumulative = p;
  int k = 0;
  while (u > cumulative && k < poissonSearchLimit) {
    ++k;
    p *= m / k;
    cumulative += p;
  }
  return static_cast<float>(k);
}

// Electrons of a pixel of normalised intensity in a band of `flux` detected
// photons per pixel (at unit intensity) and `efficiency` electrons per photon.
// A mean that is not a finite number (an upstream fault) gives 0 electrons.
KVR_HD_INLINE float noisyElectrons(float intensity, float flux, float efficiency, RandnKiss& rng) {
  const float mean = flux * intensity;
  if (!drawableMean(mean, photonThreshold)) return 0.0f;
  return poissonCount(mean, rng) * efficiency;
}

// Counts before rounding and saturation: electron noise, dark current,
// readout noise, gain, offset and averaging, drawn in that order.
KVR_HD_INLINE float sensorCounts(float electrons, const SensorModel& m, RandnKiss& rng) {
  float d = electrons;
  if (!(fabsf(electrons) <= largestFloat)) {
    d = 0.0f;  // NaN or infinite: an upstream fault, counted as no electron
  } else if (electrons > photonThreshold) {
    d = poissonCount(electrons, rng);
  }
  float e = 0.0f;
  if (drawableMean(m.darkCurrent, photonThreshold)) e = poissonCount(m.darkCurrent, rng);
  float r = 0.0f;
  if (m.readoutDeviation > readoutFloor) r = rng.randn() * m.readoutDeviation;
  const float v = ((e + d) + r) * m.countsPerElectron + m.darkOffset;
  return v / m.divisor;
}

// Rounding to the nearest whole count (ties to even), as an integer camera
// delivers them; nearest rather than toward zero so that the image keeps the
// mean of the counts instead of losing half a count. Floats of magnitude 2^31
// and above are whole already and stay as they are.
KVR_HD_INLINE float wholeCounts(float v) { return fabsf(v) < 2147483648.0f ? rintf(v) : v; }

KVR_HD_INLINE float saturated(float v, float maxCount) { return v > maxCount ? maxCount : v; }

// The delivered value of one pixel. The CPU path rounds to whole counts, the
// GPU path keeps the fraction.
KVR_HD_INLINE float sensorPixel(float electrons, const SensorModel& m, RandnKiss& rng, bool whole) {
  float v = sensorCounts(electrons, m, rng);
  if (whole) v = wholeCounts(v);
  return saturated(v, m.maxCount);
}

// Seed of pixel i's GPU state from the run's seed: a multiplicative hash, so
// neighbouring pixels start far apart in the sequence.
KVR_HD_INLINE uint32_t pixelSeed(uint32_t i, uint32_t seed) {
  uint32_t h = (i + seed) ^ 0xA3C59AC3u;
  h *= 0x9E3779B9u;
  h ^= h >> 16;
  h *= 0x9E3779B9u;
  h ^= h >> 16;
  h *= 0x9E3779B9u;
  return h;
}

}  // namespace noise
