#include "MCS/detector/FlatPanelDetector.h"

#include <omp.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <stdexcept>
#include <string>

#include "common/core/Errors.h"
#include "common/image/ImageFileUtils.h"
#include "MCS/global/DeviceMemory.h"
#include "common/image/MemoryImage.h"

namespace mcs {

FlatPanelDetector::~FlatPanelDetector() {
  delete[] directImage;
  delete[] scatterImage;
  delete[] response;
  try {
    releaseDevice();
  } catch (const std::exception&) {
    // HandleError has logged the failed cudaFree; a destructor must not throw.
  }
}

void FlatPanelDetector::set_energyResponse(std::vector<float> values, float minEnergy, float maxEnergy) {
  float* copy = new float[std::max<std::size_t>(values.size(), 1)];
  std::copy(values.begin(), values.end(), copy);
  delete[] response;
  response = copy;
  nbResponse = static_cast<int32_t>(values.size());
  responseMinEnergy = minEnergy;
  responseMaxEnergy = maxEnergy;
}

void FlatPanelDetector::init() {
  if (response == nullptr) throw std::runtime_error("FlatPanelDetector::init - Missing sensitivity curve.");
  const std::size_t pixels = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
  delete[] directImage;
  delete[] scatterImage;
  directImage = new float[pixels];
  scatterImage = new float[pixels];
  if (useGPU) {
    releaseDevice();
    deviceDirectImage = MCS_DEVICE_ALLOC(float, pixels);
    deviceScatterImage = MCS_DEVICE_ALLOC(float, pixels);
    MCS_DEVICE_UPLOAD(deviceResponse, response, static_cast<std::size_t>(nbResponse));
  }
  reset();
}

// Binning, read-back and saving touch the images too: before init they would
// dereference null arrays, so they refuse the way reset does.
void FlatPanelDetector::requireImages(const char* operation) const {
  const bool allocated = directImage != nullptr && scatterImage != nullptr &&
                         (!useGPU || (deviceDirectImage != nullptr && deviceScatterImage != nullptr));
  if (!allocated)
    throw std::runtime_error(std::string("FlatPanelDetector::") + operation +
                             " - Radios not allocated. Call FlatPanelDetector::init before.");
}

void FlatPanelDetector::reset() {
  requireImages("reset");
  const std::size_t pixels = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
  std::fill(directImage, directImage + pixels, 0.0f);
  std::fill(scatterImage, scatterImage + pixels, 0.0f);
  if (useGPU) {
    kvr::deviceZero(deviceDirectImage, sizeof(float) * pixels, __FILE__, __LINE__);
    kvr::deviceZero(deviceScatterImage, sizeof(float) * pixels, __FILE__, __LINE__);
  }
}

FlatPanelGeometry FlatPanelDetector::geometry(const float* responseTable) const {
  return FlatPanelGeometry{nx,      ny,           pixelSizeX,        pixelSizeY,       offsetX,
                           offsetY, responseTable, nbResponse, responseMinEnergy, responseMaxEnergy};
}

void FlatPanelDetector::addParticles(const Particle* particles, uint32_t n) {
  requireImages("addParticles");
  if (useGPU) {
#ifdef KVR_HAVE_CUDA
    launch_flatPanelParticleAdd(particles, n, deviceDirectImage, deviceScatterImage, geometry(deviceResponse));
#else
    kvr::throwNoCuda("FlatPanelDetector::addParticles", __FILE__, __LINE__);
#endif
    return;
  }
  const FlatPanelGeometry g = geometry(response);
  const int count = static_cast<int>(n);
  const std::size_t pixels = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
  // No shared adds: each thread bins its photons into a tally of its own, then
  // the tallies are summed pixel by pixel, in thread order, and left zero for
  // the next batch. With a fixed thread count the images are reproducible.
  const int threads = std::max(1, std::min(omp_get_max_threads(), count / kPhotonsPerTally));
  if (tallies_.size() < 2 * pixels * static_cast<std::size_t>(threads))
    tallies_.resize(2 * pixels * static_cast<std::size_t>(threads), 0.0f);
  const int talliesInUse = threads;
  const std::ptrdiff_t pixelCount = static_cast<std::ptrdiff_t>(pixels);
#pragma omp parallel num_threads(threads)
  {
    float* tally = tallies_.data() + 2 * pixels * static_cast<std::size_t>(omp_get_thread_num());
#pragma omp for schedule(static)
    for (int i = 0; i < count; ++i) {
      PanelHit hit;
      if (flatPanelHit(particles[i], g, hit))
        tally[(hit.direct ? 0 : pixels) + static_cast<std::size_t>(hit.pixel)] += hit.value;
    }
#pragma omp for schedule(static) nowait
    for (std::ptrdiff_t p = 0; p < pixelCount; ++p) {
      float direct = 0.0f, scatter = 0.0f;
      for (int t = 0; t < talliesInUse; ++t) {
        float* own = tallies_.data() + 2 * pixels * static_cast<std::size_t>(t) + p;
        direct += own[0];
        scatter += own[pixels];
        own[0] = own[pixels] = 0.0f;
      }
      directImage[p] += direct;
      scatterImage[p] += scatter;
    }
  }
}

void FlatPanelDetector::copyImagesToHost() {
  requireImages("get images");
  if (!useGPU) return;
  const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
  kvr::copyToHost(directImage, deviceDirectImage, bytes, __FILE__, __LINE__);
  kvr::copyToHost(scatterImage, deviceScatterImage, bytes, __FILE__, __LINE__);
}

std::vector<float> FlatPanelDetector::get_directImage() {
  copyImagesToHost();
  return std::vector<float>(directImage, directImage + static_cast<std::size_t>(nx) * ny);
}

std::vector<float> FlatPanelDetector::get_scatterImage() {
  copyImagesToHost();
  return std::vector<float>(scatterImage, scatterImage + static_cast<std::size_t>(nx) * ny);
}

void FlatPanelDetector::save() {
  copyImagesToHost();
  const std::size_t pixels = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
  std::vector<float> total(pixels);
  for (std::size_t i = 0; i < pixels; ++i) total[i] = directImage[i] + scatterImage[i];
  const std::pair<float*, const char*> files[3] = {
      {directImage, "/MCS_direct.tif"}, {scatterImage, "/MCS_scatter.tif"}, {total.data(), "/MCS_total.tif"}};
  // Rewritten after every batch, so compressing them was most of a small
  // batch's cost and saved little on noisy floats: Deflate's stored blocks,
  // the three files side by side.
  std::exception_ptr errors[3];
#pragma omp parallel for num_threads(std::min(3, omp_get_max_threads())) schedule(static, 1)
  for (int f = 0; f < 3; ++f) {
    try {
      MemoryImagePtr image = wrapMemoryImage<float>(files[f].first, nx, ny, 1);
      image->pixelSizeX = pixelSizeX;
      image->pixelSizeY = pixelSizeY;
      writeToTiffFile(outputFolder + files[f].second, *image, TiffDeflate::stored);
    } catch (...) {
      errors[f] = std::current_exception();
    }
  }
  for (const std::exception_ptr& error : errors)
    if (error) std::rethrow_exception(error);
}

void FlatPanelDetector::releaseDevice() {
  MCS_DEVICE_FREE(deviceDirectImage);
  MCS_DEVICE_FREE(deviceScatterImage);
  MCS_DEVICE_FREE(deviceResponse);
  deviceDirectImage = deviceScatterImage = deviceResponse = nullptr;
}

}  // namespace mcs
