#pragma once
// The figures of a set-up that the desktop program shows beside it: the
// spectrum reaching the detector and the noise model's counts, computed from
// one World the same way wherever they are shown.

#include "renderer/noise/Noise.h"
#include "renderer/spectrum/Spectrum.h"
#include "world/World.h"

#include <exception>
#include <optional>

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
// The same for a computation that a newer request may cancel: nothing once
// cancelled.
std::optional<Spectrum> setupSpectrum(const World& world, const RunControl& control);

// The spectrum of one set-up, computed at the first call of get() and kept,
// so that its checks, its warnings and its run take one computation (its
// cost grows with the filters). A computation that failed throws its
// exception again at each call, without being tried again. The World
// must outlive it and must not change once get() was called.
class SpectrumOnce {
public:
  explicit SpectrumOnce(const World& world) : world_(world) {}
  // Computed already (by whoever shows the set-up's figures), of this World.
  SpectrumOnce(const World& world, const Spectrum& computed) : world_(world), spectrum_(computed), computed_(true) {}
  // Failed already (whoever computes the set-up's figures said why): get()
  // throws that failure and computes nothing.
  SpectrumOnce(const World& world, std::exception_ptr failure) : world_(world), failure_(std::move(failure)) {}

  const Spectrum& get();

private:
  const World& world_;
  Spectrum spectrum_;
  bool computed_ = false;
  std::exception_ptr failure_;
};
// The noise model of the set-up for that spectrum; throws what the model throws.
NoisePtr setupNoise(const World& world, const Spectrum& spectrum);

// An unattenuated pixel of a delivered image against the camera's saturation,
// as both programs judge it: the desktop program colours the mean counts by
// the margin (red from 0), the console program warns below 0.
struct FlatFieldLevel {
  double counts = 0;      // mean signal counts, the figure shown
  double deviation = 0;   // their standard deviation
  double darkLevel = 0;   // the dark offset and dark current's counts
  double saturation = 0;  // of the delivered image (all summed frames)
  double highest() const { return darkLevel + counts + 2.0 * deviation; }
  // The room left below the saturation by the dark level, the counts and two
  // deviations, as a fraction of the saturation; not a number (no saturation
  // level, no counts) reads as saturating.
  double margin() const { return (saturation - highest()) / saturation; }
  bool saturates() const { return !(margin() >= 0.0); }
  // Below half a count a pixel facing the source rounds to the dark level:
  // every image of the set-up is the dark one.
  static constexpr double kLeastCounts = 0.5;
  bool atDarkLevel() const { return !(counts >= kLeastCounts); }
};
FlatFieldLevel flatFieldLevel(const Noise& noise);

}  // namespace runs
