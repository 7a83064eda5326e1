#pragma once
// The host binning of one batch into the flat panel's images, in chunks that
// any thread may take and with sums that do not depend on which thread took
// which: each block of photons records its hits sorted by band of panel rows,
// then each band adds the hits of every block, block after block, so that
// every pixel sums its photons in photon order, as one thread would.

#include <cstdint>
#include <vector>

#include "MCS/detector/FlatPanelBinning.h"

namespace mcs {

// Photons per block: blocks are the chunks of a batch on the host (source,
// transport and binning together), small enough that idle threads share the
// work evenly and large enough that taking one costs nothing.
constexpr uint32_t kPhotonsPerBlock = 1024;

class PanelTally {
public:
  // Ready for a batch of n photons on an nx x ny panel.
  void prepare(uint32_t n, int nx, int ny);
  int blockCount() const { return static_cast<int>((photons_ + kPhotonsPerBlock - 1) / kPhotonsPerBlock); }
  int bandCount() const { return bands_; }
  // Records the hits of photons block * kPhotonsPerBlock onwards of the batch.
  // Blocks may be binned at once on several threads.
  void binBlock(int block, const Particle* particles, const FlatPanelGeometry& g);
  // Adds the hits of every block in band `band` of rows to direct and scatter.
  // Bands may be merged at once on several threads, after every block is binned.
  void mergeBand(int band, float* direct, float* scatter) const;

private:
  struct Hit {
    int32_t slot;  // 2 x pixel, + 1 for the scatter image
    float value;
  };

  uint32_t photons_ = 0;
  int nx_ = 0;
  int ny_ = 0;
  int rowsPerBand_ = 1;
  int bands_ = 0;
  std::vector<Hit> hits_;           // block b's from b * kPhotonsPerBlock on, band by band
  std::vector<uint32_t> bandEnds_;  // bands_ + 1 per block: where its bands start within its hits
};

}  // namespace mcs
