#pragma once
// Internal to the renderer: what a series shares with its threads, and what
// each rendering thread owns from its set-up to its end. Everything a thread
// holds is released by destructors, so an exception frees it too.

#include "common/core/Device.h"
#include "RenderImages.h"
#include "RenderSeries.h"
#include "Renderer.h"
#include "renderer/noise/Noise.h"
#include "renderer/casting/Matters.h"
#include "renderer/casting/ProjectionScreen.h"
#include "renderer/spectrum/SpectrumComponent.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct Renderer::Series {
  World::RenderMode mode = World::proj;
  std::string prefix;
  int count = 0;
  int threadCount = 0;
  int cpuCount = 1;
  std::vector<int> gpuIds;
  World::MatrixList projections, scenes, inverses;
  std::vector<SpectrumComponent> bands;
  std::vector<bool> phase;  // per band
  RunTimeTable runTime;
  ErrorSlot errors;
  std::optional<ImageQueue> queue;  // the images not yet taken, from count once known
  std::atomic<int> finished{0};
  std::mutex failedMutex;
  std::vector<std::string> failedFiles;  // images that could not be written
  // Set when an image found no room on its disk: no thread takes another image.
  std::atomic<bool> outOfRoom{false};

  bool usesBeam() const { return mode == World::proj || mode == World::flat; }
  bool usesMeshes() const { return mode != World::flat && mode != World::dark; }
  bool accumulates() const { return mode == World::attenuation || mode == World::phaseShift; }
  // Modes whose image is made of energy bands and abandoned on cancel.
  bool hasEnergyLoop() const {
    return mode == World::proj || mode == World::flat || accumulates();
  }
  void addFailedFile(const std::string& name) {
    std::lock_guard<std::mutex> lock(failedMutex);
    failedFiles.push_back(name);
  }
};

// Summary lines of a filter left out because it is 1 at every frequency.
inline constexpr const char* psfSkippedStep = "11. Convolve by optical PSF (skipped: 1 at every frequency)";
inline constexpr const char* blurSkippedStep = "9. Convolve by source blur (skipped: 1 at every frequency)";

// Linear attenuation (1/m) and phase per metre (rad/m) of an object at a
// band's wavelength, as the wave conversion takes them.
struct ObjectOptics {
  float mu = 0.0f;
  float phasePerMetre = 0.0f;
};

struct RenderThreadState {
  Noise noise;
  kvr::DeviceBuffer deviceBeam, devicePsf, deviceBlur;
  // The thread's beam map and filters: device copies on the GPU, the
  // renderer's vectors on the CPU; null when absent or unused by the series.
  const float* beam = nullptr;
  const float* psf = nullptr;
  const float* blur = nullptr;
  // A filter equal to 1 at every frequency is left out (pointer null); its
  // step still shows in the summary, marked as skipped.
  bool psfSkipped = false;
  bool blurSkipped = false;
  std::unique_ptr<RenderImages> images;
  // One screen per kind of matter of the sample (mattersOf), holding the
  // summed path lengths of its objects: the wave needs no more of them.
  Matters matters;
  std::vector<ProjectionScreen> screens;
  std::vector<std::vector<float>> accumulators;  // per band, attenuation and phaseShift only
  std::vector<float> pixelSums;                  // length and face-count images
  // Per band and screen (index band * screens + screen), looked up at the
  // first image: the objects and bands stay the same for the whole series.
  std::vector<ObjectOptics> optics;
  std::vector<char> opticsKnown;
};
