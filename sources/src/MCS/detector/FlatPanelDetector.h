#pragma once
// The flat panel of the Monte Carlo engine: a direct image (photons that never
// scattered) and a scatter image (the others), each pixel the sum of response
// x energy (MeV) of the detected photons that fell in it. Images accumulate
// over the batches of a projection until reset.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "MCS/detector/BackgroundSaver.h"
#include "MCS/detector/FlatPanelBinning.h"
#include "MCS/detector/PanelTally.h"

namespace mcs {

class FlatPanelDetector {
public:
  FlatPanelDetector() = default;
  ~FlatPanelDetector();
  FlatPanelDetector(const FlatPanelDetector&) = delete;
  FlatPanelDetector& operator=(const FlatPanelDetector&) = delete;

  // Response per energy bin over [minEnergy, maxEnergy) in eV.
  void set_energyResponse(std::vector<float> values, float minEnergy, float maxEnergy);
  // Allocates the images (and the device response) and zeroes them. Throws
  // std::runtime_error without a response.
  void init();
  // This and the calls below throw std::runtime_error before init.
  void reset();
  // Bins the photons with status 4 (device pointer when useGPU). On the host
  // the images are the same bits whatever the thread count: each pixel adds
  // its photons in photon order.
  void addParticles(const Particle* particles, uint32_t n);

  // addParticles on the host in steps, for a batch whose photons are
  // finished block by block (kPhotonsPerBlock): prepareTally once, tallyBlock
  // for every block (on any thread, in any order, once the block's photons are
  // final), then, once every block is tallied, mergeTallyBand for each of the
  // tallyBands() bands (on any thread, in any order), which adds the batch to
  // the images.
  void prepareTally(uint32_t n);
  void tallyBlock(int block, const Particle* particles);
  int tallyBands() const { return tally_.bandCount(); }
  void mergeTallyBand(int band);
  std::vector<float> get_directImage();
  std::vector<float> get_scatterImage();
  // Writes outputFolder + "/MCS_direct.tif", "/MCS_scatter.tif" and
  // "/MCS_total.tif" (direct + scatter), float32 with the pixel sizes, in
  // Deflate's stored blocks (rewritten after every batch: no compression).
  void save();
  // save() of the images as they are now, written on a thread of its own
  // while the caller goes on; a newer one replaces one not yet started. The
  // failure of an earlier save is rethrown here or by waitForSave.
  void saveInBackground();
  // Returns once the files of every save so far are written.
  void waitForSave();

  bool useGPU = false;
  std::string outputFolder = "./";
  // Called once the three files of a save are written, on the thread that
  // wrote them (the record that vouches for them goes beside them).
  std::function<void()> saved;
  float* directImage = nullptr;
  float* scatterImage = nullptr;
  float* deviceDirectImage = nullptr;
  float* deviceScatterImage = nullptr;
  int32_t nx = 0;
  int32_t ny = 0;
  float pixelSizeX = 1.0f;
  float pixelSizeY = 1.0f;
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  int32_t nbResponse = 0;
  float* response = nullptr;
  float responseMinEnergy = 0.0f;
  float responseMaxEnergy = 0.0f;
  float* deviceResponse = nullptr;

private:
  FlatPanelGeometry geometry(const float* responseTable) const;
  void requireImages(const char* operation) const;
  void copyImagesToHost();
  void releaseDevice();

  PanelTally tally_;
  BackgroundSaver saver_;  // its destructor waits for the files
};

}  // namespace mcs
