/*
 * Settles what Renderer::simulate needs before its parallel loop: that the matrix lists fit the
 * image count, how many threads run, and which bands get phase contrast. prepareThread later uses
 * renderDeviceOf to pick each thread's GPU. The functions keep no state; they return a value, log
 * or throw.
 */
#include "RenderSeries.h"

#include "common/core/Errors.h"
#include "renderer/wave/FresnelGeometry.h"
#include "common/core/Log.h"
#include "renderer/spectrum/SpectrumComponent.h"
#include "world/World.h"

#include <algorithm>
#include <cstdio>

int renderThreadCount(int cpuCount, int count, int gpuCount) {
  // A negative count gives no threads. With 8 CPUs, 10 images and 3 GPUs, 8 leaves remainder 2 and
  // is raised to 9, so the result can exceed both limits.
  int threads = std::max(0, std::min(cpuCount, count));
  if (gpuCount > 0 && threads % gpuCount != 0) threads += gpuCount - threads % gpuCount;
  return threads;
}

int renderDeviceOf(int tid, const std::vector<int>& gpuIds) {
  // The list must not be empty, as the modulo would divide by zero; prepareThread tests for that
  // first.
  return gpuIds[static_cast<size_t>(tid) % gpuIds.size()];
}

bool needsPhaseContrast(double lambda, const World& world) {
  const double fringe = fresnelFringeSize(lambda, world.d0, world.d1);
  // One axis is enough: with oblong pixels the finer side decides. A fringe of exactly half a
  // pixel does not count.
  return 2 * fringe > world.getPixelSizeX() || 2 * fringe > world.getPixelSizeY();
}

namespace {

void logPhaseDecision(const SpectrumComponent& band, bool phase, double fringe, const World& world) {
  char ratios[128];
  std::snprintf(ratios, sizeof ratios, "%f X %f", fringe / world.getPixelSizeX(), fringe / world.getPixelSizeY());
  char energy[64];
  std::snprintf(energy, sizeof energy, "%f", band.meanEnergy / 1000.0);
  KVR_LOG(debug) << "Energy " << energy << " keV"
                << (phase ? " phase simulation enabled - " : " phase simulation disabled - ")
                << " Fringe size (limit is 0.5): " << ratios << " (pixels_x X pixels_y)";
}

}  // namespace

std::vector<bool> phaseContrastFlags(const std::vector<SpectrumComponent>& bands, const World& world,
                                     bool projSeries) {
  std::vector<bool> flags(bands.size(), false);
  // Returning here also skips the log lines, so a series without phase simulation reports no
  // energies.
  if (!projSeries || world.disablePhaseSim) return flags;
  for (size_t k = 0; k < bands.size(); ++k) {
    const double lambda = bands[k].wavelength;
    flags[k] = needsPhaseContrast(lambda, world);
    logPhaseDecision(bands[k], flags[k], fresnelFringeSize(lambda, world.d0, world.d1), world);
  }
  return flags;
}

void requireMatchingMatrices(size_t projections, size_t scenes, size_t inverses, int count) {
  // Lists longer than count pass, as long as all three agree.
  if (projections != scenes || projections != inverses)
    KVR_THROW(std::invalid_argument, "Renderer.simulate: " + std::to_string(projections) +
                                         " projection matrices but " + std::to_string(scenes) +
                                         " scene transformation matrices; both lists need one matrix per "
                                         "projection");
  // The test for a positive count comes first because a negative one would turn into a huge size_t
  // in the cast.
  if (count > 0 && projections < static_cast<size_t>(count))
    KVR_THROW(std::invalid_argument, "Renderer.simulate: " + std::to_string(count) + " images asked for but only " +
                                         std::to_string(projections) + " projection matrices");
}
