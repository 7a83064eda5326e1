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
// Poisson counts are drawn exactly below normalCountLimit: by inversion below
// inversionLimit (about mean + 1 steps), by transformed rejection above it
// (about 1.2 tries whatever the mean). From normalCountLimit on, the normal
// law of the same mean and variance is used: as fast as it gets, and its
// weight below zero, Phi(-sqrt(30)) = 2e-8, is clipped at no measurable bias.
constexpr float inversionLimit = 10.0f;
constexpr float normalCountLimit = 30.0f;
// Bound of the inversion's search: far beyond any count of a mean below the
// limit (the cumulative law reaches 1 - 2^-33 before 40 at a mean of 10); a
// draw still beyond the sum there is drawn again.
constexpr int inversionSearchLimit = 200;
constexpr float largestFloat = 3.4028235e38f;
// Readout deviations at or below 2^-23 electrons draw nothing.
constexpr float readoutFloor = 1.1920929e-07f;

// Camera model of one delivered image, in the order the radio kernel takes it.
struct SensorModel {
  float countsPerElectron = 1.0f;
  float darkCurrent = 0.0f;       // dark electrons per pixel, all frames
  float readoutDeviation = 0.0f;  // electrons, per frame read out
  float darkOffset = 0.0f;        // counts, all frames
  float maxCount = largestFloat;  // saturation of the delivered image
  float divisor = 1.0f;           // frames averaged, 1 when they are summed
  float frames = 1.0f;            // frames read out for the delivered image
};

// Readout noise of a delivered image: every frame is read out once, and the
// sum of `frames` independent normal draws of one deviation is one normal
// draw of sqrt(frames) times that deviation.
KVR_HD_INLINE float imageReadoutDeviation(const SensorModel& m) { return m.readoutDeviation * sqrtf(m.frames); }

// A mean the Poisson draw takes: at least `threshold` and finite. NaN fails
// both comparisons, so it never reaches the draw.
KVR_HD_INLINE bool drawableMean(float mean, float threshold) { return mean >= threshold && mean <= largestFloat; }

// A uniform draw strictly inside (0, 1), from the generator's 32 bits.
KVR_HD_INLINE double openUniform(RandnKiss& rng) {
  return (static_cast<double>(rng.next()) + 0.5) * 2.3283064365386963e-10;
}

// Sequential search of the cumulative law upward from 0, the terms summed in
// double precision. The single precision exponential that starts them is
// cheaper than the double one, but its 1e-7 relative error carries into every
// term, so the sum may end that much short of 1, while the largest draws lie
// within 2^-33 of it. A draw beyond the end of the
// sum is drawn again: the counts then follow the terms normalised, which is
// the Poisson law itself. Ending the search at its bound instead would give
// one pixel in ten million or so a count far beyond the law's tail.
KVR_HD_INLINE float poissonByInversion(float mean, RandnKiss& rng) {
  const double m = static_cast<double>(mean);
  const double first = static_cast<double>(expf(-mean));
  for (;;) {
    const double u = openUniform(rng);
    double p = first;
    double cumulative = first;
    for (int k = 0; k < inversionSearchLimit; ++k) {
      if (u <= cumulative) return static_cast<float>(k);
      p *= m / (k + 1);
      cumulative += p;
    }
  }
}

// Transformed rejection with squeeze (Hormann, "The transformed rejection
// method for generating Poisson random variables", 1993), exact for means of
// 10 and more; the squeeze accepts most tries without a logarithm. Single
// precision keeps the acceptance test within 1e-5 of the exact one.
KVR_HD_INLINE float poissonByRejection(float mean, RandnKiss& rng) {
  const float b = 0.931f + 2.53f * sqrtf(mean);
  const float a = -0.059f + 0.02483f * b;
  const float vr = 0.9277f - 3.6224f / (b - 2.0f);
  for (;;) {
    const float u = static_cast<float>(openUniform(rng)) - 0.5f;
    const float v = static_cast<float>(openUniform(rng));
    const float us = 0.5f - fabsf(u);
    const float k = floorf((2.0f * a / us + b) * u + mean + 0.43f);
    if (us >= 0.07f && v <= vr) return k;
    if (k < 0.0f || (us < 0.013f && v > us)) continue;
    const float inverseAlpha = 1.1239f + 1.1328f / (b - 3.4f);
    if (logf(v * inverseAlpha / (a / (us * us) + b)) <= -mean + k * logf(mean) - lgammaf(k + 1.0f)) return k;
  }
}

// A Poisson count of `mean` (finite, at least photonThreshold).
KVR_HD_INLINE float poissonCount(float mean, RandnKiss& rng) {
  if (mean < inversionLimit) return poissonByInversion(mean, rng);
  if (mean < normalCountLimit) return poissonByRejection(mean, rng);
  const float n = rng.randn() * sqrtf(mean) + mean;
  return n > 0.0f ? n : 0.0f;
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
// readout noise of every frame, gain, offset and averaging, drawn in that order.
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
  if (m.readoutDeviation > readoutFloor) r = rng.randn() * imageReadoutDeviation(m);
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
