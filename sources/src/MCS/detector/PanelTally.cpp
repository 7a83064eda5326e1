#include "MCS/detector/PanelTally.h"

#include <algorithm>
#include <mutex>

namespace mcs {

namespace {

// Bands of rows: enough for all threads to share the merge, few enough that
// each gathers long runs of hits from every block.
constexpr int kMostBands = 64;

}  // namespace

void PanelTally::prepare(uint32_t n, int nx, int ny) {
  photons_ = n;
  nx_ = nx;
  ny_ = ny;
  rowsPerBand_ = std::max(1, (ny + kMostBands - 1) / kMostBands);
  bands_ = (ny + rowsPerBand_ - 1) / rowsPerBand_;
  hits_.resize(n);
  bandEnds_.assign(static_cast<size_t>(blockCount()) * static_cast<size_t>(bands_ + 1), 0);
  // Each band clears its own sums when it gathers its first block.
  sums_.resize(2 * static_cast<size_t>(nx) * static_cast<size_t>(ny));
  gathered_.assign(static_cast<size_t>(bands_), 0);
  // Neither mutexes nor atomics move: too few are replaced whole, never resized.
  if (bandLocks_.size() < static_cast<size_t>(bands_))
    bandLocks_ = std::vector<std::mutex>(static_cast<size_t>(bands_));
  if (binned_.size() < static_cast<size_t>(blockCount()))
    binned_ = std::vector<std::atomic<bool>>(static_cast<size_t>(blockCount()));
  for (int b = 0; b < blockCount(); ++b) binned_[b].store(false, std::memory_order_relaxed);
  final_.store(0, std::memory_order_relaxed);
  nextBand_.store(0, std::memory_order_relaxed);
}

void PanelTally::binBlock(int block, const Particle* particles, const FlatPanelGeometry& g) {
  thread_local std::vector<Hit> found;
  thread_local std::vector<int> bandOfHit;
  thread_local std::vector<uint32_t> next;
  found.clear();
  bandOfHit.clear();
  const uint32_t begin = static_cast<uint32_t>(block) * kPhotonsPerBlock;
  const uint32_t end = std::min(photons_, begin + kPhotonsPerBlock);
  for (uint32_t i = begin; i < end; ++i) {
    PanelHit hit;
    if (!flatPanelHit(particles[i], g, hit)) continue;
    found.push_back(Hit{2 * hit.pixel + (hit.direct ? 0 : 1), hit.value});
    bandOfHit.push_back(hit.pixel / nx_ / rowsPerBand_);
  }
  // Counting sort by band, stable: within a band the hits keep photon order.
  uint32_t* ends = bandEnds_.data() + static_cast<size_t>(block) * static_cast<size_t>(bands_ + 1);
  std::fill(ends, ends + bands_ + 1, 0u);
  for (int band : bandOfHit) ++ends[band + 1];
  for (int b = 0; b < bands_; ++b) ends[b + 1] += ends[b];
  next.assign(ends, ends + bands_);
  Hit* hits = hits_.data() + begin;
  for (size_t k = 0; k < found.size(); ++k) hits[next[static_cast<size_t>(bandOfHit[k])]++] = found[k];
  markBinned(block);
  if (bands_ == 0) return;  // a panel without rows
  // One band a block, the bands in turn: the merge spread over the batch. A
  // band another thread is gathering is left for a later turn.
  const int band = static_cast<int>(nextBand_.fetch_add(1, std::memory_order_relaxed) % static_cast<unsigned>(bands_));
  std::unique_lock<std::mutex> lock(bandLocks_[band], std::try_to_lock);
  if (lock.owns_lock()) gather(band, final_.load());
}

// Sequentially consistent: a thread that marks its block while another moves
// the end up to it must not both miss the other (each stopping short).
void PanelTally::markBinned(int block) {
  binned_[block].store(true);
  int end = final_.load();
  while (end < blockCount() && binned_[end].load()) {
    if (final_.compare_exchange_weak(end, end + 1)) ++end;
  }
}

void PanelTally::gather(int band, int end) {
  int& first = gathered_[static_cast<size_t>(band)];
  if (first >= end) return;
  const int firstPixel = band * rowsPerBand_ * nx_;
  const int endPixel = std::min(ny_, (band + 1) * rowsPerBand_) * nx_;
  float* sums = sums_.data() + 2 * static_cast<size_t>(firstPixel);
  if (first == 0) std::fill(sums, sums + 2 * static_cast<size_t>(endPixel - firstPixel), 0.0f);
  const int firstSlot = 2 * firstPixel;
  for (int block = first; block < end; ++block) {
    const uint32_t* ends = bandEnds_.data() + static_cast<size_t>(block) * static_cast<size_t>(bands_ + 1);
    const Hit* hits = hits_.data() + static_cast<size_t>(block) * kPhotonsPerBlock;
    for (uint32_t k = ends[band]; k < ends[band + 1]; ++k) sums[hits[k].slot - firstSlot] += hits[k].value;
  }
  first = end;
}

void PanelTally::mergeBand(int band, float* direct, float* scatter) {
  const std::lock_guard<std::mutex> lock(bandLocks_[band]);
  gather(band, blockCount());
  const int firstPixel = band * rowsPerBand_ * nx_;
  const int endPixel = std::min(ny_, (band + 1) * rowsPerBand_) * nx_;
  if (gathered_[static_cast<size_t>(band)] == 0) return;  // no block: the sums were never cleared
  const float* sums = sums_.data() + 2 * static_cast<size_t>(firstPixel);
  for (int p = firstPixel; p < endPixel; ++p) {
    direct[p] += sums[2 * static_cast<size_t>(p - firstPixel)];
    scatter[p] += sums[2 * static_cast<size_t>(p - firstPixel) + 1];
  }
}

}  // namespace mcs
