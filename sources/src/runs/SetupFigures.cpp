#include "runs/SetupFigures.h"

#include "common/core/RunControl.h"

#include <memory>
#include <exception>

namespace runs {

Spectrum setupSpectrum(const World& world) {
  Spectrum spectrum;
  spectrum.init(world);
  return spectrum;
}

std::optional<Spectrum> setupSpectrum(const World& world, const RunControl& control) {
  Spectrum spectrum;
  if (!spectrum.init(world, control)) return std::nullopt;
  return spectrum;
}

const Spectrum& SpectrumOnce::get() {
  if (!computed_ && !failure_) {
    try {
      spectrum_.init(world_);
      computed_ = true;
    } catch (...) {
      // Logged by its thrower; thrown again to whoever asks next.
      failure_ = std::current_exception();
    }
  }
  if (failure_) std::rethrow_exception(failure_);
  return spectrum_;
}

NoisePtr setupNoise(const World& world, const Spectrum& spectrum) {
  auto noise = std::make_shared<Noise>();
  noise->init(world, false, spectrum.components);
  return noise;
}

FlatFieldLevel flatFieldLevel(const Noise& noise) {
  // The delivered value of a pixel is (electrons x gain + offset) / divisor,
  // the divisor being the frame count when frames are averaged.
  const double divisor = noise.averageAccumulation ? double(noise.accumulation) : 1.0;
  FlatFieldLevel level;
  level.counts = noise.counts;
  level.deviation = noise.countsNoise;
  level.darkLevel = (double(noise.darkCurrent) * noise.countsPerElectron + noise.darkOffset) / divisor;
  level.saturation = noise.maxCount;
  return level;
}

}  // namespace runs
