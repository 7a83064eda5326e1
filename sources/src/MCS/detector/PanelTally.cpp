#include "MCS/detector/PanelTally.h"

#include <algorithm>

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
}

void PanelTally::mergeBand(int band, float* direct, float* scatter) const {
  const int firstPixel = band * rowsPerBand_ * nx_;
  const int endPixel = std::min(ny_, (band + 1) * rowsPerBand_) * nx_;
  thread_local std::vector<float> sums;
  sums.assign(2 * static_cast<size_t>(endPixel - firstPixel), 0.0f);
  const int firstSlot = 2 * firstPixel;
  for (int block = 0; block < blockCount(); ++block) {
    const uint32_t* ends = bandEnds_.data() + static_cast<size_t>(block) * static_cast<size_t>(bands_ + 1);
    const Hit* hits = hits_.data() + static_cast<size_t>(block) * kPhotonsPerBlock;
    for (uint32_t k = ends[band]; k < ends[band + 1]; ++k)
      sums[static_cast<size_t>(hits[k].slot - firstSlot)] += hits[k].value;
  }
  for (int p = firstPixel; p < endPixel; ++p) {
    direct[p] += sums[2 * static_cast<size_t>(p - firstPixel)];
    scatter[p] += sums[2 * static_cast<size_t>(p - firstPixel) + 1];
  }
}

}  // namespace mcs
