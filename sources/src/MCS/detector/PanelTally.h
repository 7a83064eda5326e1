#pragma once
// The host binning of one batch into the flat panel's images, in chunks that
// any thread may take and with sums that do not depend on which thread took
// which: each block of photons records its hits sorted by band of panel rows,
// then each band adds the hits of every block, block after block, so that
// every pixel sums its photons in photon order, as one thread would.
//
// A band need not wait for the whole batch: the blocks from the first up to
// the first one not yet binned are final, and after binning a block a thread
// adds them to one band's running sums (the bands in turn). What is left for
// the merge once every block is binned is mostly the last blocks' hits, so the
// threads that end first do most of the merging while the others finish
// their blocks, instead of all of them waiting for the last block and then
// merging everything.

#include <atomic>
#include <cstdint>
#include <mutex>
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
  // Records the hits of photons block * kPhotonsPerBlock onwards of the batch,
  // then gathers the final blocks into one band's running sums. Blocks may be
  // binned at once on several threads, each once.
  void binBlock(int block, const Particle* particles, const FlatPanelGeometry& g);
  // Adds the hits of every block in band `band` of rows to direct and scatter.
  // Bands may be merged at once on several threads, after every block is
  // binned, each once.
  void mergeBand(int band, float* direct, float* scatter);

private:
  struct Hit {
    int32_t slot;  // 2 x pixel, + 1 for the scatter image
    float value;
  };

  // Marks the block binned and moves the end of the final blocks past it and
  // past any later ones binned before it.
  void markBinned(int block);
  // Adds the hits of blocks gathered_[band] .. end - 1 to the band's sums;
  // with the band's lock held.
  void gather(int band, int end);

  uint32_t photons_ = 0;
  int nx_ = 0;
  int ny_ = 0;
  int rowsPerBand_ = 1;
  int bands_ = 0;
  std::vector<Hit> hits_;           // block b's from b * kPhotonsPerBlock on, band by band
  std::vector<uint32_t> bandEnds_;  // bands_ + 1 per block: where its bands start within its hits
  std::vector<float> sums_;         // 2 per pixel: the running sums of the blocks gathered so far
  std::vector<int> gathered_;       // per band: the blocks in its sums, the first ones
  std::vector<std::mutex> bandLocks_;        // at least one per band
  std::vector<std::atomic<bool>> binned_;    // at least one per block
  std::atomic<int> final_{0};                // blocks 0 .. final_ - 1 are binned
  std::atomic<unsigned> nextBand_{0};        // the band the next binned block gathers
};

}  // namespace mcs
