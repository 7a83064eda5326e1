#pragma once
// Per-pixel arithmetic of the noise model, shared by the CPU loops and the GPU
// kernels so that host tests cover what the device computes. Counts are drawn
// from the normal approximation of the Poisson law, redrawn until positive.

#include "common/core/HostDevice.h"
#include "common/core/RandnKiss.h"

#include <cstdint>

namespace noise {

// Below this mean a pixel receives no photon at all.
constexpr float photonThreshold = 1e-6f;
// Smallest accepted draw (2^-23): a count drawn below it is redrawn.
constexpr float acceptanceFloor = 1.1920929e-07f;
constexpr float largestFloat = 3.4028235e38f;

// Camera model of one delivered image, in the order the radio kernel takes it.
struct SensorModel {
  float countsPerElectron = 1.0f;
  float darkCurrent = 0.0f;       // dark electrons per pixel, all frames
  float readoutDeviation = 0.0f;  // electrons
  float darkOffset = 0.0f;        // counts, all frames
  float maxCount = largestFloat;  // saturation of the delivered image
  float divisor = 1.0f;           // frames averaged, 1 when they are summed
};

// A mean that can go through the rejection loop: at least `threshold` and
// finite. NaN fails both comparisons, so it never reaches a loop it could not
// leave.
KVR_HD_INLINE bool drawableMean(float mean, float threshold) { return mean >= threshold && mean <= largestFloat; }

// Normal deviate around mean (variance sd^2) redrawn until >= acceptanceFloor.
KVR_HD_INLINE float positiveNormal(float mean, float sd, RandnKiss& rng) {
  float n;
  do {
    n = rng.randn() * sd + mean;
  } while (!(n >= acceptanceFloor));
  return n;
}

// Electrons of a pixel of normalised intensity in a band of `flux` detected
// photons per pixel (at unit intensity) and `efficiency` electrons per photon.
// A mean that is not a finite number (an upstream fault) gives 0 electrons.
KVR_HD_INLINE float noisyElectrons(float intensity, float flux, float efficiency, RandnKiss& rng) {
  const float mean = flux * intensity;
  if (!drawableMean(mean, photonThreshold)) return 0.0f;
  return positiveNormal(mean, sqrtf(mean), rng) * efficiency;
}

// Counts before truncation and saturation: electron noise, dark current,
// readout noise, gain, offset and averaging, drawn in that order.
KVR_HD_INLINE float sensorCounts(float electrons, const SensorModel& m, RandnKiss& rng) {
  float d = electrons;
  if (!(fabsf(electrons) <= largestFloat)) {
    d = 0.0f;  // NaN or infinite: an upstream fault, counted as no electron
  } else if (electrons > photonThreshold) {
    d = positiveNormal(electrons, sqrtf(electrons), rng);
  }
  float e = 0.0f;
  if (m.darkCurrent > photonThreshold)
    e = positiveNormal(m.darkCurrent, sqrtf(m.darkCurrent), rng);
  float r = 0.0f;
  if (m.readoutDeviation > acceptanceFloor) r = rng.randn() * m.readoutDeviation;
  const float v = ((e + d) + r) * m.countsPerElectron + m.darkOffset;
  return v / m.divisor;
}

// Truncation toward zero to whole counts, as an integer camera delivers them.
// Floats of magnitude 2^31 and above are whole already and stay as they are,
// so no value leaves the 32-bit range through the conversion.
KVR_HD_INLINE float wholeCounts(float v) {
  return fabsf(v) < 2147483648.0f ? static_cast<float>(static_cast<int32_t>(v)) : v;
}

KVR_HD_INLINE float saturated(float v, float maxCount) { return v > maxCount ? maxCount : v; }

// The delivered value of one pixel. The CPU path truncates to whole counts,
// the GPU path keeps the fraction.
KVR_HD_INLINE float sensorPixel(float electrons, const SensorModel& m, RandnKiss& rng, bool truncate) {
  float v = sensorCounts(electrons, m, rng);
  if (truncate) v = wholeCounts(v);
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
