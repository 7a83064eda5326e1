// The energy loop of one image: each band's wave, propagation or intensity,
// beam map, source blur and photon noise, summed into the projection image;
// or, for the attenuation and phase-shift images, per-band accumulators.

#include "Renderer.h"

#include "common/core/Log.h"
#include "world/sample/ObjectSample.h"
#include "RenderNames.h"
#include "RendererState.h"

#include <cmath>
#include <exception>

// Runs the bands of image i one after the other on this thread's state. For accumulating modes the
// bands only fill their accumulators, and the division at the end turns these into the image.
void Renderer::renderBands(Series& s, int i, RenderThreadState& st) {
  const size_t pixels = static_cast<size_t>(world->width) * world->height;
  if (s.accumulates()) {
    st.accumulators.resize(s.bands.size());
    // Zeroed for each image, since the thread state is reused and simulateComponent adds onto what
    // is there.
    for (std::vector<float>& a : st.accumulators) a.assign(pixels, 0.0f);
  }
  // A failing band stops the whole series: the other threads see the cancel
  // at their next poll, this one rethrows after its loop.
  std::exception_ptr bandError;
  for (int k = 0; k < static_cast<int>(s.bands.size()); ++k) {
    if (isCancelled()) continue;
    try {
      simulateComponent(s, i, k, st);
    } catch (...) {
      // Once cancel() has taken effect the remaining bands are skipped, so this first error is the
      // one rethrown.
      bandError = std::current_exception();
      cancel();
    }
  }
  // Rethrown before the division, so that accumulators with bands missing are not turned into an
  // image.
  if (bandError) std::rethrow_exception(bandError);
  if (s.accumulates()) divideByTotalIntensity(s, st);
}

namespace {

// Looks up an object's optics for one band, computing them on first use and keeping them in the
// thread state. The index must therefore stand for the same object and wavelength on every call.
const ObjectOptics& opticsOf(RenderThreadState& st, size_t index, const ObjectSample& object, double lambda) {
  ObjectOptics& o = st.optics[index];
  if (!st.opticsKnown[index]) {
    o.mu = static_cast<float>(object.getAttenuation(lambda));
    // Negative for a positive delta: delta = 1e-7 at lambda = 1e-10 m gives about -6283 rad per
    // metre.
    o.phasePerMetre = static_cast<float>(object.getDelta(lambda) * -static_cast<float>(2 * M_PI / lambda));
    st.opticsKnown[index] = 1;
  }
  return o;
}

}  // namespace

// Adds band k to image i. Accumulating modes only sum mu * t or phase per pixel; the others turn
// the band image from a wave into a noisy intensity and add it to the projection.
void Renderer::simulateComponent(Series& s, int i, int k, RenderThreadState& st) {
  if (isCancelled()) return;
  const double lambda = s.bands[k].wavelength;
  StepClock clock;
  if (s.usesBeam()) {
    st.images->startBand();
    clock.record(s.runTime, "4. Init component image");
  }
  // A flat image has no objects in the beam, so its band stays the unit wave and needs no squaring
  // further down.
  if (s.mode != World::flat) {
    for (size_t j = 0; j < st.screens.size(); ++j) {
      const ProjectionScreen& screen = st.screens[j];
      if (!screen.object) continue;  // a screen without its object: no optics to read
      // One slot per band and screen: with 3 screens, band 2 and screen 1 use slot 2 * 3 + 1 = 7.
      const ObjectOptics& o = opticsOf(st, k * st.screens.size() + j, *screen.object, lambda);
      if (s.accumulates()) {
        std::vector<float>& acc = st.accumulators[k];
        const bool att = s.mode == World::attenuation;
        for (size_t p = 0; p < acc.size(); ++p) {
          const double t = screen.pathLengths[p];
          // Subtracting the negative phasePerMetre makes the stored phase shift positive.
          acc[p] = static_cast<float>(att ? acc[p] + o.mu * t : acc[p] - o.phasePerMetre * t);
        }
        clock.record(s.runTime, "5. Computing att or phase image");
      } else {
        // Half of mu, because the band holds an amplitude that is squared later: for mu * t = 2
        // the amplitude is exp(-1) = 0.368 and the intensity 0.135 = exp(-2).
        st.images->transmitBand(screen, 0.5f * o.mu, s.phase[k] ? o.phasePerMetre : 0.0f);
        clock.record(s.runTime, "6. Computing wave after object");
      }
    }
  }
  if (s.mode == World::proj) {
    if (s.phase[k])
      st.images->propagateBand(world->d0, world->d1, lambda, world->getPixelSizeX(), world->getPixelSizeY());
    else
      st.images->squareBand();
    clock.record(s.runTime, "7. Computing wave propagation (does FFT if phase simulation)");
  }
  if (!s.usesBeam()) return;
  if (st.beam) {
    st.images->weightBand(st.beam);
    clock.record(s.runTime, "8. Weight by distance intensity");
  }
  if (st.blur) {
    st.images->filterBand(st.blur);
    clock.record(s.runTime, "9. Convolve by source blur");
  } else if (st.blurSkipped) {
    clock.record(s.runTime, blurSkippedStep);
  }
  // Noise comes after the beam map and the blur, so that it is drawn for the intensity reaching
  // the detector, and before the sum, because it depends on the band k.
  st.images->noisyBand(st.noise, k);
  st.images->addBandToProjection();
  clock.record(s.runTime, "10. Computing final intensity (with noise if enabled)");
  // Must follow the addition to the projection, since saving applies the PSF and the camera model
  // to the band image itself.
  if (world->saveImageComponentsSeparately) saveBandImage(s, i, k, st);
}

void Renderer::saveBandImage(Series& s, int i, int k, RenderThreadState& st) {
  StepClock clock;
  std::vector<float> values = st.images->bandSensorReal(st.psf, st.noise);
  clock.record(s.runTime, "Computing separated components");
  saveImage(s, componentImageName(s.prefix, i, k, imageFormat), values, st, {});
  clock.record(s.runTime, "Saving separated components");
}

// attenuation: 100 (1 - sum_k w_k exp(-a_k) / W), in percent;
// phaseShift: sum_k w_k a_k / W, in radians; w_k are the bands' counts.
void Renderer::divideByTotalIntensity(Series& s, RenderThreadState& st) {
  StepClock clock;
  double total = 0.0;
  for (const SpectrumComponent& b : s.bands) total += b.counts;
  const int width = world->width, height = world->height;
  const bool att = s.mode == World::attenuation;
  st.pixelSums.assign(static_cast<size_t>(width) * height, 0.0f);
  for (int r = 0; r < height; ++r) {
    if (isCancelled()) continue;
    for (int c = 0; c < width; ++c) {
      const size_t p = static_cast<size_t>(r) * width + c;
      double sum = 0.0;
      for (size_t k = 0; k < s.bands.size(); ++k) {
        const float a = st.accumulators[k][p];
        // Transmissions are averaged, not exponents. With counts 3 and 1, transmissions 0.5 and
        // 0.1 sum to 1.6, and 1.6 / 4 = 0.4 gives 60 percent; phases of 2 and 6 rad give 12 / 4 =
        // 3 rad.
        sum += att ? std::exp(-a) * s.bands[k].counts : a * s.bands[k].counts;
      }
      st.pixelSums[p] = static_cast<float>(att ? 100.0 * (1.0 - sum / total) : sum / total);
    }
  }
  st.images->setProjectionReal(st.pixelSums);
  clock.record(s.runTime, "Division attenuation or phase shift by total intensity");
}
