#pragma once
// How a Monte Carlo run splits the photons asked for into batches. The run
// launches whole batches, so its scatter is scaled for the photons launched,
// and the settings page shows the automatic scaling of that same count.

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace montecarlo {

constexpr std::int64_t kMaxBatch = 5120000;

// Photons per batch and batch count for `photons` requested: batches of at
// most kMaxBatch, all of the same size, so batches x batchSize >= photons.
struct BatchPlan {
  std::int64_t batchSize = 0;
  std::int64_t batches = 0;
  std::int64_t launched() const { return batches * batchSize; }
};

// std::invalid_argument for fewer than one photon.
inline BatchPlan batchPlan(std::int64_t photons) {
  if (photons < 1)
    throw std::invalid_argument("Monte Carlo run: the number of photons must be at least 1, got " +
                                std::to_string(photons));
  BatchPlan plan;
  plan.batchSize = std::min(photons, kMaxBatch);
  plan.batches = (photons + plan.batchSize - 1) / plan.batchSize;
  return plan;
}

}  // namespace montecarlo
