// Body of one rendering thread: its set-up, then the series' images it takes
// as it becomes free.

#include "Renderer.h"

#include "BeamMap.h"
#include "common/core/Errors.h"
#include "common/core/FinitePixels.h"
#include "common/image/ImageFileUtils.h"
#include "common/image/ImageMark.h"
#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "common/image/MemoryImage.h"
#include "renderer/casting/MeshProjection.h"
#include "RenderNames.h"
#include "RendererState.h"
#include "world/elements/CompositeMaterial.h"
#include "world/sample/ObjectSample.h"

#include <boost/filesystem/path.hpp>

#include <glm/mat4x4.hpp>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <sstream>

void Renderer::prepareThread(Series& s, int tid, RenderThreadState& st) {
  // useGpu outlives the series that set it: a later World without GPU ids
  // leaves the thread on whatever device is current.
  if (useGpu && !s.gpuIds.empty()) {
    const int id = renderDeviceOf(tid, s.gpuIds);
    const std::string failure = kvr::trySelectDevice(id);
    if (!failure.empty()) KVR_LOG(error) << failure;
  }
  StepClock clock;
  if (s.usesBeam() || s.count != 1)
    st.noise.init(*world, useGpu, s.bands);
  else if (s.mode == World::dark)
    st.noise.init(*world, useGpu, {});
  clock.record(s.runTime, "1. Init noise");

  if (s.usesBeam()) {
    const bool psfApplied = !psfFilter.empty() && !isUnitFilter(psfFilter);
    const bool blurApplied = !sourceBlurFilter.empty() && !isUnitFilter(sourceBlurFilter);
    st.psfSkipped = !psfFilter.empty() && !psfApplied;
    st.blurSkipped = !sourceBlurFilter.empty() && !blurApplied;
    if (useGpu) {
      st.deviceBeam = kvr::DeviceBuffer::copyOf(beamMap);
      if (psfApplied) st.devicePsf = kvr::DeviceBuffer::copyOf(psfFilter);
      if (blurApplied) st.deviceBlur = kvr::DeviceBuffer::copyOf(sourceBlurFilter);
      st.beam = st.deviceBeam.as<float>();
      st.psf = st.devicePsf.as<float>();
      st.blur = st.deviceBlur.as<float>();
    } else {
      st.beam = beamMap.data();
      st.psf = psfApplied ? psfFilter.data() : nullptr;
      st.blur = blurApplied ? sourceBlurFilter.data() : nullptr;
    }
    clock.record(s.runTime, "2. Init images");
  }
  st.images = std::make_unique<RenderImages>(world->width, world->height, useGpu);
  if (s.usesMeshes()) {
    st.matters = mattersOf(*world);
    st.screens = ProjectionScreen::many(st.matters.count(), world->width, world->height, false);
    st.optics.assign(s.bands.size() * st.screens.size(), ObjectOptics{});
    st.opticsKnown.assign(st.optics.size(), 0);
  }
}

void Renderer::simulateThread(Series& s, int tid) {
  // Loops nested in this thread: all CPUs for a single image, else none.
  omp_set_num_threads(s.count < 2 ? s.cpuCount : 1);
  RenderThreadState st;
  prepareThread(s, tid, st);
  for (int i = s.queue->take(); i < s.count; i = s.queue->take()) {
    if (isCancelled() || s.outOfRoom || !renderImage(s, i, st)) break;
  }
  StepClock clock;
  st.deviceBeam.reset();
  st.devicePsf.reset();
  st.deviceBlur.reset();
  clock.record(s.runTime, "15. Clean memory");
}

void Renderer::projectMeshes(Series& s, int i, RenderThreadState& st) {
  StepClock clock;
  for (ProjectionScreen& screen : st.screens) screen.clear();
  // A preview has one image: its casting may use every CPU thread, as many
  // as are faster than fewer.
  const CancelFlag cancel{control_};
  castOnChosenThreads(*world, world->n == 1 ? world->getNcpu() : 1, cancel, [&](int threads) {
    projectMattersCpu(*world, glm::mat4(s.scenes[i]), glm::mat4(s.projections[i]), glm::mat4(s.inverses[i]),
                      st.matters, st.screens, threads, cancel, castHitLimit(s.threadCount));
  });
  clock.record(s.runTime, "3. Mesh projection");
}

// Length image: path lengths summed over the objects; face image: the number
// of triangle crossings summed likewise.
void Renderer::sumScreens(Series& s, RenderThreadState& st) {
  StepClock clock;
  const bool lengths = s.mode == World::intersectionLength;
  st.pixelSums.assign(static_cast<size_t>(world->width) * world->height, 0.0f);
  for (const ProjectionScreen& screen : st.screens)
    for (size_t p = 0; p < st.pixelSums.size(); ++p)
      st.pixelSums[p] += lengths ? screen.pathLengths[p] : static_cast<float>(screen.crossingCount(p));
  st.images->setProjectionReal(st.pixelSums);
  clock.record(s.runTime, lengths ? "4. Length computation" : "4. Nbr surface computation");
}

