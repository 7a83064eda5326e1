#pragma once
// Bands and camera settings shared by the noise tests: two bands whose
// fields are consistent (electrons = photons x efficiency, counts = electrons
// x gain), and a camera with every noise source switched on.

#include "Noise.h"

#include <ostream>
#include <vector>

namespace noise::test {

constexpr float gain = 0.5f;

inline SpectrumComponent band(float photons, float efficiency) {
  SpectrumComponent b;
  b.rawFlux = 4.0f * photons;
  b.filteredFlux = 2.0f * photons;
  b.detectedFlux = photons;
  b.efficiency = efficiency;
  b.electronFlux = photons * efficiency;
  b.counts = b.electronFlux * gain;
  return b;
}

// Frames per delivered image and whether they are averaged or summed.
struct Acquisition {
  int accumulation;
  bool average;
};

inline void PrintTo(const Acquisition& a, std::ostream* os) {
  *os << a.accumulation << (a.average ? " averaged" : " summed") << " frames";
}

struct Moments {
  double mean = 0.0;
  double variance = 0.0;
};

// Mean and (population) variance of n values of draw().
template <class Draw>
Moments momentsOf(int n, Draw draw) {
  double sum = 0.0, sumSq = 0.0;
  for (int i = 0; i < n; ++i) {
    const double v = draw();
    sum += v;
    sumSq += v * v;
  }
  const double mean = sum / n;
  return {mean, sumSq / n - mean * mean};
}

inline std::vector<SpectrumComponent> twoBands() { return {band(400.0f, 3.0f), band(900.0f, 1.5f)}; }

inline NoiseSettings camera(int accumulation, bool average) {
  NoiseSettings s;
  s.width = 256;
  s.height = 256;
  s.countsPerElectron = gain;
  s.darkCountOffset = 100.0;
  s.darkElectronPerSeconds = 40.0;
  s.exposureTime = 0.5;
  s.readoutDeviation = 12.0;
  s.maxCount = 65535.0;
  s.accumulation = accumulation;
  s.averageAccumulation = average;
  return s;
}

// Variance of a delivered pixel in counts^2, from the bands and the camera
// alone: photon noise carried through the efficiency, the electrons' own
// Poisson noise, Poisson dark electrons and the readout noise of every frame,
// all times the gain squared, over the frame count squared when averaging.
inline double expectedCountsVariance(const std::vector<SpectrumComponent>& bands, const NoiseSettings& s) {
  double electrons = 0.0;
  for (const SpectrumComponent& b : bands)
    electrons += double(b.detectedFlux) * b.efficiency * b.efficiency + double(b.detectedFlux) * b.efficiency;
  electrons += (s.exposureTime * s.darkElectronPerSeconds + s.readoutDeviation * s.readoutDeviation) * s.accumulation;
  const double frames = s.averageAccumulation ? s.accumulation : 1.0;
  return s.countsPerElectron * s.countsPerElectron * electrons / (frames * frames);
}

// Mean counts of an unattenuated pixel, offset included.
inline double expectedMeanCounts(const std::vector<SpectrumComponent>& bands, const NoiseSettings& s) {
  double electrons = s.exposureTime * s.darkElectronPerSeconds * s.accumulation;
  for (const SpectrumComponent& b : bands) electrons += double(b.detectedFlux) * b.efficiency;
  const double frames = s.averageAccumulation ? s.accumulation : 1.0;
  return (electrons * s.countsPerElectron + s.accumulation * s.darkCountOffset) / frames;
}

}  // namespace noise::test
