/*
 * Sums the detected photons' response-weighted energy into a direct and a scatter image, hands
 * both out and writes them, with their sum, as three TIFF files. Panel size, useGPU and the
 * response curve have to be set before init, which sizes the images from them; batches then add up
 * until reset. With useGPU the device images hold the running sums, and the host arrays are copies
 * refreshed before each read or save. On the host a batch goes through PanelTally, blocks of
 * photons first and bands of rows second.
 */
#include "MCS/detector/FlatPanelDetector.h"


#include <algorithm>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

#include "common/core/ChunkCrew.h"
#include "common/core/Errors.h"
#include "common/core/FinitePixels.h"
#include "common/core/UserMessage.h"
#include "common/image/ImageFileUtils.h"
#include "MCS/global/DeviceMemory.h"
#include "common/image/MemoryImage.h"

namespace mcs {

// The image arrays can go before saver_ has waited for its files, because a posted save works on
// copies of its own.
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

// The new table is filled before the old one is deleted, so a failed allocation leaves the
// previous curve in place. With useGPU the table reaches the device only in init, which therefore
// has to follow. An empty table gives nbResponse 0, and flatPanelHit then drops every photon.
void FlatPanelDetector::set_energyResponse(std::vector<float> values, float minEnergy, float maxEnergy) {
  float* copy = new float[std::max<std::size_t>(values.size(), 1)];
  std::copy(values.begin(), values.end(), copy);
  delete[] response;
  response = copy;
  nbResponse = static_cast<int32_t>(values.size());
  responseMinEnergy = minEnergy;
  responseMaxEnergy = maxEnergy;
}

// May be called again, for instance after a change of nx, ny or response: the previous arrays are
// released first and the accumulated sums are lost.
void FlatPanelDetector::init() {
  if (response == nullptr)
    KVR_THROW_SILENT(std::runtime_error, "FlatPanelDetector::init: the detector has no sensitivity curve.");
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
  // new float[] leaves the values undefined, and batches only ever add, so the images must be
  // zeroed here.
  reset();
}

// Binning, read-back and saving touch the images too: before init they would
// dereference null arrays, so they refuse the way reset does.
void FlatPanelDetector::requireImages(const char* operation) const {
  // Device images count only when useGPU is set, so turning it on after a host init is refused
  // until init runs again.
  const bool allocated = directImage != nullptr && scatterImage != nullptr &&
                         (!useGPU || (deviceDirectImage != nullptr && deviceScatterImage != nullptr));
  if (!allocated)
    KVR_THROW_SILENT(std::runtime_error, std::string("FlatPanelDetector::") + operation +
                                             ": the detector's images are not allocated (init was not called).");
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

// The caller picks the table because the kernel can read only device memory and the host loop only
// host memory. The values are matched to FlatPanelGeometry's fields by position, so the order here
// must follow its declaration.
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
  prepareTally(n);
  // Read after prepareTally, which sets both counts. Blocks come first because a band may be
  // merged only once every block is binned: 60000 photons on a panel of 2 rows make 59 blocks,
  // then 2 bands.
  const int chunks[2] = {tally_.blockCount(), tally_.bandCount()};
  kvr::sharePhases(chunks, 2, kvr::threadsForNewTeam(), [&](int phase, int chunk) {
    if (phase == 0)
      tallyBlock(chunk, particles);
    else
      mergeTallyBand(chunk);
  });
}

void FlatPanelDetector::prepareTally(uint32_t n) {
  requireImages("addParticles");
  tally_.prepare(n, nx, ny);
}

// Bins with the host response table, so the stepwise calls serve host panels only.
void FlatPanelDetector::tallyBlock(int block, const Particle* particles) {
  tally_.binBlock(block, particles, geometry(response));
}

void FlatPanelDetector::mergeTallyBand(int band) { tally_.mergeBand(band, directImage, scatterImage); }

// On the host the arrays are the images themselves and nothing is copied. With useGPU both are
// overwritten by the device's sums.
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

namespace {

// The three files of save(), one after the other.
void writePanelFiles(const std::string& folder, const float* direct, const float* scatter, int nx, int ny,
                     float pixelSizeX, float pixelSizeY) {
  const std::size_t pixels = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
  std::vector<float> total(pixels);
  for (std::size_t i = 0; i < pixels; ++i) total[i] = direct[i] + scatter[i];
  const std::pair<const float*, const char*> files[3] = {
      {direct, "/MCS_direct.tif"}, {scatter, "/MCS_scatter.tif"}, {total.data(), "/MCS_total.tif"}};
  // As every writer of a run's images: none of NaN or infinity is written,
  // and none of the three when one would be.
  for (const auto& [pixelsOfFile, name] : files) {
    // The total is checked as well as its parts, since two finite pixels can add up to infinity.
    const std::string bad = kvr::nonFinitePixels(pixelsOfFile, pixels, static_cast<std::size_t>(nx));
    if (!bad.empty())
      KVR_THROW(std::runtime_error, "Image " + kvr::excerpt(folder + name) + " was not written: " + bad +
                                        "; they come from the photons the Monte Carlo engine counted (their "
                                        "energies times the detector's response).");
  }
  // Rewritten after every batch, so compressing them was most of a small
  // batch's cost and saved little on noisy floats: Deflate's stored blocks.
  for (const auto& [pixelsOfFile, name] : files) {
    MemoryImagePtr image = wrapMemoryImage<float>(const_cast<float*>(pixelsOfFile), nx, ny, 1);
    image->pixelSizeX = pixelSizeX;
    image->pixelSizeY = pixelSizeY;
    writeToTiffFile(folder + name, *image, TiffDeflate::stored);
  }
}

}  // namespace

void FlatPanelDetector::save() {
  copyImagesToHost();
  writePanelFiles(outputFolder, directImage, scatterImage, nx, ny, pixelSizeX, pixelSizeY);
  // Reached only when all three files were written; an exception above skips the callback.
  if (saved) saved();
}

// The read-back and the copies are made on the caller's thread, so batches added afterwards cannot
// leak into the files.
void FlatPanelDetector::saveInBackground() {
  copyImagesToHost();
  const std::size_t pixels = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
  auto direct = std::make_shared<std::vector<float>>(directImage, directImage + pixels);
  auto scatter = std::make_shared<std::vector<float>>(scatterImage, scatterImage + pixels);
  // Everything is captured by value, the folder and callback included: the job never reads the
  // detector, whose members may change while it runs.
  saver_.post([direct, scatter, folder = outputFolder, nx = nx, ny = ny, sx = pixelSizeX, sy = pixelSizeY,
               saved = saved] {
    writePanelFiles(folder, direct->data(), scatter->data(), nx, ny, sx, sy);
    if (saved) saved();
  });
}

void FlatPanelDetector::waitForSave() { saver_.wait(); }

// The pointers are nulled so that requireImages and a later release do not take freed memory for
// live images.
void FlatPanelDetector::releaseDevice() {
  MCS_DEVICE_FREE(deviceDirectImage);
  MCS_DEVICE_FREE(deviceScatterImage);
  MCS_DEVICE_FREE(deviceResponse);
  deviceDirectImage = deviceScatterImage = deviceResponse = nullptr;
}

}  // namespace mcs
