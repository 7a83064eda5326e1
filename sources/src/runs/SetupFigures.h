#pragma once
// The figures of a set-up that the desktop program shows beside it: the
// spectrum reaching the detector and the noise model's counts, computed from
// one World the same way wherever they are shown.

#include "renderer/noise/Noise.h"
#include "renderer/spectrum/Spectrum.h"
#include "world/World.h"

namespace runs {

// The figures of one state of a set-up, published together: the noise model
// was made from that spectrum.
struct SetupFigures {
  Spectrum spectrum;
  NoisePtr noise;
};

// Throws what the spectrum throws (an element without data, a set-up that
// lets no photon through).
Spectrum setupSpectrum(const World& world);
// The noise model of the set-up for that spectrum; throws what the model throws.
NoisePtr setupNoise(const World& world, const Spectrum& spectrum);

}  // namespace runs
