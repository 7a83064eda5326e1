// A single attenuation image (sum over objects of mu * t at one band's
// wavelength), for callers that want the image in memory rather than a file.

#include "Renderer.h"

#include "common/core/Errors.h"
#include "common/core/Log.h"
#include "common/image/MemoryImage.h"
#include "renderer/casting/Matters.h"
#include "renderer/casting/MeshProjection.h"
#include "world/sample/ObjectSample.h"
#include "common/core/Device.h"
#include "RenderSeries.h"

#include <glm/mat4x4.hpp>

// Works on one projection of the series without touching the render's own state. Returns an empty
// pointer when cancelled on entry or when the spectrum's init reports failure, so callers must
// test the result; an index out of range throws.
MemoryImagePtr Renderer::drawAttenuation(int projection) {
  if (isCancelled()) return {};
  const StepClock total;
  RunTimeTable table;
  // The copy lets the band count be forced to 1 here while the render's world keeps its own.
  World single(*world);
  single.components = 1;
  // Of a one-band copy: not the render's.
  Spectrum oneBand;
  if (!oneBand.init(single, *control_)) return {};
  const std::vector<std::int32_t> gpus = single.getGPUids();
  if (!gpus.empty()) {
    const std::string failure = kvr::trySelectDevice(gpus[0]);
    // A failed device selection is only logged, because the casting below goes through
    // projectMattersCpu in either case.
    if (!failure.empty()) KVR_LOG(error) << failure;
  }
  const auto [projections, scenes, inverses] = single.getMatrices();
  requireMatchingMatrices(projections.size(), scenes.size(), inverses.size(), 0);
  // The sign is tested before the cast to size_t, which would turn -1 into a huge index. The sizes
  // of the three matrix lists were checked first, so one index serves all of them.
  if (projection < 0 || static_cast<size_t>(projection) >= projections.size())
    KVR_THROW(std::invalid_argument, "Renderer.drawAttenuation: no projection " + std::to_string(projection) +
                                         " among " + std::to_string(projections.size()));

  StepClock clock;
  // A screen per kind of matter, as a rendering thread holds them.
  const Matters matters = mattersOf(single);
  std::vector<ProjectionScreen> screens = ProjectionScreen::many(matters.count(), single.width, single.height, false);
  const CancelFlag cancel{control_};
  // The chooser decides the thread count and hands it to the lambda, which fills the screens
  // captured by reference.
  castOnChosenThreads(single, single.getNcpu(), cancel, [&](int threads) {
    projectMattersCpu(single, glm::mat4(scenes[projection]), glm::mat4(projections[projection]),
                      glm::mat4(inverses[projection]), matters, screens, threads, cancel);
  });
  clock.record(table, "Mesh projection");

  MemoryImagePtr image = allocateMemoryImage(ImageDataType::Float32, single.width, single.height, 1);
  float* out = image->rowPtr<float>(0, 0);
  if (!oneBand.components.empty()) {
    const double lambda = oneBand.components[0].wavelength;
    for (const ProjectionScreen& screen : screens) {
      if (!screen.object) continue;
      const float mu = static_cast<float>(screen.object->getAttenuation(lambda));
      // Sums the exponent, not the transmission: mu = 50 per metre over 0.002 m adds 0.1, and a
      // second matter adding 0.3 gives 0.4.
      for (size_t p = 0; p < screen.pathLengths.size(); ++p) out[p] += mu * screen.pathLengths[p];
    }
  }
  clock.record(table, "Computing att image");
  addStepTime(table, "Total runtime", total.elapsedMs());
  logRunTimeBlock(table, gpus.empty() ? "============ drawAttenuation RUN TIME SUMMARY CPU ============"
                                      : "============ drawAttenuation RUN TIME SUMMARY GPU ============");
  return image;
}