bool Renderer::renderImage(Series& s, int i, RenderThreadState& st) {
  const StepClock imageClock;
  st.images->clearProjection();
  if (s.usesMeshes()) projectMeshes(s, i, st);
  if (s.mode == World::intersectionLength || s.mode == World::nbrFaceCrossed) sumScreens(s, st);
  if (s.hasEnergyLoop()) {
    renderBands(s, i, st);
    if (isCancelled()) return false;
  }
  StepClock clock;
  if (s.usesBeam() && st.psf) {
    st.images->filterProjection(st.psf);
    clock.record(s.runTime, "11. Convolve by optical PSF");
  } else if (s.usesBeam() && st.psfSkipped) {
    clock.record(s.runTime, psfSkippedStep);
  }
  if (s.usesBeam() || s.mode == World::dark) {
    st.images->projectionSensorImage(st.noise);
    clock.record(s.runTime, "12. Compute sensor image (with noise and saturation)");
  }
  std::vector<float> values = st.images->projectionReal();
  clock.record(s.runTime, "13. Get real part of image (possibly IFFT)");
  if (!saveImage(s, seriesImageName(s.prefix, i, imageFormat), values, st, "14. Save final image")) return true;
  const int sum = ++s.finished;
  progressCallback(i, sum, s.count, imageClock.elapsedMs() / 1000.0 / s.threadCount, s.mode);
  return true;
}

namespace {

std::string shortText(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

std::string bandText(const Renderer::Series& s, std::size_t k) {
  return "band " + std::to_string(k + 1) + " of " + std::to_string(s.bands.size()) + " (" +
         shortText(double(s.bands[k].meanEnergy)) + " eV)";
}


// "the material steel (the material file /data/steel)" of a screen's object.
std::string matterText(const ProjectionScreen& screen) {
  const CompositeMaterial* material = screen.object ? screen.object->getMaterial().get() : nullptr;
  if (!material) return "a body without material";
  return "the material " + kvr::excerpt(material->name) +
         (material->sourceFile().empty() ? "" : " (the material file " + kvr::excerpt(material->sourceFile()) + ")") +
         " at a density of " + shortText(screen.object->getDensity()) + " kg/m3";
}

// The first of an image's inputs, in the order the image is made of them,
// that is not a finite number: the spectrum's bands, the path lengths through
// the bodies, the bodies' optics.
std::string nonFiniteCause(const Renderer::Series& s, const RenderThreadState& st) {
  for (std::size_t k = 0; k < s.bands.size(); ++k) {
    const SpectrumComponent& b = s.bands[k];
    if (!kvr::finitePixel(b.wavelength) || !kvr::finitePixel(b.detectedFlux) || !kvr::finitePixel(b.counts) ||
        !kvr::finitePixel(b.efficiency))
      return "the spectrum's " + bandText(s, k) + " holds a photon count or wavelength that is not a finite number";
  }
  for (const ProjectionScreen& screen : st.screens)
    if (!std::all_of(screen.pathLengths.begin(), screen.pathLengths.end(), kvr::finitePixel))
      return "the path lengths through the bodies of " + matterText(screen) + " are not finite numbers";
  for (std::size_t index = 0; index < st.optics.size(); ++index) {
    const ObjectOptics& o = st.optics[index];
    if (!st.opticsKnown[index] || (kvr::finitePixel(o.mu) && kvr::finitePixel(o.phasePerMetre))) continue;
    const ProjectionScreen& screen = st.screens[index % st.screens.size()];
    return matterText(screen) + " gives an attenuation or phase per metre that is not a finite number in " +
           bandText(s, index / st.screens.size());
  }
  return "its inputs are finite: the image's computation made them (beyond what single precision holds)";
}

}  // namespace

// A last guard: whatever the set-up's checks let through, no image of NaN or
// infinity is written and called a success. The run ends at the first one,
// naming it and the first cause found.
void Renderer::refuseNonFinite(const Series& s, const std::string& fileName, const std::vector<float>& values,
                               const RenderThreadState& st) {
  const std::string bad =
      kvr::nonFinitePixels(values.data(), values.size(), std::size_t(std::max(world->width, 1)));
  if (bad.empty()) return;
  cancel();
  KVR_THROW(std::runtime_error,
            "Image " + kvr::excerpt(fileName) + " was not written: " + bad + "; " + nonFiniteCause(s, st) + ".");
}

bool Renderer::saveImage(Series& s, const std::string& fileName, std::vector<float>& values,
                         const RenderThreadState& st, std::string_view saveStep) {
  refuseNonFinite(s, fileName, values, st);
  MemoryImagePtr image = wrapMemoryImage(values.data(), world->width, world->height, 1);
  image->pixelSizeX = world->getPixelSizeX();
  image->pixelSizeY = world->getPixelSizeY();
  std::string error;
  bool saved = true;
  // Each call has its own libtiff handle and temporary file, so threads
  // compress and write their images side by side; nothing here is shared.
  const StepClock clock;
  const boost::filesystem::path path(fileName);
  // The mark proves the image the run's by its content alone (a run killed
  // before its record listed the image).
  const std::string mark =
      markRun_.empty() ? std::string()
                       : kvr::markText({markRun_, path.filename().string(),
                                        kvr::pixelDigest(values.data(), values.size() * sizeof(float))});
  if (aboutToSaveCallback_) aboutToSaveCallback_(fileName);
  try {
    writeToTiffFile(path, *image, TiffDeflate::standard, mark);
  } catch (const kvr::NoRoomError&) {
    // Every later image would fail the same way: the series ends with the
    // cause, which its caller reports; the images already written stay.
    s.outOfRoom = true;
    throw;
  } catch (const std::exception& e) {
    saved = false;
    error = e.what();
  } catch (...) {
    saved = false;
  }
  const double ms = clock.elapsedMs();
  if (!saveStep.empty()) addStepTime(s.runTime, saveStep, ms);
  if (saved) {
    if (savedCallback_) savedCallback_(fileName);
    return true;
  }
  // The writer's own message names the file and the cause.
  const std::string failure = error.empty() ? "cannot write " + kvr::excerpt(fileName) : kvr::messageForUser(error);
  KVR_LOG(error) << "Error while saving projection: " << failure;
  s.addFailedFile(failure);
  return false;
}
