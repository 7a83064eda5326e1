#include "runs/SetupFigures.h"

#include <memory>

namespace runs {

Spectrum setupSpectrum(const World& world) {
  Spectrum spectrum;
  spectrum.init(world);
  return spectrum;
}

NoisePtr setupNoise(const World& world, const Spectrum& spectrum) {
  auto noise = std::make_shared<Noise>();
  noise->init(world, false, spectrum.components);
  return noise;
}

}  // namespace runs
