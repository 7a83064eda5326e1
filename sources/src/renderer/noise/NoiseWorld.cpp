// The World side of the noise model, kept apart from the image side (see Noise.h).

#include "Noise.h"

#include "world/World.h"

NoiseSettings noiseSettingsOf(const World& world) {
  NoiseSettings s;
  s.disableNoise = world.disableNoise;
  s.width = world.width;
  s.height = world.height;
  const MTF& mtf = world.detector.mtf;
  if (mtf.model != MTF::None) {
    // Unit pixel sizes: the MTF is in cycles per pixel.
    s.psfFilter = mtf.getFilter(NoiseSettings::psfFilterSize, NoiseSettings::psfFilterSize, 1.0, 1.0);
  }
  const Screen& screen = world.detector.screen;
  s.countsPerElectron = screen.countsPerElectron;
  s.darkCountOffset = screen.darkCountOffset;
  s.darkElectronPerSeconds = screen.darkElectronPerSeconds;
  s.readoutDeviation = screen.readoutDeviation;
  s.maxCount = screen.maxCount;
  s.exposureTime = world.exposureTime;
  s.accumulation = world.accumulation;
  s.averageAccumulation = world.averageAccumulation;
  return s;
}

void Noise::init(const World& world, bool gpu, std::vector<SpectrumComponent> components) {
  init(noiseSettingsOf(world), gpu, std::move(components));
}
