// World::getMonteCarloScaling and automaticMonteCarloScaling live beside the
// spectrum and the noise model they need, so that the project model does not
// depend on the renderer.

#include "common/core/Errors.h"
#include "Noise.h"
#include "renderer/spectrum/Spectrum.h"
#include "world/MonteCarloBatches.h"
#include "world/World.h"

#include <cmath>
#include <string>

namespace {

// Photons per pixel when n photons are spread evenly over the cone from the
// source that just covers the detector (solid angle 2 pi (1 - L / R), R the
// distance to a detector corner).
double photonsPerPixel(const World& world, std::int64_t n) {
  const double px = world.getPixelSizeX();
  const double py = world.getPixelSizeY();
  const double distance = world.d0 + world.d1;
  const double halfWidth = world.width * px * 0.5;
  const double halfHeight = world.height * py * 0.5;
  const double corner = std::sqrt(halfWidth * halfWidth + distance * distance + halfHeight * halfHeight);
  const double pi = std::acos(-1.0);
  return px * py * double(n) / (2.0 * pi * distance * distance * (1.0 - distance / corner));
}

// The cached value when the projection tab has computed it for this set-up,
// else the noise model's, computed afresh.
double filteredFluxPerPixel(const World& world) {
  if (world.cachedFilteredFlux >= 0.0) return world.cachedFilteredFlux;
  Spectrum spectrum;
  spectrum.init(world);
  Noise noise;
  noise.init(world, false, spectrum.components);
  return double(noise.filteredFlux);
}

}  // namespace

double World::getMonteCarloScaling(std::int64_t n) const {
  return autoScaling ? automaticMonteCarloScaling(n) : scaling;
}

double World::automaticMonteCarloScaling(std::int64_t n) const {
  // The photons the run launches for Nparticles: whole batches.
  if (n < 0 && Nparticles > 0) n = montecarlo::batchPlan(Nparticles).launched();
  if (n < 0) n = Nparticles;
  if (n <= 0)
    KVR_THROW(std::invalid_argument,
              "World::getMonteCarloScaling: the number of Monte Carlo photons must be positive, got " +
                  std::to_string(n));
  return filteredFluxPerPixel(*this) / photonsPerPixel(*this, n);
}
