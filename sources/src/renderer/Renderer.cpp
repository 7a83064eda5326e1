#include "Renderer.h"

#include "BeamMap.h"
#include "common/core/Errors.h"
#include "common/core/Log.h"
#include "RenderNames.h"
#include "RendererState.h"

#include <omp.h>

#include <string>

Renderer::Renderer(World& world) : world(&world) {}

void Renderer::setProgressCallback(ProgressCallback callback) { progressCallback = std::move(callback); }

void Renderer::setSavedCallback(SavedCallback callback) { savedCallback_ = std::move(callback); }

void Renderer::setAboutToSaveCallback(SavedCallback callback) { aboutToSaveCallback_ = std::move(callback); }

void Renderer::setImageMarkRun(const std::string& run) { markRun_ = run; }

void Renderer::setImageFormat(const std::string& format) {
  if (&format != &imageFormat) imageFormat = format;
}

void Renderer::useRunControl(RunControl& control) { control_ = &control; }

void Renderer::useSpectrum(const Spectrum& computed) {
  spectrum = computed;
  spectrumGiven_ = spectrumReady_ = true;
}

bool Renderer::prepareSpectrum() {
  if (!spectrumReady_) spectrumReady_ = spectrum.init(*world, *control_);
  return spectrumReady_;
}

void Renderer::cancel() { control_->cancel(); }

bool Renderer::isCancelled() { return control_->isCancelled(); }

namespace {

bool isMonteCarloMode(World::RenderMode mode) { return mode >= World::MCS_total; }

void checkDetector(const World& world) {
  if (world.width < 1 || world.height < 1)
    KVR_THROW(std::invalid_argument, "Renderer.render: the detector must have at least one pixel, it has " +
                                         std::to_string(world.width) + " x " + std::to_string(world.height));
}

}  // namespace

void Renderer::prepareBeamAndFilters() {
  beamMap = buildBeamMap(*world);
  psfFilter = buildPsfFilter(*world);
  sourceBlurFilter = buildSourceBlurFilter(*world);
}

void Renderer::render(const std::string& prefix) {
  checkDetector(*world);
  const World::RenderMode mode = world->renderMode;
  const bool preview = world->n == 1;
  // The Monte Carlo images come from the scatter engine; this renderer has no
  // way to draw them and says so rather than writing an empty image.
  if (preview && isMonteCarloMode(mode))
    KVR_THROW(std::invalid_argument, "Renderer.render: render mode " + World::getStrFromRender(mode) +
                                         " is a Monte Carlo image and is not rendered here");
  if (mode == World::proj || mode == World::flat || !preview) prepareBeamAndFilters();
  // One spectrum for the three series: the World stays as it is during a run.
  if (!spectrumGiven_) spectrumReady_ = false;
  if (!prepareSpectrum()) return;
  if (!preview) {
    simulate(World::proj, projectionSeriesPrefix(prefix), -1);
    simulate(World::flat, referenceSeriesPrefix(prefix), world->Nrefs);
    simulate(World::dark, darkSeriesPrefix(prefix), world->Ndarks);
  } else {
    simulate(mode, previewSeriesPrefix(prefix, mode), 1);
  }
}

namespace {

void logThreadCount(World::RenderMode mode, int threads) {
  const std::string count = std::to_string(threads);
  if (mode == World::proj) KVR_LOG(debug) << "Simulation will run with " << count << " threads.";
  if (mode == World::flat) KVR_LOG(debug) << "Simulation of flats will run with " << count << " threads.";
  if (mode == World::dark) KVR_LOG(debug) << "Simulation of darks will run with " << count << " threads.";
}

// A single image lets the mesh projection open its own parallel loop inside
// the rendering thread; a series parallelises over its images instead.
void setNesting(World::RenderMode mode, int count, int threads) {
  omp_set_max_active_levels(count < 2 ? 2 : 1);
  if (count >= 2) logThreadCount(mode, threads);
}

// Each entry names its file and, where the write said it, why it failed.
void throwUnsavedImages(const std::vector<std::string>& files) {
  std::string list;
  for (const std::string& f : files) list += (list.empty() ? "" : "; ") + f;
  KVR_THROW(std::runtime_error,
            "Renderer.simulate: " + std::to_string(files.size()) + " image(s) could not be saved: " + list);
}

}  // namespace

void Renderer::simulate(World::RenderMode mode, const std::string& seriesPrefix, int count) {
  if (isCancelled() || !prepareSpectrum()) return;
  const StepClock total;
  Series s;
  s.mode = mode;
  s.prefix = seriesPrefix;
  std::tie(s.projections, s.scenes, s.inverses) = world->getMatrices();
  s.count = count == -1 ? static_cast<int>(s.projections.size()) : count;
  s.queue.emplace(s.count);
  if (s.usesMeshes()) requireMatchingMatrices(s.projections.size(), s.scenes.size(), s.inverses.size(), s.count);
  for (int id : world->getGPUids()) s.gpuIds.push_back(id);
  if (!s.gpuIds.empty()) useGpu = true;
  s.cpuCount = world->getNcpu();
  s.threadCount = renderThreadCount(s.cpuCount, s.count, useGpu ? static_cast<int>(s.gpuIds.size()) : 0);
  setNesting(mode, s.count, s.threadCount);
  s.bands = spectrum.components;
  s.phase = phaseContrastFlags(s.bands, *world, mode == World::proj);

  // The caller's own OpenMP thread count stays as it is: a later series (or
  // World::getNcpu of an "all threads" setting) must not inherit this one's.
  if (s.threadCount > 0) {
#pragma omp parallel for schedule(static) num_threads(s.threadCount)
    for (int tid = 0; tid < s.threadCount; ++tid) s.errors.guard([&] { simulateThread(s, tid); });
  }
  s.errors.rethrow();
  addRunTime(s.runTime, "16. Total runtime", total.elapsedMs());
  logRunTimeSummary(s.runTime, useGpu);
  if (!s.failedFiles.empty()) throwUnsavedImages(s.failedFiles);
}
